#pragma once
// An off-screen picture in memory, our stand-in for the framework's bitmap.
// Rows are stored top row first; each row is padded to a multiple of four
// bytes. 32-bit pixels are B, G, R, X in memory (0xXXRRGGBB read as a
// little-endian uint32_t); 24-bit pixels are B, G, R; 8-bit pixels are gray
// levels (or mask levels); 1-bit rows hold eight pixels a byte, the most
// significant bit first.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "common/color.h"
#include "platform/graphics/rect.h"

namespace diascope::platform {

// Pixel memory: an allocator whose new elements are left as the memory held
// them unless a value is given, so that growing the pixels without a value
// does not clear memory about to be overwritten.
template <class T>
struct UninitializedAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UninitializedAllocator<U>;
  };
  using std::allocator<T>::allocator;
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

enum class PixelFormat : uint8_t { pf1bit, pf8bit, pf24bit, pf32bit };

int bits_per_pixel(PixelFormat format);
// Bytes of one padded row of `width` pixels.
size_t row_stride(int width, PixelFormat format);

class Bitmap {
 public:
  Bitmap() = default;
  // The pixels start at zero (black).
  Bitmap(int width, int height, PixelFormat format = PixelFormat::pf32bit);
  // A bitmap whose pixels are left as the memory held them, for a caller
  // that writes every pixel right away (a decoder, a conversion, a whole
  // fill), where clearing them first would only be overwritten. In 1-bit
  // rows the caller writes whole bytes. The padding at the end of each row
  // is cleared, so that equal pictures compare equal.
  static Bitmap uninitialized(int width, int height, PixelFormat format = PixelFormat::pf32bit);

  int width() const { return width_; }
  int height() const { return height_; }
  PixelFormat format() const { return format_; }
  size_t stride() const { return stride_; }
  bool empty() const { return width_ <= 0 || height_ <= 0; }

  uint8_t* data() { return pixels_.data(); }
  const uint8_t* data() const { return pixels_.data(); }
  uint8_t* row(int y) { return pixels_.data() + static_cast<size_t>(y) * stride_; }
  const uint8_t* row(int y) const { return pixels_.data() + static_cast<size_t>(y) * stride_; }
  uint32_t* row32(int y) { return reinterpret_cast<uint32_t*>(row(y)); }
  const uint32_t* row32(int y) const { return reinterpret_cast<const uint32_t*>(row(y)); }

  // Sets the size; the pixels are cleared to zero (black). Negative sizes
  // count as 0.
  void set_size(int width, int height);
  // Changes the pixel format; the pixels are cleared to zero.
  void set_format(PixelFormat format);

  bool operator==(const Bitmap& other) const;

  TRect bounds() const { return {0, 0, width_, height_}; }

  // Changes the size keeping the pixels of the part both sizes share (at
  // the top left); new pixels are zero (black).
  void resize(int width, int height);
  // Changes the pixel format converting every pixel: to 8-bit by the mean
  // of the three channels, to 1-bit by nearness to white, from 8-bit and
  // 1-bit as gray levels (1-bit: 0 black, 1 white). The 32-bit fourth byte
  // is written as 0.
  void convert(PixelFormat format);
  // A converted copy; the bitmap itself stays as it is.
  Bitmap converted(PixelFormat format) const;

  // Fills the whole bitmap with one colour.
  void fill(TColor color);

  // One pixel as a colour (0x00BBGGRR), and setting one. Outside the
  // bitmap, the getter gives black and the setter does nothing.
  TColor pixel(int x, int y) const;
  void set_pixel(int x, int y, TColor color);
  // One pixel as a 32-bit value (0x00RRGGBB), whatever the format.
  uint32_t pixel_bgrx(int x, int y) const;
  void set_pixel_bgrx(int x, int y, uint32_t value);

  // Row conversion through 32-bit pixels: `count` pixels of row y from
  // column x into `out` (0x00RRGGBB each), and back. The caller keeps the
  // span inside the bitmap.
  void read_row_bgrx(int y, int x, int count, uint32_t* out) const;
  void write_row_bgrx(int y, int x, int count, const uint32_t* in);

 private:
  int width_ = 0;
  int height_ = 0;
  PixelFormat format_ = PixelFormat::pf32bit;
  size_t stride_ = 0;
  std::vector<uint8_t, UninitializedAllocator<uint8_t>> pixels_;

  // Fresh pixel memory of `bytes`, not written yet (large pictures asking
  // for huge pages).
  void allocate_uncleared(size_t bytes);
};

}  // namespace diascope::platform
