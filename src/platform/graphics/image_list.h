#pragma once
// A list of pictures of one fixed size, our stand-in for the framework's
// image list: the show keeps its slides' thumbnails in one. Every image is
// Width x Height; it is kept as a 32-bit bitmap of the part its source
// covered (the rest is black), so a show file full of tiny thumbnails costs
// memory in proportion to the file, not 60 x 60 pixels each. Room is made in steps of
// `AllocBy` images, as many steps at a time as make half the count again;
// when the list cannot grow, Add fails with -1 and the caller decides what
// to do (the show rebuilds its list).
#include <cstddef>
#include <optional>
#include <vector>

#include "platform/graphics/bitmap.h"

namespace diascope::platform {

class ImageList {
 public:
  explicit ImageList(int width = 16, int height = 16, int alloc_by = 4);

  int Width() const { return width_; }
  int Height() const { return height_; }
  // Changing the size empties the list.
  void SetSize(int width, int height);
  int AllocBy = 4;
  bool Masked = false;

  int Count() const { return static_cast<int>(images_.size()); }
  size_t Capacity() const { return images_.capacity(); }
  void Clear();

  // Adds a copy of the bitmap: its top-left Width x Height part, anything
  // it does not cover black. Returns the new index, or -1 when the list
  // cannot grow (memory, or the capacity limit below).
  int Add(const Bitmap& bitmap);

  // Draws image `index` (Width x Height, its uncovered part black) into
  // `dst` with its top-left corner at (x, y), clipped to `dst`. False
  // (nothing drawn) for an index out of range.
  bool Draw(int index, Bitmap& dst, int x, int y) const;
  // The stored part of image `index` (at most Width x Height), or null.
  const Bitmap* Image(int index) const;

  // Replaces the images by those of `other` (which is left empty); this
  // list's size, growth step and limit stay.
  void ReplaceImages(ImageList& other);

  // The most images the list can hold; unlimited by default. The system
  // runs into this as a memory limit; tests set it to reach the full-list
  // path.
  void SetCapacityLimit(std::optional<size_t> limit) { limit_ = limit; }
  std::optional<size_t> CapacityLimit() const { return limit_; }

 private:
  int width_;
  int height_;
  std::optional<size_t> limit_;
  std::vector<Bitmap> images_;
};

// Copies the pixels of `src` into `dst` with the top-left corner at (x, y),
// clipped to `dst`, converting the pixel format (1-bit and 8-bit pixels
// read as black/white and gray levels). A 1-bit or 8-bit destination is
// first turned into a 32-bit one of the same size.
void copy_pixels(const Bitmap& src, Bitmap& dst, int x, int y);

}  // namespace diascope::platform
