// Fonts, measuring and drawing text on the platform text layer.
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/graphics/bitmap.h"
#include "platform/text/draw_text.h"
#include "platform/text/font_face.h"

namespace diascope::platform {
namespace {

TFont font_of(const std::string& name, int32_t height, TFontStyles style = {}, TColor color = clBlack) {
  TFont f;
  f.Name = name;
  f.Height = height;
  f.Style = style;
  f.Color = color;
  return f;
}

// Takes the colour as 0xRRGGBB and stores it blue first. It suits the 32-bit and 24-bit formats,
// since any other is stepped through at three bytes a pixel; the fourth byte of a 32-bit pixel is
// not written.
Bitmap filled(int w, int h, uint32_t bgrx, PixelFormat format = PixelFormat::pf32bit) {
  Bitmap b(w, h, format);
  const int bpp = format == PixelFormat::pf32bit ? 4 : 3;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = b.row(y) + x * bpp;
      p[0] = bgrx & 0xFF;
      p[1] = (bgrx >> 8) & 0xFF;
      p[2] = (bgrx >> 16) & 0xFF;
    }
  return b;
}

// Leaves out the fourth byte, so a value can be compared with 0xRRGGBB in both formats.
uint32_t px(const Bitmap& b, int x, int y) {
  const int bpp = b.format() == PixelFormat::pf32bit ? 4 : 3;
  const uint8_t* p = b.row(y) + x * bpp;
  return p[0] | (p[1] << 8) | (p[2] << 16);
}

// The bounding box of pixels that differ from `bg`; Right/Bottom exclusive,
// all zero when none differ.
TRect ink(const Bitmap& b, uint32_t bg) {
  // Starts inside out, so the first differing pixel sets all four sides, and a Left still at
  // INT32_MAX at the end means that none was found.
  TRect r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x)
      if (px(b, x, y) != bg) {
        r.Left = std::min(r.Left, x);
        r.Top = std::min(r.Top, y);
        r.Right = std::max(r.Right, x + 1);
        r.Bottom = std::max(r.Bottom, y + 1);
      }
  return r.Left == INT32_MAX ? TRect{} : r;
}

int ink_count(const Bitmap& b, uint32_t bg) {
  int n = 0;
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x) n += px(b, x, y) != bg;
  return n;
}

TEST(FontLookup, FindsMetricCompatibleOrSansFacesForWindowsFamilies) {
  struct Case {
    const char* name;
    const char* family;
  };
  // The family checked is that of the face actually opened, not the one asked for, so the rows
  // need the Liberation and DejaVu fonts installed. The lower-case row shows that the name's case
  // does not matter.
  const Case cases[] = {
      {"Arial", "Liberation Sans"},         {"Times New Roman", "Liberation Serif"}, {"Courier New", "Liberation Mono"},
      {"MS Sans Serif", "Liberation Sans"}, {"ms sans serif", "Liberation Sans"},    {"DejaVu Sans", "DejaVu Sans"},
  };
  for (const Case& c : cases) {
    FontFace f(font_of(c.name, -13));
    EXPECT_EQ(f.face_family(), c.family) << c.name;
  }
  // A family nobody has still gives a usable face.
  FontFace nobody(font_of("No Such Family Anywhere", -13));
  EXPECT_FALSE(nobody.face_file().empty());
  EXPECT_GT(nobody.text_width("Hello"), 0);
}

TEST(FontLookup, SynthesisesBoldAndItalicOnlyWhenTheFamilyLacksThem) {
  FontFace real_bold(font_of("Arial", -20, {TFontStyle::fsBold}));
  EXPECT_FALSE(real_bold.synthetic_bold());
  EXPECT_NE(real_bold.face_file().find("Bold"), std::string::npos);

  // This family has a single regular face.
  const char* single = "DejaVu Math TeX Gyre";
  FontFace regular(font_of(single, -60));
  FontFace bold(font_of(single, -60, {TFontStyle::fsBold}));
  FontFace italic(font_of(single, -60, {TFontStyle::fsItalic}));
  // Stops here if another face was picked, because the synthetic flags below would then say
  // nothing about a family without bold or italic files.
  ASSERT_EQ(regular.face_family(), single);
  EXPECT_TRUE(bold.synthetic_bold());
  EXPECT_TRUE(italic.synthetic_italic());
  EXPECT_FALSE(italic.synthetic_bold());

  // Emboldened strokes cover more pixels; the oblique slant moves the top
  // of an upright letter to the right.
  auto draw = [](const FontFace& f) {
    const int h = f.line_height(false);
    Bitmap b = filled(120, h, 0xFFFFFF);
    draw_text(b, f, "l", {20, 0, 120, h}, {});
    return b;
  };
  const Bitmap r = draw(regular), bo = draw(bold), it = draw(italic);
  EXPECT_GT(ink_count(bo, 0xFFFFFF), ink_count(r, 0xFFFFFF) * 5 / 4);
  auto top_row_left = [](const Bitmap& b) {
    const TRect box = ink(b, 0xFFFFFF);
    for (int x = 0; x < b.width(); ++x)
      if (px(b, x, box.Top) != 0xFFFFFF) return x;
    return -1;
  };
  // The shift has to be at least an eighth of the upright letter's height, 5 pixels for a letter
  // 40 rows high.
  EXPECT_GE(top_row_left(it) - top_row_left(r), ink(r, 0xFFFFFF).Height() / 8);
}

// A copy of a system font with its family name changed to `to` (of the
// same length), written to `path`.
void write_renamed_font(const std::string& source, const std::string& from, const std::string& to,
                        const std::filesystem::path& path) {
  std::ifstream in(source, std::ios::binary);
  ASSERT_TRUE(in) << source;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The names must be equally long, because the font's tables hold byte offsets and lengths that
  // would no longer fit if the text grew or shrank. A failed ASSERT ends this helper alone, so the
  // calling test goes on.
  ASSERT_EQ(from.size(), to.size());
  std::string from16, to16;
  for (size_t i = 0; i < from.size(); ++i) {
    // Font name records can hold big-endian UTF-16, where an ASCII letter is a zero byte followed
    // by the letter, so the name is replaced in both forms.
    from16 += '\0', from16 += from[i];
    to16 += '\0', to16 += to[i];
  }
  for (auto [a, b] : {std::pair{from, to}, std::pair{from16, to16}})
    for (size_t p = bytes.find(a); p != std::string::npos; p = bytes.find(a, p + 1)) bytes.replace(p, a.size(), b);
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // caller registers it.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Show fonts are registered as application fonts, as the launcher does;
// the next show may bring another font file of the same name.
TEST(FontLookup, FindsApplicationFontsByFamily) {
  const std::string dir_fonts = "/usr/share/fonts/truetype/liberation/";
  // Sixteen characters, as many as in Liberation Serif, which the renaming needs.
  const std::string family = "Diascope Serifxx";
  const auto dir = std::filesystem::temp_directory_path() / ("diascope-font-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto path = dir / "showfont.ttf";
  write_renamed_font(dir_fonts + "LiberationSerif-Regular.ttf", "Liberation Serif", family, path);

  // Looked up once before the font is registered, so that a remembered miss would show in the
  // check that follows registration.
  EXPECT_NE(FontFace(font_of(family, -13)).face_family(), family);
  FcConfig* config = FcConfigGetCurrent();
  ASSERT_TRUE(FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(path.c_str())));
  FontFace show_font(font_of(family, -40));
  EXPECT_EQ(show_font.face_family(), family);
  EXPECT_EQ(show_font.face_file(), path.string());
  // The file is a renamed Liberation Serif, the face that also serves Times New Roman, so both
  // measure alike.
  EXPECT_EQ(show_font.text_width("Hello"), FontFace(font_of("Times New Roman", -40)).text_width("Hello"));

  FcConfigAppFontClear(config);
  // The same path now holds the bold outlines. A face remembered by family or path alone would
  // keep the regular widths and fail the last comparison.
  write_renamed_font(dir_fonts + "LiberationSerif-Bold.ttf", "Liberation Serif", family, path);
  ASSERT_TRUE(FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(path.c_str())));
  FontFace next_show(font_of(family, -40));
  EXPECT_EQ(next_show.face_file(), path.string());
  EXPECT_EQ(next_show.text_width("Hello"),
            FontFace(font_of("Times New Roman", -40, {TFontStyle::fsBold})).text_width("Hello"));
  // Unregisters the font before its file goes, and keeps it out of later tests, since the current
  // fontconfig configuration is shared by the process.
  FcConfigAppFontClear(config);
  std::filesystem::remove_all(dir);
}

TEST(FontMetrics, NegativeHeightIsTheCharacterHeightPositiveTheCell) {
  FontFace by_char(font_of("Arial", -20));
  const FontMetrics& m = by_char.metrics();
  EXPECT_EQ(m.height, m.ascent + m.descent);
  // The character height is the cell height less the internal leading, so a height of -20 leaves
  // exactly 20.
  EXPECT_EQ(m.internal_leading, m.height - 20);
  EXPECT_GT(m.internal_leading, 0);
  EXPECT_EQ(by_char.line_height(false), m.height);
  EXPECT_EQ(by_char.line_height(true), m.height + m.external_leading);

  // A positive height asks for that cell height: the same font again.
  FontFace by_cell(font_of("Arial", m.height));
  EXPECT_EQ(by_cell.metrics().height, m.height);
  EXPECT_EQ(by_cell.text_width("Hello"), by_char.text_width("Hello"));

  // Points at 96 pixels per inch: 10 points are a character height of 13.
  TFont ten = font_of("Arial", 0);
  // 10 * 96 / 72 is 13.3, which becomes 13 and is stored negative as a character height.
  ten.SetSize(10);
  EXPECT_EQ(ten.Height, -13);
  EXPECT_EQ(FontFace(ten).metrics().height - FontFace(ten).metrics().internal_leading, 13);
}

TEST(FontMetrics, DegenerateAndHugeHeightsStayBounded) {
  FontFace zero(font_of("Arial", 0));
  EXPECT_EQ(zero.metrics().height - zero.metrics().internal_leading, kDefaultPixelHeight);
  FontFace tiny(font_of("Arial", 1));
  EXPECT_GE(tiny.metrics().height, 1);
  // 30000 points: drawn at the largest rasterised size.
  TFont huge = font_of("Arial", 0);
  // 30000 points come to 30000 * 96 / 72 = 40000 pixels, so the face stops at kMaxPixelHeight
  // instead.
  huge.SetSize(30000);
  FontFace h(huge);
  EXPECT_EQ(h.metrics().height - h.metrics().internal_leading, kMaxPixelHeight);
  Bitmap b = filled(300, 200, 0xFFFFFF);
  // Puts the baseline at row 150 of 200, so the lower part of the stems crosses the bitmap however
  // far above it the letters begin.
  const int top = 150 - h.metrics().ascent;
  draw_text(b, h, "lll", {0, top, 300, top + h.line_height(false)}, {});
  EXPECT_GT(ink_count(b, 0xFFFFFF), 0);
}

TEST(TextWidth, SumsAdvancesAndGivesLineBreaksNoWidth) {
  FontFace f(font_of("Arial", -20));
  EXPECT_EQ(f.text_width(""), 0);
  // Equal sums mean that no kerning is applied between this pair.
  EXPECT_EQ(f.text_width("ab"), f.char_width('a') + f.char_width('b'));
  EXPECT_EQ(f.text_width("a\r\nb"), f.text_width("ab"));
  EXPECT_GT(f.char_width('W'), f.char_width('i'));
  // Windows-1252 bytes: the euro sign at 0x80 is a real glyph, not a box.
  EXPECT_EQ(f.char_width(0x80), FontFace(font_of("Arial", -20)).char_width(0x80));
  EXPECT_GT(f.char_width(0x80), 0);
  // Fixed pitch faces measure every character alike.
  FontFace mono(font_of("Courier New", -20));
  EXPECT_EQ(mono.text_width("iiii"), mono.text_width("WWWW"));
}

struct LayoutCase {
  const char* name;
  std::string text;
  int box_width;  // -1: the width of "Hello world"
  bool wrap, single;
  int lines;
};

TEST(MeasureText, LinesFromBreaksWrappingAndSingleLineMode) {
  FontFace f(font_of("Arial", -16));
  const int hw = static_cast<int>(f.text_width("Hello world"));
  // hw is the exact width of Hello world, so the rows at hw and hw - 1 pin the limit: a line as
  // wide as the box stays whole, and one pixel less breaks it. Breaks fall at blanks between
  // words, so a long word overhangs a narrow box in one piece, and a b c d in a box one pixel wide
  // takes four lines.
  const LayoutCase cases[] = {
      {"one line", "Hello world", 1000, true, false, 1},
      {"CR LF breaks", "Hello\r\nworld", 1000, true, false, 2},
      {"empty line kept", "a\r\n\r\nb", 1000, false, false, 3},
      {"lone LF breaks", "a\nb", 1000, false, false, 2},
      {"exact fit stays", "Hello world", -1, true, false, 1},
      {"one pixel short wraps", "Hello world", hw - 1, true, false, 2},
      {"no wrap without the flag", "Hello world", 10, false, false, 1},
      {"long word stays whole", "Incomprehensibilities", 10, true, false, 1},
      {"every word alone", "a b c d", 1, true, false, 4},
      {"blanks at the break are dropped", "Hello      world", hw - 1, true, false, 2},
      {"single line ignores breaks", "Hello\r\nworld", 10, true, true, 1},
      {"leading blanks are no break", "   Hello", 1, true, false, 1},
  };
  for (const LayoutCase& c : cases) {
    TextOptions o;
    o.word_wrap = c.wrap;
    o.single_line = c.single;
    const int w = c.box_width < 0 ? hw : c.box_width;
    // A box height of 0 does not limit the result; the width and the options decide the lines.
    const TextLayoutResult r = measure_text(f, c.text, {0, 0, w, 0}, o);
    EXPECT_EQ(r.lines, c.lines) << c.name;
    EXPECT_EQ(r.height, c.lines * f.line_height(false)) << c.name;
  }
  TextOptions ext;
  ext.word_wrap = true;
  ext.external_leading = true;
  // The leading is counted for the last line too, hence twice the larger line height.
  EXPECT_EQ(measure_text(f, "a\r\nb", {0, 0, 100, 0}, ext).height, 2 * f.line_height(true));
}

TEST(MeasureText, AmpersandIsAnOrdinaryCharacterAndWidestLineSkipsBlanks) {
  FontFace f(font_of("Arial", -16));
  TextOptions o;
  o.word_wrap = true;
  EXPECT_EQ(measure_text(f, "a&b", {0, 0, 1000, 0}, o).widest, f.text_width("a&b"));
  // Two marks count as two; where & marks a shortcut letter, && would shrink to one.
  EXPECT_EQ(measure_text(f, "&&", {0, 0, 1000, 0}, o).widest, 2 * f.char_width('&'));
  // The box fits Hello exactly, so the three blanks after it have to vanish from the width rather
  // than push the word over.
  const TextLayoutResult r = measure_text(f, "Hello   world", {0, 0, static_cast<int>(f.text_width("Hello")), 0}, o);
  EXPECT_EQ(r.lines, 2);
  EXPECT_EQ(r.widest, std::max(f.text_width("Hello"), f.text_width("world")));
  // The wrapped width of a word wider than the box is the word's.
  EXPECT_EQ(measure_text(f, "a Incomprehensibilities b", {0, 0, 5, 0}, o).widest,
            f.text_width("Incomprehensibilities"));
}

TEST(DrawText, DrawsInTheFontColourOnlyInsideTheBox) {
  for (PixelFormat format : {PixelFormat::pf32bit, PixelFormat::pf24bit}) {
    Bitmap b = filled(200, 100, 0xFFFFFF, format);
    FontFace f(font_of("Arial", -40, {}, RGB(0xFF, 0, 0)));
    const TRect box{20, 10, 120, 60};
    draw_text(b, f, "IIIIIIIIIIIII", box, {});
    const TRect r = ink(b, 0xFFFFFF);
    EXPECT_GE(r.Left, box.Left);
    EXPECT_GE(r.Top, box.Top);
    EXPECT_LE(r.Right, box.Right);
    EXPECT_LE(r.Bottom, box.Bottom);
    // Without clipping the same row of I's runs on past the box.
    Bitmap unclipped = filled(200, 100, 0xFFFFFF, format);
    TextOptions no_clip;
    no_clip.clip = false;
    draw_text(unclipped, f, "IIIIIIIIIIIII", box, no_clip);
    EXPECT_GT(ink(unclipped, 0xFFFFFF).Right, box.Right);
    // The stem of an I is solid: fully covered pixels take the colour.
    bool solid = false;
    // Row 30 runs through the letters' stems, and px gives red as 0xFF0000. One fully covered
    // pixel is enough, as edge pixels may be blended with white.
    for (int x = box.Left; x < box.Right; ++x) solid |= px(b, x, 30) == 0xFF0000;
    EXPECT_TRUE(solid);
  }
}

TEST(DrawText, AlignsEachLineWithinTheBox) {
  FontFace f(font_of("Arial", -20));
  const TRect box{10, 0, 290, 40};
  auto ink_of = [&](TextAlign a) {
    Bitmap b = filled(300, 40, 0xFFFFFF);
    TextOptions o;
    o.align = a;
    draw_text(b, f, "Hi", box, o);
    return ink(b, 0xFFFFFF);
  };
  const int w = static_cast<int>(f.text_width("Hi"));
  const TRect l = ink_of(TextAlign::Left), c = ink_of(TextAlign::Center), r = ink_of(TextAlign::Right);
  EXPECT_NEAR(l.Left, box.Left, 3);
  EXPECT_NEAR(r.Right, box.Right, 3);
  // The box is 280 wide, so centred text starts (280 - w) / 2 in. The ink is offset from there by
  // the letter's side bearing, which the left-aligned picture supplies; one pixel is allowed for
  // rounding.
  EXPECT_NEAR(c.Left, box.Left + (box.Width() - w) / 2 + (l.Left - box.Left), 1);
  EXPECT_EQ(l.Width(), c.Width());
  EXPECT_EQ(l.Width(), r.Width());
}

TEST(DrawText, TransparentLeavesTheBackgroundAndABackgroundFillsTheBox) {
  FontFace f(font_of("Arial", -20));
  Bitmap b = filled(100, 50, 0x336699);
  TextOptions o;
  draw_text(b, f, "x", {0, 0, 100, 50}, o);
  EXPECT_EQ(px(b, 90, 45), 0x336699u);
  o.background = RGB(0, 0xFF, 0);
  draw_text(b, f, "x", {10, 10, 60, 40}, o);
  // (55, 35) lies inside the box but beyond the letter, so it takes the fill; (65, 35) is past the
  // exclusive right edge at 60 and keeps the old colour.
  EXPECT_EQ(px(b, 55, 35), 0x00FF00u);
  EXPECT_EQ(px(b, 65, 35), 0x336699u);
  EXPECT_EQ(px(b, 5, 5), 0x336699u);
}

TEST(DrawText, UnderlineAndStrikeOutDrawLinesUnderAndThroughTheText) {
  auto draw = [](TFontStyles s) {
    Bitmap b = filled(200, 60, 0xFFFFFF);
    FontFace f(font_of("Arial", -30, s));
    draw_text(b, f, "ooo", {10, 5, 200, 60}, {});
    return b;
  };
  const Bitmap plain = draw({}), under = draw({TFontStyle::fsUnderline}), strike = draw({TFontStyle::fsStrikeOut});
  FontFace f(font_of("Arial", -30));
  const int baseline = 5 + f.metrics().ascent;
  auto row_ink = [](const Bitmap& b, int y) {
    int n = 0;
    for (int x = 0; x < b.width(); ++x) n += px(b, x, y) != 0xFFFFFF;
    return n;
  };
  const int w = static_cast<int>(f.text_width("ooo"));
  // The two offsets run opposite ways from the baseline: this one down, strikeout_offset up.
  const int uy = baseline + f.metrics().underline_offset;
  // The letter o leaves this row empty, so the ink found there in the underlined picture is the
  // line itself, and a count of w means it spans the full text width.
  EXPECT_EQ(row_ink(plain, uy), 0);
  EXPECT_EQ(row_ink(under, uy), w);
  const int sy = baseline - f.metrics().strikeout_offset;
  // Through its middle an o shows just its two sides, under half the width, while the struck row
  // has to be filled from end to end.
  EXPECT_LT(row_ink(plain, sy), w / 2);
  EXPECT_EQ(row_ink(strike, sy), w);
}

TEST(DrawText, HonoursAnExtraClipAndTheBitmapEdges) {
  FontFace f(font_of("Arial", -30));
  Bitmap b = filled(100, 60, 0xFFFFFF);
  const TRect clip{0, 0, 30, 60};
  // The box overhangs the bitmap on every side, so the bitmap's own edges cut the text at the left
  // and top, and the extra clip cuts it at column 30.
  draw_text(b, f, "WWWWWWWWWW", {-20, -10, 500, 500}, {}, &clip);
  const TRect r = ink(b, 0xFFFFFF);
  EXPECT_EQ(r.Left, 0);
  EXPECT_LE(r.Right, 30);
}

TEST(DrawText, GrayAndOneBitBitmapsTakeTheColoursLevel) {
  FontFace white(font_of("Arial", -30, {}, clWhite));
  Bitmap gray(60, 40, PixelFormat::pf8bit);
  EXPECT_EQ(draw_text(gray, white, "I", {0, 0, 60, 40}, {}), white.line_height(false));
  int full = 0, partial = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) full += gray.row(y)[x] == 255, partial += gray.row(y)[x] > 0 && gray.row(y)[x] < 255;
  EXPECT_GT(full, 20);
  Bitmap mono(60, 40, PixelFormat::pf1bit);
  draw_text(mono, white, "I", {0, 0, 60, 40}, {});
  int set = 0;
  // Eight pixels share a byte with the leftmost in the top bit, so x = 10 is found in byte 1,
  // shifted right by 5.
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) set += (mono.row(y)[x >> 3] >> (7 - (x & 7))) & 1;
  // Fully covered pixels must be set and untouched ones must not, while blended edges may go
  // either way, which bounds the count from both sides.
  EXPECT_GE(set, full);
  EXPECT_LE(set, full + partial);
}

TEST(DrawText, VeryLongTextIsLaidOutAndDrawnClipped) {
  FontFace f(font_of("Arial", -12));
  std::string text;
  for (int i = 0; i < 6000; ++i) text += "word ";
  TextOptions o;
  o.word_wrap = true;
  const TextLayoutResult r = measure_text(f, text, {0, 0, 200, 0}, o);
  EXPECT_GT(r.lines, 100);
  Bitmap b = filled(200, 100, 0xFFFFFF);
  // The full height of the layout comes back, though the bitmap has room for just 100 rows of it.
  EXPECT_EQ(draw_text(b, f, text, {0, 0, 200, r.height}, o), r.height);
  EXPECT_GT(ink_count(b, 0xFFFFFF), 0);
}

}  // namespace
}  // namespace diascope::platform
