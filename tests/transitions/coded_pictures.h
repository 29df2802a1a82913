#pragma once
// Pictures whose every pixel names its picture and position, so a test can
// read back where a shown pixel came from.
#include <cstdint>

#include "platform/graphics/bitmap.h"

namespace diascope::testing {

inline uint32_t Code(int picture, int x, int y) {
  return (static_cast<uint32_t>(picture) << 22) | (static_cast<uint32_t>(y) << 11) | static_cast<uint32_t>(x);
}

inline platform::Bitmap Coded(int w, int h, int picture) {
  platform::Bitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.row32(y)[x] = Code(picture, x, y);
  return b;
}

inline platform::Bitmap Filled(int w, int h, uint32_t pixel) {
  platform::Bitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.row32(y)[x] = pixel;
  return b;
}

inline uint32_t At(const platform::Bitmap& b, int x, int y) { return b.row32(y)[x]; }

inline constexpr int kOld = 1;
inline constexpr int kNew = 2;

}  // namespace diascope::testing
