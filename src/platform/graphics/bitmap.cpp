#include "platform/graphics/bitmap.h"

#include <cstring>

namespace diascope::platform {

int BitsPerPixel(PixelFormat format) {
  switch (format) {
    case PixelFormat::pf1bit: return 1;
    case PixelFormat::pf8bit: return 8;
    case PixelFormat::pf24bit: return 24;
    case PixelFormat::pf32bit: return 32;
  }
  return 32;
}

size_t RowStride(int width, PixelFormat format) {
  if (width <= 0) return 0;
  const size_t bits = static_cast<size_t>(width) * static_cast<size_t>(BitsPerPixel(format));
  return ((bits + 31) / 32) * 4;
}

Bitmap::Bitmap(int width, int height, PixelFormat format) : format_(format) { set_size(width, height); }

void Bitmap::set_size(int width, int height) {
  width_ = width > 0 ? width : 0;
  height_ = height > 0 ? height : 0;
  stride_ = RowStride(width_, format_);
  pixels_.assign(stride_ * static_cast<size_t>(height_), 0);
}

void Bitmap::set_format(PixelFormat format) {
  format_ = format;
  set_size(width_, height_);
}

bool Bitmap::operator==(const Bitmap& other) const {
  return width_ == other.width_ && height_ == other.height_ && format_ == other.format_ && pixels_ == other.pixels_;
}

}  // namespace diascope::platform
