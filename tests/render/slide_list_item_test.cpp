// The cells of the Go To Slide dialog's strip: geometry, label shortening,
// and the pixels DrawSlideListItem puts down.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "document/slide.h"
#include "document/slide_show.h"
#include "document/slide_sound.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/image_list.h"
#include "platform/graphics/png_io.h"
#include "platform/graphics/system_colors.h"
#include "platform/text/font_face.h"
#include "platform/text/symbol_glyph.h"
#include "render/slide_list_item.h"

namespace diascope {
namespace {

using platform::Bitmap;
using platform::Canvas;
using platform::ColorToRGB;

TEST(SlideListGeometry, FollowsTheHeightOfM) {
  struct Case {
    int th, client_width;
    SlideListLayout want;
  };
  const Case cases[] = {
      {14, 594, {110, 118, 10, 582, 7}},
      {12, 594, {106, 114, 10, 582, 7}},
      {14, 300, {110, 118, 10, 288, 3}},
      {14, 80, {110, 118, 10, 68, 0}},
  };
  for (const Case& c : cases) {
    const SlideListLayout got = SlideListGeometry(c.th, c.client_width);
    EXPECT_EQ(got.ItemHeight, c.want.ItemHeight) << c.th;
    EXPECT_EQ(got.Height, c.want.Height) << c.th;
    EXPECT_EQ(got.Left, c.want.Left);
    EXPECT_EQ(got.Width, c.want.Width) << c.client_width;
    EXPECT_EQ(got.Columns, c.want.Columns) << c.client_width;
  }
}

TEST(ShortenLabel, CutsTheEndAndAppendsDots) {
  // Every character 5 pixels wide.
  const auto width = [](std::string_view s) { return static_cast<int64_t>(s.size()) * 5; };
  struct Case {
    const char* label;
    int64_t max;
    const char* want;
  };
  const Case cases[] = {
      {"abcdefghij", 50, "abcdefghij"},  // fits as it is
      {"abcdefghij", 49, "abcdef..."},   // the last visible characters are those before the cut
      {"abcdefghij", 45, "abcdef..."},
      {"abcdefghij", 44, "abcde..."},
      {"abcdefghijk", 55, "abcdefghijk"},
      {"abc", 14, "..."},  // nothing but the dots is left
      {"abc", -1, "..."},
      {"", -1, "..."},
  };
  for (const Case& c : cases) EXPECT_EQ(ShortenLabel(c.label, c.max, width), c.want) << c.label << " " << c.max;
}

constexpr TColor kRed = RGB(255, 0, 0);
constexpr TColor kBlue = RGB(0, 0, 255);
constexpr TColor kGreen = RGB(0, 255, 0);

class SlideCell : public ::testing::Test {
 protected:
  SlideCell() : show(nullptr, &thumbnails) {}

  TSlide& AddSlide(const std::string& file, bool thumbnail) {
    auto owned = std::make_unique<TSlide>(&show);
    TSlide& s = *owned;
    s.FileName = file;
    if (thumbnail) {
      Bitmap red(60, 60);
      red.fill(kRed);
      s.ThumbnailIndex = static_cast<int16_t>(show.AddThumbnail(&red));
    }
    show.AddSlide(std::move(owned), show.Slides->Count());
    return s;
  }

  // The cell drawn as the list box prepares it, on a green ground so that
  // what the cell leaves alone shows.
  Bitmap Draw(const TSlide& slide, int index, bool selected) {
    Bitmap b(110, 120);
    b.fill(kGreen);
    Canvas c(b);
    c.Brush = {selected ? platform::clHighlight : platform::clBtnFace, platform::TBrushStyle::bsSolid};
    c.Font.Color = selected ? platform::clHighlightText : platform::clWindowText;
    DrawSlideListItem(c, slide, index, kCell, selected, *show.StyleSheet);
    if (const char* dir = std::getenv("DIASCOPE_TEST_PICTURES"))
      (void)platform::write_png(std::string(dir) + "/cell" + std::to_string(index) + (selected ? "s" : "") + ".png", b);
    return b;
  }

  // The first and last columns of `area` where text was drawn on the
  // (unselected) cell: pixels other than the button face.
  static std::pair<int, int> Ink(const Bitmap& b, const TRect& area) {
    int first = INT32_MAX, last = -1;
    for (int y = area.Top; y < area.Bottom; ++y) {
      for (int x = area.Left; x < area.Right; ++x) {
        if (b.pixel(x, y) != ColorToRGB(platform::clBtnFace)) {
          first = std::min(first, x);
          last = std::max(last, x);
        }
      }
    }
    return {first, last};
  }

  static int LineHeight() {
    platform::TFont f;
    f.Name = kSlideListFontName;
    f.SetSize(kSlideListFontSize);
    return platform::FontFace(f).line_height(false);
  }

  // A cell 83 wide and 110 high, not at the origin.
  const TRect kCell{10, 4, 93, 114};
  platform::ImageList thumbnails;
  TSlideShow show;
};

TEST_F(SlideCell, BevelsThumbnailAndFill) {
  const TSlide& slide = AddSlide("C:\\Pics\\a.jpg", true);
  for (const bool selected : {false, true}) {
    SCOPED_TRACE(selected);
    const Bitmap b = Draw(slide, 0, selected);
    const TColor light = ColorToRGB(selected ? platform::clBtnHighlight : platform::cl3DLight);
    const TColor brush = ColorToRGB(selected ? platform::clHighlight : platform::clBtnFace);
    const TColor shadow = ColorToRGB(platform::clBtnShadow);
    // Tb: x0 = 10 + (83 - 60) / 2 = 21, y0 = 4 + (70 - 60) / 2 = 9, to (80, 68).
    // Cf: (12, 6) to (89, 110).
    struct Pixel {
      int x, y;
      TColor want;
      const char* what;
    };
    const Pixel pixels[] = {
        {21, 9, kRed, "thumbnail top-left"},
        {80, 68, kRed, "thumbnail bottom-right"},
        {20, 40, clBlack, "thumbnail box, left"},
        {50, 8, clBlack, "thumbnail box, top"},
        {20, 8, clBlack, "thumbnail box, top-left corner"},
        {81, 40, light, "thumbnail box, right"},
        {50, 69, light, "thumbnail box, bottom"},
        {81, 69, light, "thumbnail box, bottom-right corner"},
        {11, 50, light, "cell frame, left"},
        {50, 5, light, "cell frame, top"},
        {90, 50, shadow, "cell frame, right"},
        {90, 5, shadow, "cell frame, top-right corner"},
        {50, 111, shadow, "cell frame, bottom"},
        {11, 111, light, "cell frame, bottom-left corner"},
        {13, 30, brush, "inside the frame"},
        {88, 109, brush, "the frame's last filled pixel"},
        {89, 50, kGreen, "the column left between the fill and the frame"},
        {10, 50, kGreen, "outside the frame"},
        {50, 4, kGreen, "above the frame"},
    };
    for (const Pixel& p : pixels) EXPECT_EQ(b.pixel(p.x, p.y), ColorToRGB(p.want)) << p.what;
  }
}

TEST_F(SlideCell, TheLabelIsCentredInItsBoxAndCut) {
  const TSlide& short_name = AddSlide("C:\\Pics\\a.jpg", true);
  const TSlide& long_name = AddSlide("C:\\Pics\\a_very_long_picture_name_indeed.jpg", true);
  // Nb: (16, 70) to (87, 108); the label's line at its top.
  const TRect label_row{16, 70, 87, 70 + LineHeight()};
  const Bitmap a = Draw(short_name, 0, false);
  const auto [first, last] = Ink(a, label_row);
  ASSERT_GE(last, first);
  EXPECT_NEAR((first + last + 1) / 2.0, (16 + 87) / 2.0, 1.5);
  // The long name fills the box and ends in "...": its last ink is a dot,
  // near the box's right edge, and nothing is drawn past it.
  const Bitmap b = Draw(long_name, 1, false);
  const auto [lfirst, llast] = Ink(b, label_row);
  EXPECT_LE(lfirst, 20);
  EXPECT_GE(llast, 80);
  EXPECT_LT(llast, 87);
  const auto [past, none] = Ink(b, {87, 70, 89, 70 + LineHeight()});
  EXPECT_EQ(none, -1) << past;
}

TEST_F(SlideCell, ABlankSlideShowsItsBackground) {
  TSlide& slide = AddSlide("", false);
  slide.Background->Color = kBlue;
  const Bitmap b = Draw(slide, 0, false);
  // No thumbnail: a 60 x 60 box of the background, where a thumbnail goes.
  EXPECT_EQ(b.pixel(21, 9), kBlue);
  EXPECT_EQ(b.pixel(80, 68), kBlue);
  EXPECT_EQ(b.pixel(20, 40), clBlack);
  EXPECT_EQ(b.pixel(81, 40), ColorToRGB(platform::cl3DLight));
  // The style sheet's background, when the slide takes it from there.
  show.StyleSheet->Background->Color = kRed;
  slide.Style_Sheet_Options.include(TStyleSheetOptions::ssBackground);
  EXPECT_EQ(Draw(slide, 0, false).pixel(50, 40), kRed);
}

TEST_F(SlideCell, TheNumberAndTheSoundMarks) {
  ASSERT_TRUE(platform::SymbolGlyph(kLoudspeaker, -16, clBlack).found())
      << "no installed font has the loudspeaker (fonts-symbola)";
  // Mb: (16, 72 + th) to (87, 110).
  const int th = LineHeight();
  const TRect marks{16, 72 + th, 88, 72 + 2 * th};
  struct Case {
    bool fore, back;
  };
  int none_right = 0, back_right = 0, both_right = 0;
  for (const Case c : {Case{false, false}, Case{false, true}, Case{true, true}}) {
    TSlide& slide = AddSlide("C:\\a.jpg", true);
    slide.ForeSound->Play_Sound = c.fore;
    slide.BackSound->Play_Sound = c.back;
    const auto [first, last] = Ink(Draw(slide, 8, false), marks);
    // The number starts the box.
    EXPECT_LE(first, 17);
    (c.fore ? both_right : c.back ? back_right : none_right) = last;
  }
  // "9" alone; then two spaces, the loudspeaker and "B"; then "A" as well.
  EXPECT_LT(none_right, 25);
  EXPECT_GT(back_right, none_right + 15);
  EXPECT_GT(both_right, back_right + 4);
}

}  // namespace
}  // namespace diascope
