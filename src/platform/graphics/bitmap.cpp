#include "platform/graphics/bitmap.h"

#include <algorithm>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "platform/graphics/system_colors.h"

namespace diascope::platform {

int bits_per_pixel(PixelFormat format) {
  switch (format) {
    case PixelFormat::pf1bit: return 1;
    case PixelFormat::pf8bit: return 8;
    case PixelFormat::pf24bit: return 24;
    case PixelFormat::pf32bit: return 32;
  }
  return 32;
}

size_t row_stride(int width, PixelFormat format) {
  if (width <= 0) return 0;
  const size_t bits = static_cast<size_t>(width) * static_cast<size_t>(bits_per_pixel(format));
  // Rounds the bits up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 =
  // 4 words, so 16 bytes.
  return ((bits + 31) / 32) * 4;
}

Bitmap::Bitmap(int width, int height, PixelFormat format) : format_(format) { set_size(width, height); }

namespace {

// Pixel memory of a large picture comes from the system as untouched pages,
// and the first write to each page traps into the system. Asking for huge
// pages (where the system gives them on request) makes that one trap per
// 2 MiB instead of one per 4 KiB: a decoder or a quarter turn writing a
// photograph's fresh pixels then takes about half the time, and a
// transition's frames, which read and write rows of several such pictures,
// miss the address caches far less. Only the whole huge pages inside the
// memory are marked, so no neighbouring allocation is touched. It is
// advice: when refused, nothing changes.
void advise_huge_pages([[maybe_unused]] uint8_t* data, [[maybe_unused]] size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(kHugePage - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
}

}  // namespace

Bitmap Bitmap::uninitialized(int width, int height, PixelFormat format) {
  Bitmap b;
  b.format_ = format;
  b.width_ = width > 0 ? width : 0;
  b.height_ = height > 0 ? height : 0;
  b.stride_ = row_stride(b.width_, format);
  b.allocate_uncleared(b.stride_ * static_cast<size_t>(b.height_));
  const size_t used = (static_cast<size_t>(b.width_) * static_cast<size_t>(bits_per_pixel(format)) + 7) / 8;
  if (used < b.stride_) {
    for (int y = 0; y < b.height_; ++y) std::memset(b.row(y) + used, 0, b.stride_ - used);
  }
  return b;
}

void Bitmap::set_size(int width, int height) {
  width_ = width > 0 ? width : 0;
  height_ = height > 0 ? height : 0;
  stride_ = row_stride(width_, format_);
  const size_t bytes = stride_ * static_cast<size_t>(height_);
  if (bytes <= pixels_.capacity()) {
    pixels_.assign(bytes, 0);
    return;
  }
  // Fresh memory, cleared after the advice on its pages.
  allocate_uncleared(bytes);
  std::memset(pixels_.data(), 0, pixels_.size());
}

void Bitmap::allocate_uncleared(size_t bytes) {
  pixels_ = {};
  pixels_.resize(bytes);  // no value: not written, so the advice comes before the pages are first touched
  advise_huge_pages(pixels_.data(), pixels_.size());
}

void Bitmap::set_format(PixelFormat format) {
  // The format must be in place before set_size, which derives the stride from it.
  format_ = format;
  set_size(width_, height_);
}

bool Bitmap::operator==(const Bitmap& other) const {
  // The whole buffer is compared, so row padding and the fourth byte of 32-bit pixels count as
  // well: two bitmaps that look alike can still be unequal.
  return width_ == other.width_ && height_ == other.height_ && format_ == other.format_ && pixels_ == other.pixels_;
}

void Bitmap::resize(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  // An unchanged size returns early, leaving the buffer and pointers into it as they were.
  if (width == width_ && height == height_) return;
  Bitmap next(width, height, format_);
  const int w = std::min(width, width_);
  const int h = std::min(height, height_);
  if (w > 0) {
    // Whole bytes are copied; in 1-bit rows the bits past the shared width
    // of the last byte are cleared again.
    const size_t bytes = (static_cast<size_t>(w) * static_cast<size_t>(bits_per_pixel(format_)) + 7) / 8;
    for (int y = 0; y < h; ++y) {
      std::memcpy(next.row(y), row(y), bytes);
      if (format_ == PixelFormat::pf1bit && (w % 8) != 0) {
        // With w = 10, two bytes were copied and w % 8 is 2; 0xFF00 >> 2 ends in 0xC0, which keeps
        // the two shared pixels and clears the other six bits.
        next.row(y)[bytes - 1] &= static_cast<uint8_t>(0xFF00u >> (w % 8));
      }
    }
  }
  *this = std::move(next);
}

void Bitmap::convert(PixelFormat format) {
  if (format == format_) return;
  *this = converted(format);
}

Bitmap Bitmap::converted(PixelFormat format) const {
  if (format == format_) return *this;
  // Every pixel is written below; 1-bit rows are written bit by bit.
  Bitmap out = format == PixelFormat::pf1bit ? Bitmap(width_, height_, format) : uninitialized(width_, height_, format);
  if (empty()) return out;
  if (format == PixelFormat::pf32bit) {
    for (int y = 0; y < height_; ++y) read_row_bgrx(y, 0, width_, out.row32(y));
    return out;
  }
  if (format_ == PixelFormat::pf32bit) {
    for (int y = 0; y < height_; ++y) out.write_row_bgrx(y, 0, width_, row32(y));
    return out;
  }
  std::vector<uint32_t> line(static_cast<size_t>(width_));
  for (int y = 0; y < height_; ++y) {
    read_row_bgrx(y, 0, width_, line.data());
    out.write_row_bgrx(y, 0, width_, line.data());
  }
  return out;
}

void Bitmap::fill(TColor color) {
  if (empty()) return;
  const uint32_t v = color_to_bgrx(color);
  switch (format_) {
    case PixelFormat::pf32bit: std::fill_n(row32(0), width_, v); break;
    case PixelFormat::pf24bit: {
      uint8_t* r = row(0);
      for (int x = 0; x < width_; ++x) {
        r[3 * x] = static_cast<uint8_t>(v);
        r[3 * x + 1] = static_cast<uint8_t>(v >> 8);
        r[3 * x + 2] = static_cast<uint8_t>(v >> 16);
      }
      break;
    }
    case PixelFormat::pf8bit: std::memset(row(0), bgrx_to_gray(v), static_cast<size_t>(width_)); break;
    case PixelFormat::pf1bit:
      // Bits past the width stay clear, padding bytes included.
      std::memset(row(0), 0, stride_);
      std::memset(row(0), bgrx_to_bit(v) ? 0xFF : 0x00, static_cast<size_t>(width_ + 7) / 8);
      // For a width of 12, the memset filled two bytes and this mask, 0xF0, leaves four pixels set
      // in the second. A width divisible by 8 has no partial byte to trim.
      if (width_ % 8) row(0)[width_ / 8] &= static_cast<uint8_t>(0xFF00u >> (width_ % 8));
      break;
  }
  // The first row is the pattern of every other one.
  for (int y = 1; y < height_; ++y) std::memcpy(row(y), row(0), stride_);
}

TColor Bitmap::pixel(int x, int y) const { return bgrx_to_color(pixel_bgrx(x, y)); }

void Bitmap::set_pixel(int x, int y, TColor color) { set_pixel_bgrx(x, y, color_to_bgrx(color)); }

uint32_t Bitmap::pixel_bgrx(int x, int y) const {
  // The row routines do no bounds check, so a position outside has to be caught here before it
  // becomes a buffer offset.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  uint32_t v = 0;
  read_row_bgrx(y, x, 1, &v);
  return v;
}

void Bitmap::set_pixel_bgrx(int x, int y, uint32_t value) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  write_row_bgrx(y, x, 1, &value);
}

void Bitmap::read_row_bgrx(int y, int x, int count, uint32_t* out) const {
  const uint8_t* r = row(y);
  switch (format_) {
    case PixelFormat::pf32bit: {
      const uint32_t* s = row32(y) + x;
      // The mask drops whatever the fourth byte holds, so callers get 0x00RRGGBB from every
      // format.
      for (int i = 0; i < count; ++i) out[i] = s[i] & 0x00FFFFFFu;
      break;
    }
    case PixelFormat::pf24bit: {
      const uint8_t* s = r + 3 * static_cast<size_t>(x);
      for (int i = 0; i < count; ++i) {
        out[i] = static_cast<uint32_t>(s[3 * i]) | (static_cast<uint32_t>(s[3 * i + 1]) << 8) |
                 (static_cast<uint32_t>(s[3 * i + 2]) << 16);
      }
      break;
    }
    case PixelFormat::pf8bit: {
      const uint8_t* s = r + x;
      for (int i = 0; i < count; ++i) out[i] = gray_to_bgrx(s[i]);
      break;
    }
    case PixelFormat::pf1bit:
      for (int i = 0; i < count; ++i) {
        const int c = x + i;
        // Column 10 lies in byte 1 (10 >> 3) at bit 5 (7 - 2), since the leftmost pixel is the
        // highest bit.
        out[i] = ((r[c >> 3] >> (7 - (c & 7))) & 1) ? 0x00FFFFFFu : 0u;
      }
      break;
  }
}

void Bitmap::write_row_bgrx(int y, int x, int count, const uint32_t* in) {
  uint8_t* r = row(y);
  switch (format_) {
    case PixelFormat::pf32bit: {
      uint32_t* d = row32(y) + x;
      for (int i = 0; i < count; ++i) d[i] = in[i] & 0x00FFFFFFu;
      break;
    }
    case PixelFormat::pf24bit: {
      uint8_t* d = r + 3 * static_cast<size_t>(x);
      for (int i = 0; i < count; ++i) {
        // The lowest byte goes first: 0x00112233 is stored as 33, 22, 11.
        d[3 * i] = static_cast<uint8_t>(in[i]);
        d[3 * i + 1] = static_cast<uint8_t>(in[i] >> 8);
        d[3 * i + 2] = static_cast<uint8_t>(in[i] >> 16);
      }
      break;
    }
    case PixelFormat::pf8bit: {
      uint8_t* d = r + x;
      for (int i = 0; i < count; ++i) d[i] = bgrx_to_gray(in[i]);
      break;
    }
    case PixelFormat::pf1bit:
      for (int i = 0; i < count; ++i) {
        const int c = x + i;
        // Just this pixel's bit is set or cleared, so a span may begin or end inside a byte
        // without disturbing its neighbours.
        const uint8_t bit = static_cast<uint8_t>(0x80u >> (c & 7));
        if (bgrx_to_bit(in[i])) {
          r[c >> 3] |= bit;
        } else {
          r[c >> 3] &= static_cast<uint8_t>(~bit);
        }
      }
      break;
  }
}

}  // namespace diascope::platform
