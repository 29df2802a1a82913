#pragma once
// Windows icons (.ico). An icon file holds several images; we take the one
// nearest the standard 32 x 32 icon size, the deepest of those. Images are
// device-independent bitmaps with an AND mask (1, 4, 8, 24 or 32 bits a
// pixel, a 32-bit one with its own alpha) or embedded PNG.
#include <cstdint>
#include <span>
#include <vector>

#include "common/result.h"
#include "platform/graphics/bitmap.h"

namespace diascope::platform {

inline constexpr const char* kIconNotValid = "Icon image is not valid";

struct IconImage {
  Bitmap pixels;               // 32-bit colour
  std::vector<uint8_t> alpha;  // opacity a pixel, 0 = transparent, rows top first
  int width() const { return pixels.width(); }
  int height() const { return pixels.height(); }
};

// An Error on anything it cannot read.
Result<IconImage> ReadIcon(std::span<const uint8_t> bytes);

}  // namespace diascope::platform
