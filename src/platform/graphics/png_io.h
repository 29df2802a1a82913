#pragma once
// PNG files of bitmaps, for the command-line tools and for comparing
// pictures in tests. 24- and 32-bit bitmaps are written as 8-bit RGB,
// 8-bit bitmaps as 8-bit gray and 1-bit bitmaps as 1-bit gray.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/result.h"
#include "platform/graphics/bitmap.h"

namespace diascope::platform {

// Largest picture the reader accepts, in pixels; larger ones are refused
// before any pixel memory is taken.
inline constexpr uint64_t kMaxPngPixels = uint64_t{1} << 28;
// Longest row of the file's own form (before any conversion) the reader
// accepts, in bytes: 16 Mi pixels of 8-bit RGB.
inline constexpr uint64_t kMaxPngRowBytes = uint64_t{3} << 24;

// The code of every Error below; the text says what went wrong.
inline constexpr int kPngError = 1;

// How hard the encoder works. Fast: every row filtered against the row
// above and compressed by runs only, 2.5 to 9 times faster than
// libpng's defaults; photographs and composed slides come out within a few
// percent of their size, fine repeating patterns (dithers, stripes), which
// only a search for matches far back packs well, up to four times larger.
// Thorough: libpng's defaults (the filter chosen row by row, zlib's default
// level). Both are lossless.
enum class PngSpeed : uint8_t { Fast, Thorough };

// Encodes the bitmap; empty on failure (an empty bitmap cannot be written).
std::vector<uint8_t> encode_png(const Bitmap& bitmap, PngSpeed speed = PngSpeed::Fast);
// Writes the bitmap to a file, encoded fast.
Status write_png(const std::string& path, const Bitmap& bitmap);

// Decodes a PNG: 1-bit gray pictures become 1-bit bitmaps, other gray
// pictures 8-bit ones, everything else 24-bit (palettes expanded, 16-bit
// channels cut to 8, alpha dropped). An Error for data that is not a
// readable PNG.
Result<Bitmap> decode_png(const uint8_t* data, size_t size);
Result<Bitmap> read_png(const std::string& path);

// Decodes a PNG as a slide picture: a 32-bit bitmap (the fourth byte 0) of
// every kind of PNG, 16-bit channels rounded to the nearest 8-bit level.
// The samples are shown as stored, as most viewers show them: no gamma
// chunk (gAMA, sRGB, iCCP, cHRM) changes them, so a picture saved with a
// gamma of 1.0 looks as it did in the program that saved it. With `alpha`,
// each pixel's opacity (255 opaque, rows top first) is stored there; the
// colours are never blended with it. The same checks as decode_png.
Result<Bitmap> decode_png_picture(std::span<const uint8_t> bytes, std::vector<uint8_t>* alpha = nullptr);

}  // namespace diascope::platform
