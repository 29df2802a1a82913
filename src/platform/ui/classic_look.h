#pragma once
// The classic look of the controls: the 3-D edges in the system colours,
// the check box's square and mark, and captions whose '&' marks the
// access key (the letter after it is underlined; "&&" is a plain '&').
#include <string>
#include <string_view>

#include "common/geometry.h"
#include "platform/graphics/canvas.h"
#include "platform/text/font_face.h"

namespace diascope::ui {

// A two-ring edge just inside `r`: the outer ring's top and left in
// `outer_light`, its bottom and right in `outer_dark`, then the inner ring
// the same way.
void DrawEdge(platform::Canvas& canvas, const TRect& r, TColor outer_light, TColor outer_dark, TColor inner_light,
              TColor inner_dark);
// A one-ring edge just inside `r`.
void DrawFrame(platform::Canvas& canvas, const TRect& r, TColor light, TColor dark);

// The raised edge of a button and the sunken edge of a field (a list box,
// a check box's square).
void DrawRaisedEdge(platform::Canvas& canvas, const TRect& r);
void DrawSunkenEdge(platform::Canvas& canvas, const TRect& r);

// The check box square (13 x 13) with its top-left at `at`: white inside,
// or button face while it is held down; the mark when checked.
inline constexpr int kCheckBoxSize = 13;
void DrawCheckSquare(platform::Canvas& canvas, TPoint at, bool checked, bool held);

// A triangle arrow of a scroll bar's button, centred in `r`, pointing left
// (or right).
void DrawArrow(platform::Canvas& canvas, const TRect& r, bool left, TColor color);

// The caption without its access-key marks.
std::string CaptionText(std::string_view caption);
// The access key of a caption: the upper-case letter or digit after a
// single '&', or 0.
char AccessKey(std::string_view caption);
// The width of the caption's text as drawn.
int CaptionWidth(const platform::FontFace& font, std::string_view caption);
// Draws the caption with its top-left at (x, y), kept to the canvas's
// clip, the access key underlined.
void DrawCaption(platform::Canvas& canvas, const platform::FontFace& font, std::string_view caption, int32_t x,
                 int32_t y);

}  // namespace diascope::ui
