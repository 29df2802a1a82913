#include "platform/graphics/bmp_reader.h"

#include <cstring>

namespace diascope::platform {
namespace {

constexpr size_t kFileHeaderSize = 14;

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

bool known_header_size(uint32_t size) {
  return size == 12 || size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

bool known_bit_count(uint16_t bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Bytes of one stored row: rows are padded to four bytes.
uint64_t stored_stride(int32_t width, uint16_t bits) { return ((static_cast<uint64_t>(width) * bits + 31) / 32) * 4; }

// The colour of palette entry `index`; indices past the palette are black.
uint32_t palette_colour(const BmpHeader& h, uint32_t index) { return index < h.palette.size() ? h.palette[index] : 0; }

uint32_t expand5(uint32_t v) { return (v << 3) | (v >> 2); }

// One stored row of an uncompressed file into a row of 32-bit pixels.
void decode_rgb_row(const BmpHeader& h, const uint8_t* src, uint32_t* dst) {
  const int32_t w = h.width;
  switch (h.bit_count) {
    case 1:
    case 4:
    case 8: {
      const unsigned bits = h.bit_count;
      const unsigned per_byte = 8 / bits;
      const unsigned mask = (1u << bits) - 1;
      for (int32_t x = 0; x < w; ++x) {
        const uint8_t byte = src[static_cast<size_t>(x) / per_byte];
        const unsigned shift = 8 - bits * (static_cast<unsigned>(x) % per_byte + 1);
        dst[x] = palette_colour(h, (byte >> shift) & mask);
      }
      break;
    }
    case 16:
      for (int32_t x = 0; x < w; ++x) {
        const uint32_t v = le16(src + 2 * static_cast<size_t>(x));
        dst[x] = (expand5((v >> 10) & 31) << 16) | (expand5((v >> 5) & 31) << 8) | expand5(v & 31);
      }
      break;
    case 24:
      for (int32_t x = 0; x < w; ++x) {
        const uint8_t* p = src + 3 * static_cast<size_t>(x);
        dst[x] = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16);
      }
      break;
    case 32:
      for (int32_t x = 0; x < w; ++x) dst[x] = le32(src + 4 * static_cast<size_t>(x)) & 0x00FFFFFFu;
      break;
  }
}

std::optional<Bitmap> decode_rgb(const BmpHeader& h, std::span<const uint8_t> file) {
  const uint64_t stride = stored_stride(h.width, h.bit_count);
  if (h.data_offset > file.size() || stride * static_cast<uint64_t>(h.height) > file.size() - h.data_offset)
    return std::nullopt;
  Bitmap out(h.width, h.height, PixelFormat::pf32bit);
  for (int32_t y = 0; y < h.height; ++y) {
    const uint8_t* src = file.data() + h.data_offset + static_cast<size_t>(stride) * static_cast<size_t>(y);
    const int32_t dst_row = h.bottom_up ? h.height - 1 - y : y;
    decode_rgb_row(h, src, out.row32(dst_row));
  }
  return out;
}

}  // namespace

std::optional<BmpHeader> read_bmp_header(std::span<const uint8_t> file) {
  if (file.size() < kFileHeaderSize + 4) return std::nullopt;
  const uint8_t* f = file.data();
  if (f[0] != 'B' || f[1] != 'M') return std::nullopt;
  BmpHeader h;
  const uint32_t off_bits = le32(f + 10);
  h.header_size = le32(f + kFileHeaderSize);
  if (!known_header_size(h.header_size) || h.header_size > file.size() - kFileHeaderSize) return std::nullopt;
  const uint8_t* info = f + kFileHeaderSize;
  size_t palette_entry = 4;
  if (h.header_size == 12) {
    h.width = le16(info + 4);
    h.height = le16(info + 6);
    h.bit_count = le16(info + 10);
    palette_entry = 3;
  } else {
    h.width = static_cast<int32_t>(le32(info + 4));
    h.height = static_cast<int32_t>(le32(info + 8));
    h.bit_count = le16(info + 14);
    h.compression = le32(info + 16);
  }
  if (h.width <= 0 || h.height <= 0) return std::nullopt;
  if (static_cast<uint64_t>(h.width) * static_cast<uint64_t>(h.height) > kMaxBmpPixels) return std::nullopt;
  if (!known_bit_count(h.bit_count)) return std::nullopt;

  const size_t palette_start = kFileHeaderSize + h.header_size;
  size_t palette_end = palette_start;
  if (h.bit_count <= 8) {
    uint32_t count = 1u << h.bit_count;
    if (h.header_size >= 40) {
      const uint32_t used = le32(info + 32);
      if (used > 256) return std::nullopt;
      if (used != 0) count = used;
    }
    const uint64_t bytes = static_cast<uint64_t>(count) * palette_entry;
    if (bytes > file.size() - palette_start) return std::nullopt;
    h.palette.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t* p = f + palette_start + i * palette_entry;
      h.palette[i] =
          static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16);
    }
    palette_end = palette_start + static_cast<size_t>(bytes);
  }
  // Pixel rows start where the file header says; an offset of 0 means
  // right after the palette. An offset inside the headers is damage.
  h.data_offset = off_bits == 0 ? palette_end : off_bits;
  if (h.data_offset < palette_start || h.data_offset > file.size()) return std::nullopt;
  return h;
}

std::optional<Bitmap> decode_bmp(std::span<const uint8_t> file) {
  const std::optional<BmpHeader> h = read_bmp_header(file);
  if (!h) return std::nullopt;
  switch (h->compression) {
    case kBmpCompressionRgb: return decode_rgb(*h, file);
    default: return std::nullopt;
  }
}

}  // namespace diascope::platform
