#include "platform/graphics/bmp_reader.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace diascope::platform {
namespace {

constexpr size_t kFileHeaderSize = 14;

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// The core header (12), the OS/2 2.x header, whole (64) or cut after the
// bit count (16), and the Windows headers.
bool known_header_size(uint32_t size) {
  return size == 12 || size == 16 || size == 40 || size == 52 || size == 56 || size == 64 || size == 108 || size == 124;
}

constexpr uint32_t kOs2HeaderSize = 64;

bool known_bit_count(uint16_t bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Bytes of one stored row: rows are padded to four bytes.
uint64_t stored_stride(int32_t width, uint16_t bits) { return ((static_cast<uint64_t>(width) * bits + 31) / 32) * 4; }

// The colour of palette entry `index`; indices past the palette are black.
uint32_t palette_colour(const BmpHeader& h, uint32_t index) { return index < h.palette.size() ? h.palette[index] : 0; }

// A channel of a bit-field pixel scaled to 8 bits.
uint32_t channel(uint32_t v, uint32_t mask) {
  if (mask == 0) return 0;
  const int shift = __builtin_ctz(mask);
  const uint32_t m = mask >> shift;
  const int bits = 32 - __builtin_clz(m);
  const uint32_t x = (v >> shift) & m;
  if (bits >= 8) return x >> (bits - 8);
  // Repeat the bits to fill eight, so that full scale stays full scale.
  uint32_t out = 0;
  for (int filled = 0; filled < 8; filled += bits) out = (out << bits) | x;
  return (out >> ((8 + bits - 1) / bits * bits - 8)) & 0xFF;
}

uint32_t masked(const BmpHeader& h, uint32_t v) {
  return (channel(v, h.masks[0]) << 16) | (channel(v, h.masks[1]) << 8) | channel(v, h.masks[2]);
}

// Pixels x0 .. x0 + n - 1 of one stored row of an uncompressed file into a
// row of 32-bit pixels.
void decode_rgb_row(const BmpHeader& h, const uint8_t* src, uint32_t* row, int32_t x0, int32_t n) {
  const int32_t w = x0 + n;
  switch (h.bit_count) {
    case 1:
    case 4:
    case 8: {
      const unsigned bits = h.bit_count;
      const unsigned per_byte = 8 / bits;
      const unsigned mask = (1u << bits) - 1;
      for (int32_t x = x0; x < w; ++x) {
        const uint8_t byte = src[static_cast<size_t>(x) / per_byte];
        const unsigned shift = 8 - bits * (static_cast<unsigned>(x) % per_byte + 1);
        row[x - x0] = palette_colour(h, (byte >> shift) & mask);
      }
      break;
    }
    case 16:
      for (int32_t x = x0; x < w; ++x) row[x - x0] = masked(h, le16(src + 2 * static_cast<size_t>(x)));
      break;
    case 24:
      for (int32_t x = x0; x < w; ++x) {
        const uint8_t* p = src + 3 * static_cast<size_t>(x);
        row[x - x0] =
            static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16);
      }
      break;
    case 32:
      if (h.compression == kBmpCompressionBitFields) {
        for (int32_t x = x0; x < w; ++x) row[x - x0] = masked(h, le32(src + 4 * static_cast<size_t>(x)));
      } else {
        for (int32_t x = x0; x < w; ++x) row[x - x0] = le32(src + 4 * static_cast<size_t>(x)) & 0x00FFFFFFu;
      }
      break;
  }
}

std::optional<Bitmap> decode_rgb(const BmpHeader& h, std::span<const uint8_t> file, const BmpRegion& r) {
  const uint64_t stride = stored_stride(h.width, h.bit_count);
  if (h.data_offset > file.size() || stride * static_cast<uint64_t>(h.height) > file.size() - h.data_offset)
    return std::nullopt;
  Bitmap out(r.width, r.height, PixelFormat::pf32bit);
  if (r.width == 0) return out;
  for (int32_t y = 0; y < r.height; ++y) {
    const int32_t picture_row = r.top + y;
    const int32_t stored_row = h.bottom_up ? h.height - 1 - picture_row : picture_row;
    const uint8_t* src = file.data() + h.data_offset + static_cast<size_t>(stride) * static_cast<size_t>(stored_row);
    decode_rgb_row(h, src, out.row32(y), r.left, r.width);
  }
  return out;
}

// Run-length coded 8- or 4-bit pixels. The runs go bottom-up; escapes end
// a line, end the picture or move the drawing position. Every run is kept
// inside the picture and the data.
std::optional<Bitmap> decode_rle(const BmpHeader& h, std::span<const uint8_t> file, const BmpRegion& r) {
  const bool four = h.compression == kBmpCompressionRle4;
  Bitmap out(r.width, r.height, PixelFormat::pf32bit);
  size_t at = h.data_offset;
  int64_t x = 0, y = 0;  // y counts stored rows, the bottom row first
  const auto put = [&](uint32_t index) {
    const int64_t out_x = x - r.left, out_y = h.height - 1 - y - r.top;
    if (x < h.width && y < h.height && out_x >= 0 && out_x < r.width && out_y >= 0 && out_y < r.height)
      out.row32(static_cast<int32_t>(out_y))[out_x] = palette_colour(h, index);
    ++x;
  };
  while (at + 2 <= file.size()) {
    const uint8_t count = file[at], value = file[at + 1];
    at += 2;
    if (count > 0) {
      for (unsigned i = 0; i < count; ++i) put(four ? (i % 2 == 0 ? value >> 4 : value & 15) : value);
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++y;
    } else if (value == 1) {  // end of picture
      return out;
    } else if (value == 2) {  // move
      if (at + 2 > file.size()) return std::nullopt;
      x += file[at];
      y += file[at + 1];
      at += 2;
    } else {  // `value` pixels as they stand, padded to a 16-bit boundary
      const size_t bytes = four ? (value + 1u) / 2 : value;
      if (bytes > file.size() - at) return std::nullopt;
      for (unsigned i = 0; i < value; ++i)
        put(four ? (i % 2 == 0 ? file[at + i / 2] >> 4 : file[at + i / 2] & 15) : file[at + i]);
      at += bytes + (bytes & 1);
    }
    if (y > h.height) break;  // nothing more can land inside the picture
  }
  // Files that stop without the end-of-picture escape are common and keep
  // what they drew.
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
    // A header cut short leaves the fields after it zero.
    if (h.header_size >= 20) h.compression = le32(info + 16);
    // OS/2 numbers its own codings 3 (Huffman) and 4 (24-bit runs), which
    // are not the Windows bit fields and JPEG; neither is read here.
    if (h.header_size == kOs2HeaderSize && h.compression >= kBmpCompressionBitFields) return std::nullopt;
  }
  // A negative height marks rows stored top first.
  if (h.header_size > 12 && h.height < 0 && h.height != INT32_MIN) {
    h.height = -h.height;
    h.bottom_up = false;
  }
  if (h.width <= 0 || h.height <= 0) return std::nullopt;
  switch (h.compression) {
    case kBmpCompressionRgb: break;
    case kBmpCompressionRle8:
      if (h.bit_count != 8 || !h.bottom_up) return std::nullopt;
      break;
    case kBmpCompressionRle4:
      if (h.bit_count != 4 || !h.bottom_up) return std::nullopt;
      break;
    case kBmpCompressionBitFields:
      if (h.bit_count != 16 && h.bit_count != 32) return std::nullopt;
      break;
    default: return std::nullopt;
  }
  if (static_cast<uint64_t>(h.width) * static_cast<uint64_t>(h.height) > kMaxBmpPixels) return std::nullopt;
  if (!known_bit_count(h.bit_count)) return std::nullopt;

  size_t palette_start = kFileHeaderSize + h.header_size;
  if (h.bit_count == 16) {
    h.masks[0] = 0x7C00, h.masks[1] = 0x03E0, h.masks[2] = 0x001F;
  } else if (h.bit_count == 32) {
    h.masks[0] = 0xFF0000, h.masks[1] = 0x00FF00, h.masks[2] = 0x0000FF;
  }
  if (h.compression == kBmpCompressionBitFields) {
    // The masks are part of the larger headers; after the 40-byte header
    // they follow it as three double words.
    const uint8_t* m = info + 40;
    if (h.header_size == 40) {
      if (file.size() - palette_start < 12) return std::nullopt;
      palette_start += 12;
    }
    for (int i = 0; i < 3; ++i) h.masks[i] = le32(m + 4 * i);
  }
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
  return decode_bmp_region(file, {0, 0, INT32_MAX, INT32_MAX});
}

std::optional<Bitmap> decode_bmp_region(std::span<const uint8_t> file, BmpRegion region) {
  const std::optional<BmpHeader> h = read_bmp_header(file);
  if (!h) return std::nullopt;
  // The part of the region inside the picture; it may be empty.
  const int64_t left = std::clamp<int64_t>(region.left, 0, h->width);
  const int64_t top = std::clamp<int64_t>(region.top, 0, h->height);
  const int64_t right = std::clamp<int64_t>(static_cast<int64_t>(region.left) + std::max(region.width, 0), 0, h->width);
  const int64_t bottom =
      std::clamp<int64_t>(static_cast<int64_t>(region.top) + std::max(region.height, 0), 0, h->height);
  BmpRegion r{static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right - left),
              static_cast<int32_t>(bottom - top)};
  if (r.width == 0 || r.height == 0) r.width = r.height = 0;
  switch (h->compression) {
    case kBmpCompressionRgb:
    case kBmpCompressionBitFields: return decode_rgb(*h, file, r);
    case kBmpCompressionRle8:
    case kBmpCompressionRle4: return decode_rle(*h, file, r);
    default: return std::nullopt;
  }
}

}  // namespace diascope::platform
