#pragma once
// One cell of the Go To Slide dialog's strip of slides: the slide's
// thumbnail in a sunken box, its file name (or "(blank)" over its
// background) shortened to fit, its number and marks for its sounds,
// inside a raised frame. Also the measures the dialog's list takes from the
// height of its font.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "common/geometry.h"
#include "document/slide.h"
#include "document/style_sheet.h"
#include "platform/graphics/canvas.h"

namespace diascope {

inline constexpr const char* kBlankSlideLabel = "(blank)";
inline constexpr const char* kLabelEllipsis = "...";
// The font of the cells: "Arial", 8 points.
inline constexpr const char* kSlideListFontName = "Arial";
inline constexpr int32_t kSlideListFontSize = 8;
// The sound mark: the old system drew the character 0xAF of its "Webdings"
// symbol font, a loudspeaker, at 12 points; we draw the Unicode
// loudspeaker in whichever installed face has it.
inline constexpr char32_t kLoudspeaker = 0x1F508;
inline constexpr int32_t kSoundMarkSize = 12;
inline constexpr const char* kForeSoundMark = "A";
inline constexpr const char* kBackSoundMark = "B";

// The list's geometry for a font whose "M" is `th` pixels high, in a form
// whose client area is `client_width` wide.
struct SlideListLayout {
  int32_t ItemHeight = 0;  // 2 th + 82
  int32_t Height = 0;      // one row of cells: the item height + 8
  int32_t Left = 0;        // 10
  int32_t Width = 0;       // the client width - 12
  int32_t Columns = 0;     // the width div 76
};
SlideListLayout SlideListGeometry(int32_t th, int32_t client_width);

// The label cut to `max_width`: unchanged when it fits; otherwise "..." is
// appended and the character before it deleted, at least once and again
// until it fits or only "..." is left.
std::string ShortenLabel(std::string label, int64_t max_width, const std::function<int64_t(std::string_view)>& width);

// Draws the cell `Rect` of slide `Slide` (at `Index` in the show) on the
// canvas, whose brush and font the list box has prepared (the highlight
// colours when `Selected`). The canvas's font becomes Arial 8 points.
void DrawSlideListItem(platform::Canvas& Canvas, const TSlide& Slide, int32_t Index, const TRect& Rect, bool Selected,
                       const TStyleSheet& StyleSheet);

}  // namespace diascope
