#pragma once
// An off-screen picture in memory, our stand-in for the framework's bitmap.
// Rows are stored top row first; each row is padded to a multiple of four
// bytes. 32-bit pixels are B, G, R, X in memory (0xXXRRGGBB read as a
// little-endian uint32_t); 24-bit pixels are B, G, R; 8-bit pixels are gray
// levels (or mask levels); 1-bit rows hold eight pixels a byte, the most
// significant bit first.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace diascope::platform {

enum class PixelFormat : uint8_t { pf1bit, pf8bit, pf24bit, pf32bit };

int BitsPerPixel(PixelFormat format);
// Bytes of one padded row of `width` pixels.
size_t RowStride(int width, PixelFormat format);

class Bitmap {
 public:
  Bitmap() = default;
  Bitmap(int width, int height, PixelFormat format = PixelFormat::pf32bit);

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

 private:
  int width_ = 0;
  int height_ = 0;
  PixelFormat format_ = PixelFormat::pf32bit;
  size_t stride_ = 0;
  std::vector<uint8_t> pixels_;
};

}  // namespace diascope::platform
