/*
 * Stores thumbnails as 32-bit bitmaps cropped to the list's size and paints them back on request.
 * Adding and drawing both go through copy_pixels, which reads any source format as one RGB value
 * and writes it in the target's format. Failure to grow is reported by return value, so callers
 * must check it.
 */
#include "platform/graphics/image_list.h"

#include <algorithm>
#include <new>

namespace diascope::platform {
namespace {

// 0x00RRGGBB of a pixel in any format.
uint32_t read_pixel(const Bitmap& b, int x, int y) {
  const uint8_t* row = b.row(y);
  switch (b.format()) {
    case PixelFormat::pf1bit: return (row[x / 8] >> (7 - x % 8)) & 1 ? 0xFFFFFFu : 0u;
    case PixelFormat::pf8bit: return row[x] * 0x010101u;
    case PixelFormat::pf24bit: {
      const uint8_t* p = row + 3 * static_cast<size_t>(x);
      return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16);
    }
    case PixelFormat::pf32bit: return b.row32(y)[x] & 0x00FFFFFFu;
  }
  return 0;
}

void write_pixel(Bitmap& b, int x, int y, uint32_t rgb) {
  if (b.format() == PixelFormat::pf24bit) {
    uint8_t* p = b.row(y) + 3 * static_cast<size_t>(x);
    p[0] = static_cast<uint8_t>(rgb);
    p[1] = static_cast<uint8_t>(rgb >> 8);
    p[2] = static_cast<uint8_t>(rgb >> 16);
  } else {
    b.row32(y)[x] = rgb;
  }
}

}  // namespace

void copy_pixels(const Bitmap& src, Bitmap& dst, int x, int y) {
  // write_pixel handles only 24-bit and 32-bit rows, so narrower targets must be converted before
  // the loop.
  if (dst.format() == PixelFormat::pf1bit || dst.format() == PixelFormat::pf8bit) dst.set_format(PixelFormat::pf32bit);
  // The loop runs over target coordinates: with x = -3 it starts at column 0 and reads source
  // column 3.
  const int x0 = std::max(0, x), y0 = std::max(0, y);
  const int x1 = static_cast<int>(std::min<long>(dst.width(), static_cast<long>(x) + src.width()));
  const int y1 = static_cast<int>(std::min<long>(dst.height(), static_cast<long>(y) + src.height()));
  for (int dy = y0; dy < y1; ++dy)
    for (int dx = x0; dx < x1; ++dx) write_pixel(dst, dx, dy, read_pixel(src, dx - x, dy - y));
}

ImageList::ImageList(int width, int height, int alloc_by)
    : AllocBy(alloc_by), width_(std::max(width, 1)), height_(std::max(height, 1)) {}

void ImageList::SetSize(int width, int height) {
  Clear();
  width_ = std::max(width, 1);
  height_ = std::max(height, 1);
}

void ImageList::Clear() {
  images_.clear();
  images_.shrink_to_fit();
}

int ImageList::Add(const Bitmap& bitmap) {
  if (limit_ && images_.size() >= *limit_) return -1;
  try {
    if (images_.size() == images_.capacity()) {
      // Whole steps, and at least half as many again as the list holds, so
      // that a show of a hundred thousand thumbnails does not move the list
      // a thousand times over.
      const size_t step = static_cast<size_t>(std::max(AllocBy, 1));
      // Rounds half the count up to whole steps: 100 images with a step of 4 give (50 + 3) / 4 =
      // 13 steps, room for 52 more. An empty list still gets one step.
      const size_t steps = std::max<size_t>(1, (images_.size() / 2 + step - 1) / step);
      images_.reserve(images_.size() + steps * step);
    }
    Bitmap image(std::min(width_, bitmap.width()), std::min(height_, bitmap.height()), PixelFormat::pf32bit);
    copy_pixels(bitmap, image, 0, 0);
    images_.push_back(std::move(image));
  } catch (const std::bad_alloc&) {
    // Out of memory is what a full list means to the caller.
    return -1;
  }
  return Count() - 1;
}

const Bitmap* ImageList::Image(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  // Points into the vector, so an Add that reallocates, a Clear or a ReplaceImages leaves it
  // dangling.
  return &images_[static_cast<size_t>(index)];
}

bool ImageList::Draw(int index, Bitmap& dst, int x, int y) const {
  const Bitmap* image = Image(index);
  if (!image) return false;
  // A cropped image does not fill its cell, so a black cell goes down first; otherwise old target
  // pixels would show beside it.
  if (image->width() < width_ || image->height() < height_) {
    copy_pixels(Bitmap(width_, height_, PixelFormat::pf32bit), dst, x, y);
  }
  copy_pixels(*image, dst, x, y);
  return true;
}

void ImageList::ReplaceImages(ImageList& other) {
  images_ = std::move(other.images_);
  // A moved-from vector is only promised to be valid, so clearing it guarantees the empty state.
  other.images_.clear();
}

}  // namespace diascope::platform
