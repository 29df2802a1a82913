#pragma once
// The reader of Windows bitmap files (".bmp"). The bytes come from untrusted
// files (show-file thumbnails, slide pictures): every header field is checked
// against the data before anything is allocated.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/graphics/bitmap.h"

namespace diascope::platform {

// The text of the error a file raises when it is not a bitmap we can read.
inline constexpr const char* kBitmapImageIsNotValid = "Bitmap image is not valid";

// Larger pictures are refused rather than allocated.
inline constexpr uint64_t kMaxBmpPixels = uint64_t{1} << 28;

// What the headers of a bitmap file say, after checking.
struct BmpHeader {
  uint32_t header_size = 0;  // 12 (core header), 16 or 64 (OS/2 2.x), 40, 52, 56, 108 or 124
  int32_t width = 0;
  int32_t height = 0;     // rows in the file, always > 0 here
  bool bottom_up = true;  // the first stored row is the bottom row
  uint16_t bit_count = 0;
  uint32_t compression = 0;       // 0: uncompressed
  size_t data_offset = 0;         // of the first pixel row, from the start of the file
  std::vector<uint32_t> palette;  // 0x00RRGGBB; only for 8 bits per pixel or fewer
  // Red, green and blue masks of 16- and 32-bit pixels (bit fields, or the
  // defaults 5-5-5 and 8-8-8).
  uint32_t masks[3] = {0, 0, 0};
};

inline constexpr uint32_t kBmpCompressionRgb = 0;
inline constexpr uint32_t kBmpCompressionRle8 = 1;
inline constexpr uint32_t kBmpCompressionRle4 = 2;
inline constexpr uint32_t kBmpCompressionBitFields = 3;

// Reads and checks the file and info headers and the palette. nullopt when
// the file is not a bitmap or the headers do not fit the data.
std::optional<BmpHeader> read_bmp_header(std::span<const uint8_t> file);

// Decodes a complete bitmap file into a 32-bit bitmap (the fourth byte of
// every pixel 0). Uncompressed files of 1, 4, 8, 16 (5-5-5), 24 and 32 bits
// per pixel, bottom-up or top-down; bit-field files of 16 and 32 bits; run-
// length coded files of 4 and 8 bits (pixels the runs skip stay black).
// nullopt, for which callers raise kBitmapImageIsNotValid, when the file is
// not one of these or is damaged.
std::optional<Bitmap> decode_bmp(std::span<const uint8_t> file);

// A rectangle of a picture, in its pixels with (0, 0) the top-left corner.
struct BmpRegion {
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// The same checks and the same pixels, but only the part of the picture
// inside `region` is kept: the result is that part (empty when the region
// misses the picture). A caller that needs a small piece of a picture, such
// as a thumbnail, then needs memory for that piece only, however large the
// picture says it is: a run-length coded file of a few bytes can claim
// millions of pixels.
std::optional<Bitmap> decode_bmp_region(std::span<const uint8_t> file, BmpRegion region);

}  // namespace diascope::platform
