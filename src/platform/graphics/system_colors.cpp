#include "platform/graphics/system_colors.h"

#include <array>
#include <cstddef>

namespace diascope::platform {

namespace {

// The classic desktop scheme, by system colour index.
constexpr std::array<TColor, 31> kClassicScheme = {
    RGB(212, 208, 200),  // scroll bar
    RGB(58, 110, 165),   // desktop
    RGB(10, 36, 106),    // active caption
    RGB(128, 128, 128),  // inactive caption
    RGB(212, 208, 200),  // menu
    RGB(255, 255, 255),  // window
    RGB(0, 0, 0),        // window frame
    RGB(0, 0, 0),        // menu text
    RGB(0, 0, 0),        // window text
    RGB(255, 255, 255),  // caption text
    RGB(212, 208, 200),  // active border
    RGB(212, 208, 200),  // inactive border
    RGB(128, 128, 128),  // application workspace
    RGB(10, 36, 106),    // highlight
    RGB(255, 255, 255),  // highlight text
    RGB(212, 208, 200),  // button face
    RGB(128, 128, 128),  // button shadow
    RGB(128, 128, 128),  // gray text
    RGB(0, 0, 0),        // button text
    RGB(212, 208, 200),  // inactive caption text
    RGB(255, 255, 255),  // button highlight
    RGB(64, 64, 64),     // 3-D dark shadow
    RGB(212, 208, 200),  // 3-D light
    RGB(0, 0, 0),        // tooltip text
    RGB(255, 255, 225),  // tooltip background
    RGB(181, 181, 181),  // (unnamed index 25)
    RGB(0, 0, 128),      // hot-tracked item
    RGB(166, 202, 240),  // active caption gradient
    RGB(192, 192, 192),  // inactive caption gradient
    RGB(10, 36, 106),    // highlighted menu item
    RGB(212, 208, 200),  // menu bar
};

}  // namespace

TColor GetSysColor(int nIndex) {
  if (nIndex < 0 || nIndex >= static_cast<int>(kClassicScheme.size())) return clBlack;
  return kClassicScheme[static_cast<size_t>(nIndex)];
}

TColor ColorToRGB(TColor Color) {
  if (Color & 0xFF000000u) {
    if (Color & clSystemBit) return GetSysColor(static_cast<int>(Color & 0xFF));
  }
  return Color & 0x00FFFFFFu;
}

uint32_t color_to_bgrx(TColor color) {
  const TColor c = ColorToRGB(color);
  return (static_cast<uint32_t>(GetRValue(c)) << 16) | (static_cast<uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
}

uint8_t color_to_gray(TColor color) { return bgrx_to_gray(color_to_bgrx(color)); }

uint8_t color_to_bit(TColor color) { return bgrx_to_bit(color_to_bgrx(color)); }

}  // namespace diascope::platform
