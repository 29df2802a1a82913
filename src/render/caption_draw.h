#pragma once
// Caption boxes on a slide: the display text of a caption, its tokens for
// slide number, file name and date, the box width, and drawing the box
// (fill, text, border) on the composition canvas.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/datetime.h"
#include "document/caption.h"
#include "document/slide_show.h"
#include "platform/graphics/canvas.h"

namespace diascope {

class TSlide;

// Caption text bytes of the Windows-1252 code page with a meaning of their own.
inline constexpr char kCaptionLineBreak = '\xB6';   // a line break on screen
inline constexpr char kCaptionTokenOpen = '\xAB';   // opens a token
inline constexpr char kCaptionTokenClose = '\xBB';  // closes a token

// The caption's lines joined into the text drawn on screen: line ends
// become blanks, the line-break character becomes CR LF, blanks around the
// breaks and trailing blanks and controls go.
std::string CaptionText(const TCaption& caption);

// Replaces the tokens of a display text: slide number, file name part of
// the slide (empty without a slide) and date-time formats of `now`.
std::string ReplaceCaptionTokens(std::string_view text, const TSlide* slide, int32_t slide_number, TDateTime now);

// How a caption's text is laid out: wrapped in its box, or as one line, as
// the style sheet's header captions are (line breaks do not break, nothing
// wraps, so only the first line shows).
enum class CaptionLines : uint8_t { Wrapped, SingleLine };

// The width of the text box in pixels, before the widest word is allowed for.
int CaptionBoxWidth(const TCaption& caption, const TSlide* slide, int area_width, CaptionLines lines,
                    std::string_view text, TSize design);

// Draws the caption on the canvas, whose drawing area is area_width x
// area_height. The canvas's pen and brush are left as they were.
void DrawCaption(const TCaption& caption, platform::Canvas& canvas, int area_width, int area_height, TSize design,
                 const TSlide* slide, int32_t slide_number, CaptionLines lines);

// Where the caption's box lies and what it holds, as DrawCaption works it out;
// nothing when the display text is empty.
struct CaptionLayout {
  std::string text;   // tokens replaced
  int box_width = 0;  // B, widest word allowed for
  int margin = 0;     // P
  int height = 0;     // H
  int left = 0, top = 0;
};
std::optional<CaptionLayout> LayoutCaption(const TCaption& caption, int area_width, int area_height, TSize design,
                                           const TSlide* slide, int32_t slide_number, CaptionLines lines);

// The current time for date tokens: the clock, unless a time has been fixed
// (the render tool's --now, tests).
TDateTime CaptionNow();
void SetCaptionNow(std::optional<TDateTime> fixed);

}  // namespace diascope
