// Caption text, tokens, box width, placement and drawing.
#include "document/caption.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/slide.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/system_colors.h"
#include "platform/text/draw_text.h"
#include "platform/text/font_face.h"
#include "render/caption_draw.h"

namespace diascope {
namespace {

using platform::Bitmap;
using platform::Canvas;
using platform::FontFace;
using platform::TRect;

const std::string kBreak(1, kCaptionLineBreak);
const std::string kOpen(1, kCaptionTokenOpen);
const std::string kClose(1, kCaptionTokenClose);

// An empty `inner` gives an opening mark directly followed by a closing one, which the token test
// uses as a case of its own.
std::string tok(const std::string& inner) { return kOpen + inner + kClose; }

// Two lines join with one blank, whether or not the first already ends in one. Next to a break one
// blank goes on either side, so two blanks after it leave one. Blanks and control characters at
// the end are cut, while blanks at the start stay.
TEST(CaptionText, JoinsLinesAndTurnsTheBreakCharacterIntoLineBreaks) {
  struct Case {
    std::vector<std::string> lines;
    std::string expected;
  };
  const Case cases[] = {
      {{"Hello", "world"}, "Hello world"},
      {{"Hello ", "world"}, "Hello world"},
      {{"Hello" + kBreak + "world"}, "Hello\r\nworld"},
      {{"Hello " + kBreak + "world"}, "Hello\r\nworld"},
      {{"a" + kBreak + "  b"}, "a\r\n b"},
      {{"a" + kBreak, "b"}, "a\r\nb"},
      {{"x  ", "", ""}, "x"},
      {{"x\t\x01"}, "x"},
      {{"  lead"}, "  lead"},
      {{}, ""},
      {{"", " "}, ""},
  };
  for (const Case& c : cases) {
    TCaption caption;
    caption.Lines = c.lines;
    EXPECT_EQ(CaptionText(caption), c.expected) << c.expected;
  }
}

// A token of just s or f, in either case, gives the slide number or the file name in lower case
// without its folder; the other closed tokens here are date formats, and an empty one gives date
// and time in the default form. Marks without a partner stay in the text as they are.
TEST(CaptionTokens, SlideNumberFileNameAndDates) {
  TSlide slide;
  slide.FileName = "C:\\Pics\\IMG.JPG";
  // An afternoon hour and one-digit minute and second, so that the default form has to show
  // 2:07:09 PM, with a 12-hour clock and padded zeros.
  const TDateTime monday = *EncodeDateTime({2001, 3, 5}, {14, 7, 9, 0});
  struct Case {
    std::string text;
    std::string expected;
  };
  // The number passed is 3 and the second is 9, so the last row tells the two meanings of s apart:
  // inside a longer token it is the seconds of a date format.
  const Case cases[] = {
      {"Slide " + tok("s") + " of the show", "Slide 3 of the show"},
      {"Slide " + tok("S"), "Slide 3"},
      {tok("s") + tok("s"), "33"},
      {"File " + tok("F"), "File img.jpg"},
      {tok("dddd, mmmm d, yyyy"), "Monday, March 5, 2001"},
      {tok(""), "3/5/2001 2:07:09 PM"},
      {"Price " + kOpen + "10", "Price " + kOpen + "10"},
      {"a " + kClose + " b", "a " + kClose + " b"},
      {tok("s") + " and " + kOpen + "s", "3 and " + kOpen + "s"},
      // The token runs to the first closing mark: its format is x«s.
      {kOpen + "x" + kOpen + "s" + kClose, "x" + kOpen + "9"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReplaceCaptionTokens(c.text, &slide, 3, monday), c.expected) << c.text;
  // Without a slide the file name token gives nothing, but it is still removed from the text.
  EXPECT_EQ(ReplaceCaptionTokens(tok("f"), nullptr, 1, monday), "");
  // An inserted value is not searched for tokens again.
  slide.FileName = "C:\\" + tok("s") + ".bmp";
  // The number passed is 9, so a second pass over the result would give "9.bmp".
  EXPECT_EQ(ReplaceCaptionTokens(tok("f"), &slide, 9, monday), tok("s") + ".bmp");
}

TEST(CaptionTokens, TensOfThousandsOfTokensStayLinear) {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += tok("s") + " ";
  const std::string out = ReplaceCaptionTokens(text, nullptr, 7, 0);
  // Each round leaves "7 ", two characters, and 20000 rounds make 40000; the blank at the very end
  // is kept as well.
  EXPECT_EQ(out.size(), 40000u);
}

// The tests measure their expected sizes with a FontFace of this same font instead of fixed
// numbers, so they don't depend on the exact metrics of the font found.
TCaption& arial(TCaption& c, int height = -20) {
  c.Font.Name = "Arial";
  c.Font.Height = height;
  return c;
}

// The wrap width holds only when the text is wider by at least one W. With a text of 300 and a W
// of 20, a wrap width of 281 gives a box of 300, but 280 gives 280. Zero and negative widths come
// back unchanged.
TEST(CaptionBoxWidth, ShrinksToTheTextOrKeepsTheWrapWidth) {
  TCaption c;
  arial(c);
  TSlide slide;
  const FontFace f(c.Font);
  const std::string text = "The quick brown fox jumps over the lazy dog";
  const int tw = static_cast<int>(f.text_width(text));
  const int w = f.char_width('W');
  // As wide as the area passed below, so the factor is 1 and the wrap widths in the table count as
  // pixels.
  const TSize same{1000, 1000};
  struct Case {
    const char* name;
    int wrap;
    CaptionLines lines;
    int expected;
  };
  const Case cases[] = {
      {"text fits", tw + 1, CaptionLines::Wrapped, tw},
      {"exactly the text is not wider", tw, CaptionLines::Wrapped, tw},
      {"over by less than a W stays one line", tw - w + 1, CaptionLines::Wrapped, tw},
      {"over by exactly a W wraps", tw - w, CaptionLines::Wrapped, tw - w},
      {"much wider wraps", tw / 3, CaptionLines::Wrapped, tw / 3},
      {"single line", tw / 3, CaptionLines::SingleLine, tw},
      {"zero width", 0, CaptionLines::Wrapped, 0},
      {"negative width", -50, CaptionLines::Wrapped, -50},
  };
  for (const Case& k : cases) {
    slide.Caption->Width = static_cast<int16_t>(k.wrap);
    EXPECT_EQ(CaptionBoxWidth(c, &slide, 1000, k.lines, text, same), k.expected) << k.name;
  }
  // The wrap width is the slide's own caption's, scaled by the area.
  slide.Caption->Width = 100;
  // A decoy: scaled by 2000/1000 it would be 1800 and leave room for the text, while the slide's
  // 100 becomes 200.
  c.Width = 900;
  EXPECT_EQ(CaptionBoxWidth(c, &slide, 2000, CaptionLines::Wrapped, text, same), 200);
  EXPECT_EQ(CaptionBoxWidth(c, &slide, 2000, CaptionLines::Wrapped, text, {0, 768}), 100) << "design width 0: factor 1";
}

struct PlaceCase {
  const char* name;
  int16_t top, left, border;
  uint8_t horz, vert;
  int exp_left, exp_top;  // INT32_MIN: computed in the test
};

// The area is 1.6 times the design size both ways, so left 50 becomes 80 and top 100 becomes 160.
// A border of 3 has a margin of 3 + 2 = 5, which moves them to 85 and 165. Placement 1 centres, 2
// and 3 go to within 2 pixels of the near and far edge, and these ignore the margin.
TEST(LayoutCaption, PositionsScaledPlacedAndKeptOnTheArea) {
  TCaption c;
  arial(c);
  c.Lines = {"Hi there"};
  c.Width = 600;
  TSlide slide;
  // Scaled to 960 pixels, far more than the text needs, so the box shrinks to the text in each
  // row.
  slide.Caption->Width = 600;
  const FontFace f(c.Font);
  const int b = static_cast<int>(f.text_width("Hi there"));
  const int h = f.line_height(true);
  const TSize design{640, 480};
  const int aw = 1024, ah = 768;
  // Each row gives top before left, but the expected left before the expected top. In the row past
  // the right edge with a border, the box is first pulled back to aw - b and the margin of 4 is
  // added afterwards, so it ends beyond the area by that much.
  const PlaceCase cases[] = {
      {"scaled", 100, 50, 0, 0, 0, 80, 160},
      {"scaled with border margin", 100, 50, 3, 0, 0, 85, 165},
      {"centred", 100, 50, 0, 1, 1, (aw - b) / 2, (ah - h) / 2},
      {"edges", 100, 50, 0, 2, 2, 2, 2},
      {"edges with border ignore the margin", 100, 50, 4, 2, 2, 2, 2},
      {"far edges", 100, 50, 0, 3, 3, aw - b - 2, ah - h - 2},
      {"unknown placements keep the position", 100, 50, 0, 9, 7, 80, 160},
      {"past the right edge", 100, 630, 0, 0, 0, aw - b, 160},
      {"past the right edge with border", 100, 630, 2, 0, 0, aw - b + 4, 164},
      {"past the bottom", 470, 50, 0, 0, 0, 80, ah - h},
  };
  for (const PlaceCase& k : cases) {
    c.Top = k.top;
    c.Left = k.left;
    c.BorderWidth = k.border;
    c.HorzPlacement = k.horz;
    c.VertPlacement = k.vert;
    const auto l = LayoutCaption(c, aw, ah, design, &slide, 1, CaptionLines::Wrapped);
    ASSERT_TRUE(l) << k.name;
    EXPECT_EQ(l->left, k.exp_left) << k.name;
    EXPECT_EQ(l->top, k.exp_top) << k.name;
    EXPECT_EQ(l->box_width, b) << k.name;
    EXPECT_EQ(l->height, h) << k.name;
    EXPECT_EQ(l->margin, k.border > 0 ? k.border + 2 : 0) << k.name;
  }
  // Without text there is no layout at all, not one of zero size.
  c.Lines = {};
  EXPECT_FALSE(LayoutCaption(c, aw, ah, design, &slide, 1, CaptionLines::Wrapped));
}

TEST(LayoutCaption, WidestWordWidensTheBoxAndTheSecondBlankJoinsTheNextWord) {
  TCaption c;
  arial(c);
  TSlide slide;
  // Narrower than the words, at a factor of 1, so each word takes a line of its own: three lines,
  // and the longest word sets the box width.
  slide.Caption->Width = 10;
  const FontFace f(c.Font);
  c.Lines = {"a Incomprehensibilities b"};
  auto l = LayoutCaption(c, 1000, 1000, {1000, 1000}, &slide, 1, CaptionLines::Wrapped);
  ASSERT_TRUE(l);
  EXPECT_EQ(l->box_width, f.text_width("Incomprehensibilities"));
  EXPECT_EQ(l->height, 3 * f.line_height(true));

  // The line break uses up only one of the two blanks; the other is measured as part of the next
  // word.
  c.Lines = {"x  WWW"};
  l = LayoutCaption(c, 1000, 1000, {1000, 1000}, &slide, 1, CaptionLines::Wrapped);
  ASSERT_TRUE(l);
  EXPECT_EQ(l->box_width, f.text_width(" WWW"));
}

TEST(LayoutCaption, SingleLineMeasuresOneLine) {
  TCaption c;
  arial(c);
  // The break must not add height in single-line mode, while the wrapped layout of the same text
  // counts two lines.
  c.Lines = {"First" + kBreak + "Second"};
  const FontFace f(c.Font);
  auto one = LayoutCaption(c, 800, 600, {800, 600}, nullptr, 1, CaptionLines::SingleLine);
  auto two = LayoutCaption(c, 800, 600, {800, 600}, nullptr, 1, CaptionLines::Wrapped);
  ASSERT_TRUE(one && two);
  EXPECT_EQ(one->height, f.line_height(true));
  EXPECT_EQ(two->height, 2 * f.line_height(true));
}

// --- drawing ---------------------------------------------------------------

constexpr uint32_t kGround = 0x102030;  // BGRX of the slide under the caption

// A single known colour lets changed() find whatever was drawn by comparing pixels.
Bitmap ground(int w, int h) {
  Bitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.row32(y)[x] = kGround;
  return b;
}

// The top byte of a pixel is not colour, so it is masked off before comparing.
uint32_t at(const Bitmap& b, int x, int y) { return b.row32(y)[x] & 0xFFFFFF; }

// The smallest rectangle around the pixels that differ from the ground, with right and bottom
// exclusive; an empty TRect when nothing was drawn.
TRect changed(const Bitmap& b) {
  // The sides start inside out, so the first differing pixel sets all four.
  TRect r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x)
      if (at(b, x, y) != kGround) {
        r.Left = std::min(r.Left, x), r.Top = std::min(r.Top, y);
        r.Right = std::max(r.Right, x + 1), r.Bottom = std::max(r.Bottom, y + 1);
      }
  return r.Left == INT32_MAX ? TRect{} : r;
}

TEST(DrawCaption, FillsTheBoxDrawsTheTextAndTheBorder) {
  TCaption c;
  arial(c);
  c.Lines = {"Caption text"};
  c.BackColor = RGB(0, 0xFF, 0);
  c.Font.Color = RGB(0xFF, 0, 0);
  c.Top = 40;
  c.Left = 30;
  c.BorderWidth = 1;
  c.BorderColor = RGB(0, 0, 0xFF);
  Bitmap b = ground(400, 200);
  Canvas canvas(b);
  // Arbitrary values that the drawing itself has no use for; the checks at the end show that
  // DrawCaption puts pen and brush back.
  canvas.Pen.Color = 0x123456;
  canvas.Brush.Color = 0x654321;
  DrawCaption(c, canvas, 400, 200, {400, 200}, nullptr, 1, CaptionLines::Wrapped);
  const auto l = LayoutCaption(c, 400, 200, {400, 200}, nullptr, 1, CaptionLines::Wrapped);
  ASSERT_TRUE(l);
  // Border 1 gives a margin of 3: the frame's outer edge lies 3 pixels outside the box, and the
  // pixel right next to the box still shows the ground.
  const int p = l->margin;
  EXPECT_EQ(changed(b), (TRect{l->left - p, l->top - p, l->left + l->box_width + p, l->top + l->height + p}));
  EXPECT_EQ(at(b, l->left + 1, l->top + l->height - 1), 0x00FF00u) << "box filled";
  EXPECT_EQ(at(b, l->left - p, l->top - p), 0x0000FFu) << "border";
  EXPECT_EQ(at(b, l->left - 1, l->top + 1), kGround) << "between box and border";
  // One pixel in the full font colour is enough, so the check does not depend on glyph shapes.
  bool red = false;
  for (int y = l->top; y < l->top + l->height; ++y)
    for (int x = l->left; x < l->left + l->box_width; ++x) red |= at(b, x, y) == 0xFF0000u;
  EXPECT_TRUE(red) << "text in the font colour";
  EXPECT_EQ(canvas.Pen.Color, 0x123456u);
  EXPECT_EQ(canvas.Brush.Color, 0x654321u);
}

TEST(DrawCaption, TransparentCaptionsDrawOnlyTheText) {
  TCaption c;
  arial(c);
  c.Lines = {"Over the slide"};
  c.Transparent = true;
  // Set although the caption is transparent: a box filled by mistake would show up as green
  // pixels.
  c.BackColor = RGB(0, 0xFF, 0);
  c.Font.Color = clWhite;
  Bitmap b = ground(300, 100);
  Canvas canvas(b);
  DrawCaption(c, canvas, 300, 100, {300, 100}, nullptr, 1, CaptionLines::Wrapped);
  int green = 0, white = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 300; ++x) green += at(b, x, y) == 0x00FF00u, white += at(b, x, y) == 0xFFFFFFu;
  EXPECT_EQ(green, 0);
  EXPECT_GT(white, 0);
}

// The wrap width of 500 exceeds the text, so the box shrinks to the text and leaves no room to
// shift it. The three justifications must therefore give identical bitmaps.
TEST(DrawCaption, CentredTextInABoxAsWideAsTheTextLooksLeftAligned) {
  auto draw = [](uint8_t justification) {
    TCaption c;
    arial(c);
    c.Lines = {"Narrow"};
    c.Width = 500;
    c.Justification = justification;
    c.Left = 20;
    c.Top = 10;
    Bitmap b = ground(300, 60);
    Canvas canvas(b);
    TSlide slide;
    slide.Caption->Width = 500;
    DrawCaption(c, canvas, 300, 60, {300, 60}, &slide, 1, CaptionLines::Wrapped);
    return b;
  };
  EXPECT_EQ(draw(0), draw(1));
  EXPECT_EQ(draw(0), draw(2));
}

TEST(DrawCaption, HeaderCaptionsShowOnlyTheirFirstLine) {
  TCaption c;
  arial(c);
  c.Lines = {"First" + kBreak + "Second"};
  c.Transparent = true;
  c.Font.Color = clWhite;
  c.HorzPlacement = 1;
  // Puts the box 2 pixels below the top edge, so a drawn second line would reach below 2 plus one
  // line height.
  c.VertPlacement = 2;
  Bitmap b = ground(300, 120);
  Canvas canvas(b);
  DrawCaption(c, canvas, 300, 120, {300, 120}, nullptr, 1, CaptionLines::SingleLine);
  const FontFace f(c.Font);
  const TRect r = changed(b);
  EXPECT_GE(r.Top, 2);
  EXPECT_LE(r.Bottom, 2 + f.line_height(true));
}

TEST(DrawCaption, EmptyTextDrawsNothing) {
  TCaption c;
  c.Lines = {"   ", ""};
  // Even a border must not appear when the lines hold nothing but blanks.
  c.BorderWidth = 3;
  Bitmap b = ground(100, 50);
  Canvas canvas(b);
  DrawCaption(c, canvas, 100, 50, {100, 50}, nullptr, 1, CaptionLines::Wrapped);
  EXPECT_EQ(changed(b), TRect{});
}

// Each case has to return and leave some changed pixels; how the text looks is not checked.
TEST(DrawCaption, BadInputStillDraws) {
  std::string huge;
  // Each round adds 8 characters, 64000 in all, and 8000 tokens to replace.
  for (int i = 0; i < 8000; ++i) huge += "word" + tok("s") + " ";
  struct Case {
    const char* name;
    std::string text;
    std::string font;
    int points;
    int16_t width;
  };
  const Case cases[] = {
      {"tens of thousands of characters", huge, "Arial", 10, 200},
      {"unbalanced marks", kOpen + kOpen + "s" + kClose + kClose + kOpen, "Arial", 10, 200},
      {"font nobody has", "Hello", "Nobody's Font", 12, 200},
      {"size 0", "Hello", "Arial", 0, 200},
      {"size -5", "Hello", "Arial", -5, 200},
      {"size 30000", "Hello world", "Arial", 30000, 200},
      {"width 0", "Hello world", "Arial", 10, 0},
      {"negative width", "Hello world", "Arial", 10, -300},
  };
  for (const Case& k : cases) {
    TCaption c;
    c.Lines = {k.text};
    c.Font.Name = k.font;
    c.Font.SetSize(k.points);
    c.Width = k.width;
    // The frame counts as changed pixels too, so the final check does not ask for legible glyphs.
    c.BorderWidth = 1;
    Bitmap b = ground(320, 240);
    Canvas canvas(b);
    DrawCaption(c, canvas, 320, 240, {640, 480}, nullptr, 2, CaptionLines::Wrapped);
    EXPECT_NE(changed(b), TRect{}) << k.name;
  }
}

}  // namespace
}  // namespace diascope
