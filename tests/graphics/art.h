#pragma once
// Pictures as text for exact pixel comparisons: one string per row, one
// character per pixel, chosen by colour.
#include <map>
#include <string>
#include <vector>

#include "platform/graphics/bitmap.h"

namespace diascope::platform::testing {

// '.' white, '#' black, 'r' red, 'g' green, 'b' blue, '?' anything else.
inline char ArtChar(TColor c) {
  switch (c) {
    case 0xFFFFFF: return '.';
    case 0x000000: return '#';
    case 0x0000FF: return 'r';
    case 0x00FF00: return 'g';
    case 0xFF0000: return 'b';
    default: return '?';
  }
}

inline TColor ArtColor(char c) {
  switch (c) {
    case '.': return 0xFFFFFF;
    case '#': return 0x000000;
    case 'r': return 0x0000FF;
    case 'g': return 0x00FF00;
    case 'b': return 0xFF0000;
    default: return 0x808080;
  }
}

inline std::vector<std::string> Art(const Bitmap& bm) {
  std::vector<std::string> rows;
  for (int y = 0; y < bm.height(); ++y) {
    std::string r;
    for (int x = 0; x < bm.width(); ++x) r += ArtChar(bm.pixel(x, y));
    rows.push_back(r);
  }
  return rows;
}

inline Bitmap FromArt(const std::vector<std::string>& rows, PixelFormat format = PixelFormat::pf32bit) {
  Bitmap bm(rows.empty() ? 0 : static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), format);
  for (int y = 0; y < bm.height(); ++y)
    for (int x = 0; x < bm.width(); ++x)
      bm.set_pixel(x, y, ArtColor(rows[static_cast<size_t>(y)][static_cast<size_t>(x)]));
  return bm;
}

// A white bitmap of the size.
inline Bitmap White(int w, int h, PixelFormat format = PixelFormat::pf32bit) {
  Bitmap bm(w, h, format);
  bm.fill(clWhite);
  return bm;
}

}  // namespace diascope::platform::testing
