#pragma once
// Files in formats that no tool on the machine writes, built byte by byte
// from their published layouts. Each holds the 7 x 5 reference picture of
// fixtures.h unless said otherwise.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace diascope::testing {

using ByteVec = std::vector<uint8_t>;

// Alias/Wavefront RLA, three 8-bit channels, run-length coded.
ByteVec MakeRla();
// Dr. Halo CUT, 8 bits a pixel: value x * 10 + y, except that column 1
// repeats column 0 (a run of two).
ByteVec MakeCut();
// Autodesk Animator picture, palette index = x + 1 of a palette giving the
// reference colours.
ByteVec MakeAutodesk();

enum class PspCompression : uint16_t { None = 0, Rle = 1, Lz77 = 2 };
// Paint Shop Pro, 24-bit. `major` 3 is a version 5 file (raster layer only),
// 4 and later a version 6+ file. With `composite`, a version 6+ file also
// carries a thumbnail composite (black) and a full composite (the
// reference) while its layer is all gray, so that reading the layer
// instead of the composite shows.
ByteVec MakePsp(int major, PspCompression compression, bool composite);
// An 8-bit palette Paint Shop Pro picture, version 6 layout.
ByteVec MakePspPalette(PspCompression compression);

// EPS with a DOS binary header around a small PostScript text and the given
// TIFF preview.
ByteVec MakeEps(const ByteVec& tiff);

// An old-style JPEG TIFF (compression 6, YCbCr) around `jpeg`, a whole
// baseline JPEG stream of a `width` x `height` picture whose chroma is
// subsampled `sub_h` x `sub_v`: the interchange-format tags and the one
// strip both point at the stream, as scanners of the time wrote them.
ByteVec MakeOldJpegTiff(const ByteVec& jpeg, int width, int height, int sub_h, int sub_v);

// A tag of a TIFF page (0 the first): where its entry lies and what it
// holds. Classic TIFF of either byte order.
struct TiffTag {
  size_t entry = 0;  // offset of the 12-byte entry
  uint16_t type = 0;
  uint32_t count = 0;
};
std::optional<TiffTag> FindTiffTag(const ByteVec& tiff, int page, uint16_t tag);
// The first value of a SHORT or LONG tag, and setting a one-value tag.
uint32_t TiffValue(const ByteVec& tiff, const TiffTag& tag);
void SetTiffValue(ByteVec& tiff, const TiffTag& tag, uint32_t value);

// A BMP-like little-endian writer helper.
void Put16(ByteVec& v, uint32_t x);
void Put32(ByteVec& v, uint32_t x);

}  // namespace diascope::testing
