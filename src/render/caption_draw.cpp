/*
 * Turns a caption into a placed text box and paints it. DrawCaption asks LayoutCaption for the
 * geometry, which joins the lines with CaptionText, fills in the tokens, takes a first width from
 * CaptionBoxWidth, widens it to the widest word, measures the height and only then places the box.
 * Each step needs the result of the one before. Positions and wrap width are scaled from the
 * design size to the drawing area. The one piece of shared state is the optional fixed time that
 * CaptionNow returns in place of the clock.
 */
#include "render/caption_draw.h"

#include <algorithm>
#include <climits>

#include "common/numeric.h"
#include "document/slide.h"
#include "platform/text/draw_text.h"
#include "platform/text/font_face.h"
#include "render/format_date_time.h"

namespace diascope {
namespace {

using platform::FontFace;
using platform::TextOptions;

// One left-to-right pass replacing every non-overlapping occurrence.
std::string replace_all(std::string_view s, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(s.size());
  size_t pos = 0;
  for (;;) {
    const size_t hit = s.find(from, pos);
    if (hit == std::string_view::npos) break;
    out.append(s.substr(pos, hit - pos));
    out.append(to);
    // The search goes on behind the hit, so `from` must not be empty or the position would never
    // advance.
    pos = hit + from.size();
  }
  out.append(s.substr(pos));
  return out;
}

bool equals_ci(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Only the letters A to Z are folded; other bytes must match exactly.
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// A design dimension of 0 makes both factors 1.
void scale_factors(int area_width, int area_height, TSize design, long double& sx, long double& sy) {
  // This also keeps the divisions below from dividing by zero.
  if (design.Width == 0 || design.Height == 0) {
    sx = sy = 1.0L;
    return;
  }
  sx = static_cast<long double>(area_width) / design.Width;
  sy = static_cast<long double>(area_height) / design.Height;
}

// A quarter of the int range leaves room to add a few such values, as left + box_width + margin,
// without overflow.
int to_int(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN / 4, INT_MAX / 4)); }

// Empty until SetCaptionNow stores a time; storing an empty value returns to the clock.
std::optional<TDateTime>& fixed_now() {
  static std::optional<TDateTime> value;
  return value;
}

}  // namespace

TDateTime CaptionNow() { return fixed_now() ? *fixed_now() : Now(); }
void SetCaptionNow(std::optional<TDateTime> fixed) { fixed_now() = fixed; }

std::string CaptionText(const TCaption& caption) {
  std::string text;
  for (const std::string& line : caption.Lines) {
    text += line;
    text += "\r\n";
  }
  // The order matters. Line ends go first, with a blank before them merged so that it does not
  // double; only then do line-break characters become CR LF, or they would be turned into blanks
  // too. "Hello " followed by "World" gives "Hello World".
  text = replace_all(text, " \r\n", " ");
  text = replace_all(text, "\r\n", " ");
  text = replace_all(text, std::string_view(&kCaptionLineBreak, 1), "\r\n");
  text = replace_all(text, "\n ", "\n");
  text = replace_all(text, " \r", "\r");
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32) text.pop_back();
  // A caption of nothing but blanks and breaks comes out empty, and LayoutCaption then gives no
  // box.
  return text;
}

std::string ReplaceCaptionTokens(std::string_view text, const TSlide* slide, int32_t slide_number, TDateTime now) {
  // Built in one pass: a replaced value is never searched again, so the
  // work stays linear in the text however many tokens it holds.
  std::string out;
  size_t pos = 0;
  for (;;) {
    const size_t open = text.find(kCaptionTokenOpen, pos);
    if (open == std::string_view::npos) break;
    const size_t close = text.find(kCaptionTokenClose, open + 1);
    // An opening mark without a closing one ends the search, and the rest of the text is copied
    // unchanged.
    if (close == std::string_view::npos) break;
    out.append(text.substr(pos, open - pos));
    const std::string_view inner = text.substr(open + 1, close - open - 1);
    // Only a token that is exactly one of these letters is special: "s" on slide 7 gives "7",
    // while "ss" is passed on as a date-time format. An empty token uses the format "c".
    if (equals_ci(inner, "s")) {
      out += std::to_string(slide_number);
    } else if (equals_ci(inner, "f")) {
      if (slide) out += slide->FileNamePart();
    } else {
      out += FormatDateTime(inner.empty() ? std::string_view("c") : inner, now);
    }
    pos = close + 1;
  }
  out.append(text.substr(pos));
  return out;
}

int CaptionBoxWidth(const TCaption& caption, const TSlide* slide, int area_width, CaptionLines lines,
                    std::string_view text, TSize design) {
  const long double sx = design.Width == 0 ? 1.0L : static_cast<long double>(area_width) / design.Width;
  // With a slide given, the width comes from that slide's own caption, not from the caption being
  // drawn.
  const int16_t width = slide ? slide->Caption->Width : caption.Width;
  const int64_t wrap = Trunc(width * sx);
  const FontFace font(caption.Font);
  const int64_t tw = font.text_width(text);
  // Text that overshoots the wrap width by less than a "W" stays unwrapped. With wrap 200 and a
  // "W" of 14, text 210 wide gets a box of 210, but text 300 wide is wrapped at 200.
  if (wrap > tw || lines == CaptionLines::SingleLine || font.char_width('W') > tw - wrap) return to_int(tw);
  return to_int(wrap);
}

std::optional<CaptionLayout> LayoutCaption(const TCaption& caption, int area_width, int area_height, TSize design,
                                           const TSlide* slide, int32_t slide_number, CaptionLines lines) {
  const std::string display = CaptionText(caption);
  // Tested before the tokens are replaced, so a caption holding only a token still gets a box even
  // if its value is empty.
  if (display.empty()) return std::nullopt;
  CaptionLayout l;
  l.text = ReplaceCaptionTokens(display, slide, slide_number, CaptionNow());
  const FontFace font(caption.Font);

  int64_t b = CaptionBoxWidth(caption, slide, area_width, lines, l.text, design);
  // The box is never narrower than the widest word. The character after
  // each blank is taken into the next word unseen, so of two blanks in a
  // row the second starts the next word.
  {
    // The added blank closes the last word, since a word is compared with the box only when a
    // blank is reached.
    const std::string s = l.text + ' ';
    int64_t word = 0;
    size_t i = 0;
    while (i < s.size()) {
      if (s[i] == ' ') {
        b = std::max(b, word);
        word = 0;
        ++i;
        if (i < s.size()) word += font.char_width(static_cast<unsigned char>(s[i++]));
      } else {
        word += font.char_width(static_cast<unsigned char>(s[i++]));
      }
    }
  }
  l.box_width = to_int(b);
  // The margin is the border's width plus 2, so a border of 3 gives 5; without a border there is
  // none.
  l.margin = caption.BorderWidth > 0 ? caption.BorderWidth + 2 : 0;

  TextOptions measure;
  measure.word_wrap = true;
  measure.external_leading = true;
  measure.single_line = lines == CaptionLines::SingleLine;
  // The height depends on where the text wraps, so the box width must be final by now.
  l.height = platform::measure_text(font, l.text, {0, 0, l.box_width, 0}, measure).height;

  long double sx, sy;
  scale_factors(area_width, area_height, design, sx, sy);
  const int p = l.margin;
  // Top 100 in a design 600 high, drawn 1200 high with margin 5, gives 205. The margin is added
  // because the border is drawn outside this box.
  int64_t t = Trunc(caption.Top * sy) + p;
  int64_t left = Trunc(caption.Left * sx) + p;
  if (t + l.height > area_height) t = static_cast<int64_t>(area_height) - l.height + p;
  if (left + l.box_width > area_width) left = static_cast<int64_t>(area_width) - l.box_width + p;
  // Placements 1 to 3 override the scaled position: in an area 1000 wide, a box of 300 lies at 350
  // when centred, 2 at the left and 698 at the right. Other values keep the position worked out
  // above.
  switch (caption.HorzPlacement) {
    case 1: left = (static_cast<int64_t>(area_width) - l.box_width) / 2; break;
    case 2: left = 2; break;
    case 3: left = static_cast<int64_t>(area_width) - l.box_width - 2; break;
    default: break;
  }
  switch (caption.VertPlacement) {
    case 1: t = (static_cast<int64_t>(area_height) - l.height) / 2; break;
    case 2: t = 2; break;
    case 3: t = static_cast<int64_t>(area_height) - l.height - 2; break;
    default: break;
  }
  // The sums above run in 64 bits and are narrowed only here.
  l.left = to_int(left);
  l.top = to_int(t);
  return l;
}

void DrawCaption(const TCaption& caption, platform::Canvas& canvas, int area_width, int area_height, TSize design,
                 const TSlide* slide, int32_t slide_number, CaptionLines lines) {
  const std::optional<CaptionLayout> l =
      LayoutCaption(caption, area_width, area_height, design, slide, slide_number, lines);
  if (!l) return;
  // Saved before the first change, so that both can be put back at the end.
  const platform::TPen saved_pen = canvas.Pen;
  const platform::TBrush saved_brush = canvas.Brush;
  const platform::TRect box{l->left, l->top, l->left + l->box_width, l->top + l->height};

  canvas.Brush.Color = caption.BackColor;
  if (!caption.Transparent) {
    canvas.Brush.Style = platform::TBrushStyle::bsSolid;
    canvas.FillRect(box);
  }

  TextOptions draw;
  draw.word_wrap = true;
  // A single-line caption's box is one line high, so clipping hides whatever wraps below it.
  draw.clip = true;
  draw.align = caption.Justification == 1   ? platform::TextAlign::Center
               : caption.Justification == 2 ? platform::TextAlign::Right
                                            : platform::TextAlign::Left;
  // The box is already filled, so the text itself never paints a ground.
  platform::draw_text(canvas, FontFace(caption.Font), l->text, box, draw);

  if (caption.BorderWidth > 0) {
    const int p = l->margin;
    canvas.Pen = {caption.BorderColor, caption.BorderWidth, platform::TPenStyle::psSolid};
    // A clear brush keeps the rectangle from painting over the text just drawn. With margin 5, a
    // box from 100 to 300 gets its border from 95 to 305.
    canvas.Brush.Style = platform::TBrushStyle::bsClear;
    canvas.Rectangle(box.Left - p, box.Top - p, box.Right + p, box.Bottom + p);
  }
  canvas.Pen = saved_pen;
  canvas.Brush = saved_brush;
}

}  // namespace diascope
