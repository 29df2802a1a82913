#pragma once
// Writes Windows bitmap files for test fixtures and the demo show.
#include <cstdint>
#include <functional>
#include <vector>

namespace diascope::fixtures {

struct BmpLayout {
  int32_t width = 1;
  int32_t height = 1;
  uint16_t bit_count = 24;    // 1, 4, 8, 16 (5-5-5), 24 or 32
  uint32_t header_size = 40;  // 12 writes the old core header
  // Palette for 8 bits per pixel or fewer, 0x00RRGGBB. Empty: a gray ramp
  // of 2^bit_count entries.
  std::vector<uint32_t> palette;
  uint32_t colors_used = 0;  // the info header's field, as written
  // The value of the pixel at (x, y), y = 0 the top row: a palette index
  // for 8 bits or fewer, else 0x00RRGGBB.
  std::function<uint32_t(int x, int y)> pixel = [](int, int) { return 0u; };
};

std::vector<uint8_t> MakeBmp(const BmpLayout& layout);

// A solid 32-bit picture of one colour (0x00RRGGBB).
std::vector<uint8_t> SolidBmp(int32_t width, int32_t height, uint32_t rgb, uint16_t bit_count = 32);

// An 8-bit run-length coded file of the given size: the info header, the
// palette (0x00RRGGBB) and the coded bytes as given.
std::vector<uint8_t> Rle8Bmp(int32_t width, int32_t height, const std::vector<uint32_t>& palette,
                             const std::vector<uint8_t>& coded);

// Coded bytes that move from the bottom-left corner to (x, y) counted from
// the bottom row, then set `count` pixels (at most 255) to palette entry
// `index`, then end the picture. Everything else stays black.
std::vector<uint8_t> Rle8Spot(int x, int y, uint8_t count, uint8_t index);

}  // namespace diascope::fixtures
