#pragma once
// Reading a picture in one of the formats recognised by content. Targa,
// PCX, RLA, Autodesk Animator and Paint Shop Pro pictures are read by our
// own readers, PNG by libpng; the others are decoded by ImageMagick with
// the coder named for the format. An EPS picture is its TIFF preview.
#include <span>

#include "common/result.h"
#include "platform/graphics/bitmap.h"
#include "platform/images/pack_format.h"

namespace diascope::platform {

// The ImageMagick coder that reads `format`, or nullptr for the formats we
// read ourselves.
const char* MagickCoderFor(PackFormat format);

inline constexpr const char* kEpsNoPreview = "EPS file has no TIFF preview";

// An Error on failure.
Result<Bitmap> ReadPackPicture(PackFormat format, std::span<const uint8_t> bytes);

}  // namespace diascope::platform
