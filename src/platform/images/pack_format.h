#pragma once
// The still-image formats recognised by content, before any reader chosen
// by the file's extension. Each recogniser looks only at the file's bytes;
// they are asked in the order of this enumeration and the first that
// accepts wins, so a weak test further down never claims a file that an
// earlier format owns.
#include <cstdint>
#include <optional>
#include <span>

#include "common/geometry.h"

namespace diascope::platform {

enum class PackFormat : uint8_t {
  Targa,
  TIFF,
  EPS,  // DOS binary header with a TIFF preview; the preview is the picture
  PCX,
  RLA,
  SGI,
  Photoshop,
  PortableMap,  // portable pixel, gray and bit maps, text and binary
  Autodesk,     // Autodesk Animator pictures and cels
  PhotoCD,
  GIF,
  CUT,  // Dr. Halo
  PaintShopPro,
  PNG,
};
inline constexpr int kPackFormatCount = 14;

// A short name for reports ("Targa", "TIFF", ...).
const char* PackFormatName(PackFormat format);

using Bytes = std::span<const uint8_t>;

bool IsTarga(Bytes b);
// The header checks of IsTarga alone, whatever follows the header.
bool IsTargaHeader(Bytes b);
bool IsTIFF(Bytes b);
bool IsEPS(Bytes b);
bool IsPCX(Bytes b);
bool IsRLA(Bytes b);
bool IsSGI(Bytes b);
bool IsPhotoshop(Bytes b);
bool IsPortableMap(Bytes b);
bool IsAutodesk(Bytes b);
bool IsPhotoCD(Bytes b);
bool IsGIF(Bytes b);
bool IsCUT(Bytes b);
bool IsPaintShopPro(Bytes b);
bool IsPNG(Bytes b);

// The first format, in the order above, that recognises the bytes.
std::optional<PackFormat> RecognisePackFormat(Bytes b);

// The picture size a format's header states, for the formats whose header
// says it plainly (for GIF, the first image's size, not the screen's);
// nothing for the others. Only meaningful for bytes the format recognised.
// A side the header states beyond what a TSize holds is kept at the largest
// value it does hold: such a picture is far too large either way.
std::optional<TSize> DeclaredPictureSize(PackFormat format, Bytes b);

// Where the TIFF preview of an EPS file lies: offset and length, both
// checked against the file. Only meaningful when IsEPS holds.
struct EpsPreview {
  uint32_t offset;
  uint32_t length;
};
std::optional<EpsPreview> FindEpsTiffPreview(Bytes b);

}  // namespace diascope::platform
