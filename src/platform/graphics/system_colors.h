#pragma once
// TColor at the drawing boundary. A show stores colours as 0x00BBGGRR; a
// value with the high byte set names a system colour by its low byte, and
// those are given the classic Windows desktop scheme's values, so that a
// show made there looks the same here.
#include <cstdint>

#include "common/color.h"

namespace diascope::platform {

// Indexes of the system colours.
inline constexpr int COLOR_SCROLLBAR = 0;
inline constexpr int COLOR_BACKGROUND = 1;
inline constexpr int COLOR_ACTIVECAPTION = 2;
inline constexpr int COLOR_INACTIVECAPTION = 3;
inline constexpr int COLOR_MENU = 4;
inline constexpr int COLOR_WINDOW = 5;
inline constexpr int COLOR_WINDOWFRAME = 6;
inline constexpr int COLOR_MENUTEXT = 7;
inline constexpr int COLOR_WINDOWTEXT = 8;
inline constexpr int COLOR_CAPTIONTEXT = 9;
inline constexpr int COLOR_ACTIVEBORDER = 10;
inline constexpr int COLOR_INACTIVEBORDER = 11;
inline constexpr int COLOR_APPWORKSPACE = 12;
inline constexpr int COLOR_HIGHLIGHT = 13;
inline constexpr int COLOR_HIGHLIGHTTEXT = 14;
inline constexpr int COLOR_BTNFACE = 15;
inline constexpr int COLOR_BTNSHADOW = 16;
inline constexpr int COLOR_GRAYTEXT = 17;
inline constexpr int COLOR_BTNTEXT = 18;
inline constexpr int COLOR_INACTIVECAPTIONTEXT = 19;
inline constexpr int COLOR_BTNHIGHLIGHT = 20;
inline constexpr int COLOR_3DDKSHADOW = 21;
inline constexpr int COLOR_3DLIGHT = 22;
inline constexpr int COLOR_INFOTEXT = 23;
inline constexpr int COLOR_INFOBK = 24;
inline constexpr int COLOR_HOTLIGHT = 26;
inline constexpr int COLOR_GRADIENTACTIVECAPTION = 27;
inline constexpr int COLOR_GRADIENTINACTIVECAPTION = 28;
inline constexpr int COLOR_MENUHILIGHT = 29;
inline constexpr int COLOR_MENUBAR = 30;

// The framework's names for the system colours: the index with the high
// bit set.
inline constexpr TColor system_color(int index) { return clSystemBit | static_cast<TColor>(index); }
inline constexpr TColor clBtnFace = system_color(COLOR_BTNFACE);
inline constexpr TColor clBtnShadow = system_color(COLOR_BTNSHADOW);
inline constexpr TColor clBtnHighlight = system_color(COLOR_BTNHIGHLIGHT);
inline constexpr TColor cl3DLight = system_color(COLOR_3DLIGHT);
inline constexpr TColor cl3DDkShadow = system_color(COLOR_3DDKSHADOW);
inline constexpr TColor clWindow = system_color(COLOR_WINDOW);
inline constexpr TColor clWindowText = system_color(COLOR_WINDOWTEXT);
inline constexpr TColor clHighlight = system_color(COLOR_HIGHLIGHT);
inline constexpr TColor clHighlightText = system_color(COLOR_HIGHLIGHTTEXT);
inline constexpr TColor clBtnText = system_color(COLOR_BTNTEXT);
inline constexpr TColor clMenu = system_color(COLOR_MENU);
inline constexpr TColor clMenuText = system_color(COLOR_MENUTEXT);
inline constexpr TColor clWindowFrame = system_color(COLOR_WINDOWFRAME);
inline constexpr TColor clScrollBar = system_color(COLOR_SCROLLBAR);

// The colour value (0x00BBGGRR) of a system colour index; black for an
// index that names none.
TColor GetSysColor(int nIndex);

// A plain 0x00BBGGRR value for any TColor: system colours are looked up,
// other values keep their low three bytes.
TColor ColorToRGB(TColor Color);

// Pixel values of a colour in each pixel format.
// 32-bit: 0x00RRGGBB as a little-endian word (bytes B, G, R, 0).
uint32_t color_to_bgrx(TColor color);
// 8-bit: the nearest gray level, the mean of the three channels rounded.
uint8_t color_to_gray(TColor color);
// 1-bit: 1 (white) when the colour is nearer to white than to black.
uint8_t color_to_bit(TColor color);
// Back from a 32-bit pixel (the fourth byte is ignored).
inline constexpr TColor bgrx_to_color(uint32_t pixel) {
  return ((pixel >> 16) & 0xFF) | (pixel & 0xFF00) | ((pixel & 0xFF) << 16);
}

// The same rules on a 32-bit pixel value, used when pixels change format.
inline constexpr uint8_t bgrx_to_gray(uint32_t p) {
  return static_cast<uint8_t>(((p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF) + 1) / 3);
}
inline constexpr uint8_t bgrx_to_bit(uint32_t p) {
  return ((p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF)) >= 383 ? 1 : 0;
}
inline constexpr uint32_t gray_to_bgrx(uint8_t v) { return static_cast<uint32_t>(v) * 0x010101u; }

}  // namespace diascope::platform
