/*
 * Builds bitmap files in memory, byte by byte, through two small little-endian put helpers.
 * MakeBmp lays out the file header, a core or info header, the palette and the padded pixel rows,
 * asking the layout's pixel callback for each value; SolidBmp is the same path with a constant
 * callback. Rle8Bmp writes its own headers around pixel data that is already coded, and Rle8Spot
 * makes such data for a single run.
 */
#include "bmp_writer.h"

namespace diascope::fixtures {
namespace {

void put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

}  // namespace

std::vector<uint8_t> MakeBmp(const BmpLayout& s) {
  std::vector<uint32_t> palette = s.palette;
  if (s.bit_count <= 8 && palette.empty()) {
    const uint32_t n = 1u << s.bit_count;
    // Spreads 0 to 255 evenly over the entries; the multiplication copies the level into all three
    // channels. With 4 bits n is 16, so entry 1 is 255 / 15 = 17, stored as 0x111111.
    for (uint32_t i = 0; i < n; ++i) palette.push_back((i * 255 / (n - 1)) * 0x010101u);
  }
  const bool core = s.header_size == 12;
  // Core palette entries lack the fourth, zero byte. The pixel offset and the palette loop must
  // agree on this.
  const size_t entry = core ? 3 : 4;
  // Rows are padded to whole 32-bit words: 3 pixels of 24 bits are 72 bits, which take 3 words or
  // 12 bytes.
  const size_t stride = ((static_cast<size_t>(s.width) * s.bit_count + 31) / 32) * 4;
  const size_t offset = 14 + s.header_size + palette.size() * entry;
  std::vector<uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  put32(out, static_cast<uint32_t>(offset + stride * static_cast<size_t>(s.height)));
  put32(out, 0);
  put32(out, static_cast<uint32_t>(offset));
  put32(out, s.header_size);
  if (core) {
    put16(out, static_cast<uint32_t>(s.width));
    put16(out, static_cast<uint32_t>(s.height));
    put16(out, 1);
    put16(out, s.bit_count);
  } else {
    put32(out, static_cast<uint32_t>(s.width));
    put32(out, static_cast<uint32_t>(s.height));
    put16(out, 1);
    put16(out, s.bit_count);
    put32(out, 0);  // uncompressed
    put32(out, static_cast<uint32_t>(stride * static_cast<size_t>(s.height)));
    put32(out, 2835);
    put32(out, 2835);
    put32(out, s.colors_used);
    put32(out, 0);
    // The fields above fill a 40-byte header; a longer one gets zeros up to the palette.
    out.resize(14 + s.header_size, 0);
  }
  for (uint32_t c : palette) {
    out.push_back(static_cast<uint8_t>(c));
    out.push_back(static_cast<uint8_t>(c >> 8));
    out.push_back(static_cast<uint8_t>(c >> 16));
    if (!core) out.push_back(0);
  }
  for (int32_t row = s.height - 1; row >= 0; --row) {  // bottom row first
    std::vector<uint8_t> line(stride, 0);
    for (int32_t x = 0; x < s.width; ++x) {
      const uint32_t v = s.pixel(x, row);
      switch (s.bit_count) {
        case 1:
        case 4:
        case 8: {
          const unsigned per_byte = 8 / s.bit_count;
          // The leftmost pixel takes the highest bits. With 4 bits, x = 3 gives shift 8 - 4 * 2 =
          // 0, the low half of byte 1. A value wider than bit_count would spill into its
          // neighbours.
          const unsigned shift = 8 - s.bit_count * (static_cast<unsigned>(x) % per_byte + 1);
          line[static_cast<size_t>(x) / per_byte] |= static_cast<uint8_t>(v << shift);
          break;
        }
        case 16: {
          // Keeps the top five bits of each channel: 0xFF8000 gives red 31, green 16 and blue 0,
          // packed as 0x7E00.
          const uint32_t p = (((v >> 19) & 31) << 10) | (((v >> 11) & 31) << 5) | ((v >> 3) & 31);
          line[2 * x] = static_cast<uint8_t>(p);
          line[2 * x + 1] = static_cast<uint8_t>(p >> 8);
          break;
        }
        default: {
          // At 32 bits the fourth byte keeps the zero from the row's first fill.
          const size_t b = static_cast<size_t>(x) * (s.bit_count / 8);
          line[b] = static_cast<uint8_t>(v);
          line[b + 1] = static_cast<uint8_t>(v >> 8);
          line[b + 2] = static_cast<uint8_t>(v >> 16);
          break;
        }
      }
    }
    out.insert(out.end(), line.begin(), line.end());
  }
  return out;
}

std::vector<uint8_t> SolidBmp(int32_t width, int32_t height, uint32_t rgb, uint16_t bit_count) {
  BmpLayout s;
  s.width = width;
  s.height = height;
  s.bit_count = bit_count;
  // The value is not converted, so at 8 bits or fewer it acts as a palette index.
  s.pixel = [rgb](int, int) { return rgb; };
  return MakeBmp(s);
}

std::vector<uint8_t> Rle8Bmp(int32_t width, int32_t height, const std::vector<uint32_t>& palette,
                             const std::vector<uint8_t>& coded) {
  const uint32_t offset = static_cast<uint32_t>(14 + 40 + 4 * palette.size());
  std::vector<uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  put32(out, offset + static_cast<uint32_t>(coded.size()));
  put32(out, 0);
  put32(out, offset);
  put32(out, 40);
  put32(out, static_cast<uint32_t>(width));
  put32(out, static_cast<uint32_t>(height));
  put16(out, 1);  // planes
  put16(out, 8);  // bits per pixel
  put32(out, 1);  // run-length coded, 8 bits
  put32(out, static_cast<uint32_t>(coded.size()));
  put32(out, 0);
  put32(out, 0);
  put32(out, static_cast<uint32_t>(palette.size()));
  put32(out, 0);
  // Low byte first, 0x00RRGGBB comes out as blue, green, red, zero.
  for (uint32_t c : palette) put32(out, c);
  out.insert(out.end(), coded.begin(), coded.end());
  return out;
}

std::vector<uint8_t> Rle8Spot(int x, int y, uint8_t count, uint8_t index) {
  std::vector<uint8_t> coded;
  while (x > 0 || y > 0) {
    const int dx = x < 255 ? x : 255, dy = y < 255 ? y : 255;
    // The escape 0, 2 moves by at most 255 each way, so longer distances take several: (300, 10)
    // becomes (255, 10) and then (45, 0).
    coded.insert(coded.end(), {0, 2, static_cast<uint8_t>(dx), static_cast<uint8_t>(dy)});
    x -= dx;
    y -= dy;
  }
  // One run, then the end-of-picture code 0, 1. A count of 0 would read as an escape instead of a
  // run.
  coded.insert(coded.end(), {count, index, 0, 1});
  return coded;
}

}  // namespace diascope::fixtures
