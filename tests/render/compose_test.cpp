// Slide composition: style sheet, picture placement, backgrounds, rotation,
// overlay slides and captions on the composed bitmap.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "../support/bmp_writer.h"
#include "../support/scratch_folder.h"
#include "document/slide.h"
#include "document/slide_show.h"
#include "platform/graphics/canvas.h"
#include "platform/images/image_error.h"
#include "render/caption_draw.h"
#include "render/compose_slide.h"
#include "render/picture.h"

namespace diascope {
namespace {

using platform::Bitmap;
using platform::Canvas;
using platform::TBrushStyle;
using platform::TRect;

namespace fs = std::filesystem;

// The fixture files of this process, in a private folder removed at the
// end of the program.
const fs::path& scratch() {
  // Both statics are built at the first call and live until the program ends. The folder must come
  // first, since the path is read from it, and callers may keep the returned reference for the
  // same reason.
  static const fixtures::ScratchFolder folder("diascope-compose-");
  static const fs::path path = folder.path();
  return path;
}

// Writing under a name that exists replaces the old content, so a helper such as picture_4x2 can
// be called by several tests.
std::string write_file(const std::string& name, const std::vector<uint8_t>& bytes) {
  const fs::path p = scratch() / name;
  // The stream is a temporary that closes at the end of this statement, so the bytes are on disk
  // before the path is handed to a reader.
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return p.string();
}

// The top byte of a 32-bit pixel carries no colour, so it is masked off and a comparison depends
// on red, green and blue alone.
uint32_t at(const Bitmap& b, int x, int y) { return b.row32(y)[x] & 0xFFFFFF; }

Bitmap filled(int w, int h, uint32_t bgrx) {
  Bitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.row32(y)[x] = bgrx;
  return b;
}

// The bounding box of the pixels of one value.
TRect box_of(const Bitmap& b, uint32_t bgrx) {
  // The box starts inside out, so the first matching pixel sets all four edges, and a Left that is
  // still INT32_MAX means that nothing matched.
  TRect r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x)
      if (at(b, x, y) == bgrx) {
        r.Left = std::min(r.Left, x), r.Top = std::min(r.Top, y);
        // Right and Bottom are exclusive, hence the + 1: a single match at (35, 15) gives {35, 15,
        // 36, 16}.
        r.Right = std::max(r.Right, x + 1), r.Bottom = std::max(r.Bottom, y + 1);
      }
  // No match gives an empty TRect instead of the inside-out start values. The box tells extent,
  // not coverage, so tests pair it with count_of where gaps matter.
  return r.Left == INT32_MAX ? TRect{} : r;
}

int count_of(const Bitmap& b, uint32_t bgrx) {
  int n = 0;
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x) n += at(b, x, y) == bgrx;
  return n;
}

TEST(PictureRect, ScalesTruncatesAndCentres) {
  // One row per rule. Rectangles are given as top, left, width, height, in the order of the
  // slide's fields, but expected as left, top, right, bottom.
  struct Case {
    const char* name;
    TSize design;
    int tw, th;
    bool center;
    int16_t top, left, width, height;
    const char* file;
    TRect expected;
  };
  // Horizontal and vertical factors are separate and results are cut to whole pixels. In the first
  // row both are 0.78125: left 200 gives 156.25, so 156, and width 300 gives 234.375, so 234,
  // which puts the right edge at 390. Centring uses the scaled size: (1280 - 375) / 2 = 452. For a
  // picture that is too large, (100 - 301) / 2 = -100.5 is cut towards zero to -100. A design
  // width of 0 turns off the vertical factor too. Movies, known by extension in either case, scale
  // neither size nor position.
  const Case cases[] = {
      {"1024x768 to 800x600", {1024, 768}, 800, 600, false, 100, 200, 300, 150, "a.bmp", {156, 78, 390, 195}},
      {"1024x768 to 1280x1024", {1024, 768}, 1280, 1024, false, 100, 200, 300, 150, "a.bmp", {250, 133, 625, 333}},
      {"centred", {1024, 768}, 1280, 1024, true, 100, 200, 300, 150, "a.bmp", {452, 412, 827, 612}},
      {"larger than the target is cut evenly",
       {100, 100},
       100,
       100,
       true,
       0,
       0,
       301,
       200,
       "a.bmp",
       {-100, -50, 201, 150}},
      {"design size 0 gives factors 1", {0, 768}, 1280, 1024, false, 100, 200, 300, 150, "a.bmp", {200, 100, 500, 250}},
      {"movie frames keep their design size",
       {640, 480},
       1024,
       768,
       true,
       0,
       0,
       320,
       240,
       "clip.AVI",
       {352, 264, 672, 504}},
      {"movie at its place", {640, 480}, 1280, 960, false, 10, 20, 320, 240, "clip.avi", {20, 10, 340, 250}},
  };
  for (const Case& c : cases) {
    TSlide s;
    s.FileName = c.file;
    s.Center = c.center;
    s.PictureTop = c.top;
    s.PictureLeft = c.left;
    s.PictureWidth = c.width;
    s.PictureHeight = c.height;
    EXPECT_EQ(PictureRect(s, c.design, c.tw, c.th), c.expected) << c.name;
  }
}

// The sheet's values all differ from what the slide would have without it, so finding one in the
// result shows that its option was applied.
TEST(ApplyStyleSheet, TakesTheSelectedPartsFromTheSheet) {
  TStyleSheet sheet;
  sheet.Background->Color = 0x111111;
  sheet.Background->Brush_Style = TBrushStyle::bsCross;
  sheet.Background->Use_Texture = true;
  sheet.Background->Texture = "sheet.bmp";
  sheet.Background->Texture_Tiled = false;
  sheet.Caption->Font.Name = "Courier New";
  sheet.Caption->Font.Height = -40;
  sheet.Caption->FontFlag = 7;
  sheet.Caption->Justification = 2;
  sheet.Caption->HorzPlacement = 3;
  sheet.Caption->VertPlacement = 3;
  sheet.Caption->BorderWidth = 5;
  sheet.Caption->BorderColor = 0x222222;
  sheet.Caption->BackColor = 0x333333;
  sheet.Caption->Transparent = true;
  // Text and position belong to the slide itself. The sheet gets its own values here to show that
  // no option carries them over.
  sheet.Caption->Lines = {"sheet"};
  sheet.Caption->Top = 1, sheet.Caption->Left = 2, sheet.Caption->Width = 3;
  sheet.Duration = TSlideDurationType::sdEnterPressed;
  sheet.Additional_Time = 1234;
  sheet.Transition->TransitionNumber = 42;

  TSlide source;
  source.FileName = "pic.bmp";
  source.Caption->Lines = {"own"};
  source.Caption->Top = 10, source.Caption->Left = 20, source.Caption->Width = 30;
  source.SlideNumber = 4;

  using O = TStyleSheetOptions;
  // Seven options make 128 combinations, and each is tried, so a part that leaks in through
  // another part's option is caught.
  for (int bits = 0; bits < 128; bits += 1) {
    source.Style_Sheet_Options = SStyleSheetOptions::from_byte(static_cast<uint8_t>(bits));
    // A fresh target for each combination keeps parts taken in an earlier round from being
    // mistaken for new ones.
    TSlide t;
    ApplyStyleSheet(t, source, sheet);
    const SStyleSheetOptions o = source.Style_Sheet_Options;
    EXPECT_EQ(t.FileName, "pic.bmp");
    EXPECT_EQ(t.SlideNumber, 4);
    EXPECT_EQ(t.Caption->Lines, std::vector<std::string>{"own"});
    EXPECT_EQ(t.Caption->Top, 10);
    EXPECT_EQ(t.Caption->Left, 20);
    EXPECT_EQ(t.Caption->Width, 30);
    EXPECT_EQ(t.Transition->TransitionNumber == 42, o.contains(O::ssTransition)) << bits;
    EXPECT_EQ(t.Background->Color == 0x111111, o.contains(O::ssBackground)) << bits;
    EXPECT_EQ(t.Background->Texture == "sheet.bmp", o.contains(O::ssBackground)) << bits;
    // The slide leaves Texture_Tiled at its default of true and the sheet sets false, so this flag
    // runs opposite to the option.
    EXPECT_EQ(t.Background->Texture_Tiled, !o.contains(O::ssBackground)) << bits;
    // The back pointer must name the target, not the sheet's or the source's owner, because
    // DrawBackground looks through it to see whether the slide is an overlay.
    EXPECT_EQ(t.Background->Slide, &t);
    EXPECT_EQ(t.Caption->Font.Name == "Courier New" && t.Caption->FontFlag == 7, o.contains(O::ssCaptionFont));
    EXPECT_EQ(t.Caption->Justification == 2 && t.Caption->HorzPlacement == 3 && t.Caption->VertPlacement == 3,
              o.contains(O::ssCaptionJustification));
    EXPECT_EQ(t.Caption->BorderWidth == 5 && t.Caption->BorderColor == 0x222222, o.contains(O::ssCaptionBorder));
    EXPECT_EQ(t.Caption->BackColor == 0x333333 && t.Caption->Transparent, o.contains(O::ssCaptionBackground));
    EXPECT_EQ(t.Additional_Time == 1234 && t.Duration == TSlideDurationType::sdEnterPressed, o.contains(O::ssDuration));
  }
}

// --- backgrounds -------------------------------------------------------------

constexpr uint32_t kRedPx = 0xFF0000;  // BGRX value of pure red
// TColor keeps red in the low byte, where a pixel keeps blue. Tests therefore set kRed on an
// object and look for kRedPx in the bitmap.
constexpr TColor kRed = 0x0000FF;      // TColor of pure red

// Draws on a green bitmap, so any pixel left untouched shows up in the counts. The pen and brush
// get unusual values first, because DrawBackground must hand the canvas back with the caller's
// settings.
Bitmap background(const TBackground& bg, int w, int h) {
  Bitmap b = filled(w, h, 0x00FF00);
  Canvas c(b);
  c.Pen.Color = 0x123456;
  c.Brush.Color = 0x654321;
  c.Brush.Style = TBrushStyle::bsFDiagonal;
  // EXPECT is used because the ASSERT macros return without a value and so do not compile in a
  // function that returns a bitmap.
  EXPECT_TRUE(DrawBackground(bg, c, w, h));
  EXPECT_EQ(c.Pen.Color, 0x123456u);
  EXPECT_EQ(c.Brush.Color, 0x654321u);
  EXPECT_EQ(c.Brush.Style, TBrushStyle::bsFDiagonal);
  return b;
}

// The brush style is drawn in black over the colour, with a one-pixel frame of the colour around
// it. For bsSolid on 40 x 30 that leaves 38 x 28 = 1064 black pixels and 136 red ones.
TEST(DrawBackground, ColourWithBlackHatchOrSolidFrame) {
  TBackground bg;
  bg.Color = kRed;
  bg.Brush_Style = TBrushStyle::bsClear;
  Bitmap plain = background(bg, 40, 30);
  EXPECT_EQ(count_of(plain, kRedPx), 40 * 30);

  bg.Brush_Style = TBrushStyle::bsSolid;
  Bitmap solid = background(bg, 40, 30);
  EXPECT_EQ(box_of(solid, 0), (TRect{1, 1, 39, 29}));
  EXPECT_EQ(count_of(solid, 0), 38 * 28);
  EXPECT_EQ(count_of(solid, kRedPx), 40 * 30 - 38 * 28);

  for (TBrushStyle hatch : {TBrushStyle::bsHorizontal, TBrushStyle::bsVertical, TBrushStyle::bsFDiagonal,
                            TBrushStyle::bsBDiagonal, TBrushStyle::bsCross, TBrushStyle::bsDiagCross}) {
    bg.Brush_Style = hatch;
    Bitmap h = background(bg, 40, 30);
    // More than 40 black pixels means more than one row's worth, so a single stray line does not
    // pass for a hatch.
    EXPECT_GT(count_of(h, 0), 40) << static_cast<int>(hatch);
    EXPECT_EQ(count_of(h, 0) + count_of(h, kRedPx), 40 * 30) << "only black lines over the colour";
    for (int x = 0; x < 40; ++x) EXPECT_EQ(at(h, x, 0), kRedPx) << "the pen's frame of the colour";
  }
  bg.Brush_Style = TBrushStyle::bsCross;
  Bitmap cross = background(bg, 40, 30);
  // Crossed by whole black rows and columns.
  int rows = 0, cols = 0;
  // The scan starts at 1 and stops before the last row and column, since the frame there is red
  // and would keep any line from counting as whole.
  for (int y = 1; y < 29; ++y) {
    bool all = true;
    for (int x = 1; x < 39; ++x) all &= at(cross, x, y) == 0;
    rows += all;
  }
  for (int x = 1; x < 39; ++x) {
    bool all = true;
    for (int y = 1; y < 29; ++y) all &= at(cross, x, y) == 0;
    cols += all;
  }
  // Lower bounds leave the exact spacing of the hatch lines open.
  EXPECT_GE(rows, 3);
  EXPECT_GE(cols, 4);
}

// The single white pixel marks the origin of each copy of the texture, so counting and locating
// white pixels tells how many copies were drawn and where.
std::string texture_30x20() {
  fixtures::BmpLayout bmp;
  bmp.width = 30;
  bmp.height = 20;
  // Top-left pixel white, the rest blue.
  bmp.pixel = [](int x, int y) { return (x == 0 && y == 0) ? 0xFFFFFFu : 0x0000FFu; };
  return write_file("tex30x20.bmp", fixtures::MakeBmp(bmp));
}

TEST(DrawBackground, TexturesTileFromTheTopLeftOrCentreOnce) {
  TBackground bg;
  bg.Color = kRed;
  bg.Use_Texture = true;
  bg.Texture = texture_30x20();
  Bitmap tiled = background(bg, 100, 50);
  // 100 x 50 needs four tiles across (0, 30, 60, 90) and three down (0, 20, 40), the last of each
  // cut off, which makes 12 white corners.
  EXPECT_EQ(count_of(tiled, 0xFFFFFF), 12);
  for (int y : {0, 20, 40})
    for (int x : {0, 30, 60, 90}) EXPECT_EQ(at(tiled, x, y), 0xFFFFFFu) << x << "," << y;
  EXPECT_EQ(count_of(tiled, 0x0000FF), 100 * 50 - 12);

  bg.Texture_Tiled = false;
  Bitmap centred = background(bg, 100, 50);
  // (100 - 30) / 2 = 35 and (50 - 20) / 2 = 15 place the texture's white corner.
  EXPECT_EQ(box_of(centred, 0xFFFFFF), (TRect{35, 15, 36, 16}));
  EXPECT_EQ(count_of(centred, 0x0000FF) + 1, 30 * 20);
  // A texture larger than the area is cut evenly: the offset is negative.
  Bitmap small = background(bg, 10, 10);
  // The offset is (-10, -5), so the white corner falls outside and the whole area is blue.
  EXPECT_EQ(count_of(small, 0x0000FF), 100);

  // A background owned by an overlay slide loads no texture.
  TSlide overlay;
  overlay.Overlay = true;
  bg.Slide = &overlay;
  // The colour is still painted when DrawBackground is called directly. Leaving the pixels under
  // an overlay alone is ComposeSlide's part.
  EXPECT_EQ(count_of(background(bg, 100, 50), kRedPx), 5000);
}

TEST(DrawBackground, MissingTexturesAreSkippedUnreadableOnesRaise) {
  TBackground bg;
  bg.Color = kRed;
  bg.Use_Texture = true;
  bg.Texture = (scratch() / "no-such.bmp").string();
  // A texture file that does not exist is no error: the colour is drawn as if no texture had been
  // asked for.
  EXPECT_EQ(count_of(background(bg, 20, 20), kRedPx), 400);

  bg.Texture = write_file("not-a-bitmap.bmp", {'J', 'U', 'N', 'K', 0, 1, 2, 3});
  // The bitmap is set up by hand because the background helper expects success.
  Bitmap b = filled(20, 20, 0x00FF00);
  Canvas c(b);
  const Status drawn = DrawBackground(bg, c, 20, 20);
  ASSERT_FALSE(drawn) << "no error";
  EXPECT_EQ(drawn.error().text, "Bitmap image is not valid");
  // Green everywhere means that not even the background colour was painted, so a failed texture
  // leaves the target as it was.
  EXPECT_EQ(count_of(b, 0x00FF00), 400) << "nothing copied to the canvas";
}

// A texture of a few coded bytes may claim 16384 x 16384 pixels. Only the
// part the area shows is decoded, so drawing it needs the memory of the
// area, not of the claimed picture, and the pixels are those of the whole.
TEST(DrawBackground, HugeTexturesCostOnlyWhatTheAreaShows) {
  constexpr int kSide = 16384;
  TBackground bg;
  bg.Color = kRed;
  bg.Use_Texture = true;
  // Tiled: a white run at the top-left corner; the one tile covers the area.
  bg.Texture_Tiled = true;
  // Bitmap rows are stored from the bottom up, so the spot's row kSide - 1 is the top row of the
  // picture. The run is 3 pixels wide and 1 high.
  bg.Texture = write_file("huge-corner.bmp",
                          fixtures::Rle8Bmp(kSide, kSide, {0, 0xFFFFFF}, fixtures::Rle8Spot(0, kSide - 1, 3, 1)));
  const Bitmap tiled = background(bg, 160, 120);
  EXPECT_EQ(box_of(tiled, 0xFFFFFF), (TRect{0, 0, 3, 1}));
  // The rest is the texture's black, not the red background, which shows that the undrawn part of
  // the coded picture still counts as its first palette colour.
  EXPECT_EQ(count_of(tiled, 0), 160 * 120 - 3);
  // Centred: the texture is offset by (160 - 16384) / 2 = -8112 and
  // (120 - 16384) / 2 = -8132, so its pixel (8122, 8152) lands at (10, 20).
  bg.Texture_Tiled = false;
  // Row 8152 from the top is row 16384 - 1 - 8152 = 8231 in the file's order.
  bg.Texture = write_file("huge-middle.bmp", fixtures::Rle8Bmp(kSide, kSide, {0, 0xFFFFFF},
                                                               fixtures::Rle8Spot(8122, kSide - 1 - 8152, 4, 1)));
  const Bitmap centred = background(bg, 160, 120);
  EXPECT_EQ(box_of(centred, 0xFFFFFF), (TRect{10, 20, 14, 21}));
  EXPECT_EQ(count_of(centred, 0), 160 * 120 - 4);
  // ru_maxrss is the peak of the whole process and does not fall again, so memory used by tests
  // that ran earlier in the same process counts against this limit too.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  EXPECT_LT(usage.ru_maxrss, 512L * 1024L);  // kilobytes: the whole picture would be a gigabyte
}

// --- whole slides ------------------------------------------------------------

// A 4 x 2 bitmap file: left half red, right half blue, as 0x00RRGGBB.
std::string picture_4x2() {
  fixtures::BmpLayout bmp;
  bmp.width = 4;
  bmp.height = 2;
  bmp.pixel = [](int x, int) { return x < 2 ? 0xFF0000u : 0x0000FFu; };
  return write_file("pic4x2.bmp", fixtures::MakeBmp(bmp));
}

// The rectangle is the first PictureRect case: 234 x 117 at (156, 78). Each half of the picture
// becomes 117 pixels wide, and the exact counts leave no room for blended pixels at the seam.
TEST(ComposeSlide, StretchesThePictureIntoItsScaledRectangleOverTheBackground) {
  TSlide s;
  s.FileName = picture_4x2();
  s.Center = false;
  s.PictureLeft = 200, s.PictureTop = 100, s.PictureWidth = 300, s.PictureHeight = 150;
  s.Background->Color = RGB(0, 0x80, 0);
  Bitmap b(800, 600);
  ASSERT_TRUE(ComposeSlide(s, {1024, 768}, b));
  EXPECT_EQ(box_of(b, 0xFF0000), (TRect{156, 78, 156 + 117, 195}));
  EXPECT_EQ(box_of(b, 0x0000FF), (TRect{156 + 117, 78, 390, 195}));
  EXPECT_EQ(count_of(b, 0x008000), 800 * 600 - 234 * 117);
}

// A baseline gray JPEG of 16384 x 16384 pixels in about a megabyte: one
// Huffman code of one bit for "no change of DC" and one for "end of block",
// so every 8 x 8 block is two zero bits and the picture is mid-gray.
std::vector<uint8_t> huge_gray_jpeg() {
  constexpr int kSide = 16384;
  std::vector<uint8_t> j = {0xFF, 0xD8,                     // start of image
                            0xFF, 0xDB, 0x00, 0x43, 0x00};  // quantisation table 0
  // The divisors have no effect on the picture, since every coefficient is zero.
  j.insert(j.end(), 64, 1);
  const uint8_t frame[] = {0xFF,       0xC0,         0x00, 0x0B, 8,    kSide >> 8, kSide & 0xFF,
                           kSide >> 8, kSide & 0xFF, 1,    1,    0x11, 0};  // one component
  j.insert(j.end(), std::begin(frame), std::end(frame));
  for (const uint8_t table : {0x00, 0x10}) {  // DC 0, AC 0
    // The 1 is the number of one-bit codes, the zeros after it say there are no longer ones, and
    // the last byte is the symbol, 0. The same table thus serves for both DC and AC.
    const uint8_t huffman[] = {0xFF, 0xC4, 0x00, 0x14, table, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    j.insert(j.end(), std::begin(huffman), std::end(huffman));
  }
  const uint8_t scan[] = {0xFF, 0xDA, 0x00, 0x08, 1, 1, 0x00, 0, 63, 0};
  j.insert(j.end(), std::begin(scan), std::end(scan));
  // 16384 x 16384 / 64 is 4194304 blocks, and at two bits each they fill 1048576 zero bytes. No
  // 0xFF occurs among them, so no byte stuffing is needed.
  j.insert(j.end(), size_t{kSide} * kSide / 64 * 2 / 8, 0);
  j.insert(j.end(), {0xFF, 0xD9});
  return j;
}

// A picture rectangle of 16384 pixels a side on a small target: the JPEG
// decodes for the part that shows (at 1/8 here), not for its rectangle,
// which would take a gigabyte. So too for a mirrored rectangle, and for one
// entirely off the target, of which nothing shows.
TEST(ComposeSlide, PicturesDecodeForWhatShowsOfTheirRectangle) {
  const std::string jpeg = write_file("huge.jpg", huge_gray_jpeg());
  struct Case {
    int16_t left, top, width, height;
    uint32_t corner;  // the pixel at (0, 0)
  };
  // The design size equals the target, so these numbers are target pixels. The second rectangle
  // runs from -8000 to 8384 and covers the target from its middle. The third starts at 16384 with
  // height -16384, so it reaches up to 0 upside down. The fourth begins beyond 64 x 48, which
  // leaves the green background.
  const Case cases[] = {{0, 0, 16384, 16384, 0x808080},
                        {-8000, -8000, 16384, 16384, 0x808080},
                        {0, 16384, 16384, -16384, 0x808080},
                        {1000, 1000, 16384, 16384, 0x00FF00}};
  for (const Case& c : cases) {
    TSlide s;
    s.FileName = jpeg;
    s.Center = false;
    s.PictureLeft = c.left, s.PictureTop = c.top, s.PictureWidth = c.width, s.PictureHeight = c.height;
    s.Background->Color = RGB(0, 0xFF, 0);
    Bitmap b(64, 48);
    ASSERT_TRUE(ComposeSlide(s, {64, 48}, b));
    EXPECT_EQ(at(b, 0, 0), c.corner) << c.left;
    // The opposite corner is checked as well, so a picture that covers part of the target does not
    // pass.
    EXPECT_EQ(at(b, 63, 47), c.corner) << c.left;
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  EXPECT_LT(usage.ru_maxrss, 512L * 1024L);  // kilobytes: decoded whole it would be a gigabyte
}

TEST(ComposeSlide, RotatesThePictureIntoTheSameRectangle) {
  TSlide s;
  s.FileName = picture_4x2();
  s.Center = false;
  // The turned picture is 2 x 4, so each of its pixels becomes a 10 x 10 square. The rectangle's
  // width and height are not swapped by the rotation.
  s.PictureLeft = 0, s.PictureTop = 0, s.PictureWidth = 20, s.PictureHeight = 40;
  s.Rotation = TRotation::r90;
  Bitmap b(100, 100);
  ASSERT_TRUE(ComposeSlide(s, {100, 100}, b));
  // A quarter turn clockwise puts the left (red) half on top.
  EXPECT_EQ(box_of(b, 0xFF0000), (TRect{0, 0, 20, 20}));
  EXPECT_EQ(box_of(b, 0x0000FF), (TRect{0, 20, 20, 40}));
  s.Rotation = TRotation::r270;
  // The same bitmap is used again; the second composition must replace what the first one drew.
  ASSERT_TRUE(ComposeSlide(s, {100, 100}, b));
  EXPECT_EQ(box_of(b, 0x0000FF), (TRect{0, 0, 20, 20}));
}

TEST(RotatedCopy, TurnsIntoA24BitBitmapOrGivesNone) {
  TPicture holder;
  holder.SetGraphic(std::make_unique<TBitmapGraphic>(filled(4, 2, 0x112233)));
  TSlide s;
  // Null means there is no turned copy, either because the slide has no rotation or because the
  // holder is empty, so it is not a sign of failure.
  EXPECT_EQ(RotatedCopy(s, holder), nullptr);
  s.Rotation = TRotation::r90;
  auto r = RotatedCopy(s, holder);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->format(), platform::PixelFormat::pf24bit);
  // A quarter turn swaps the sides, 4 x 2 to 2 x 4, while a half turn keeps the width at 4.
  EXPECT_EQ(r->width(), 2);
  EXPECT_EQ(r->height(), 4);
  s.Rotation = TRotation::r180;
  r = RotatedCopy(s, holder);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->width(), 4);
  EXPECT_EQ(RotatedCopy(s, TPicture()), nullptr) << "an empty holder";
}

TEST(ComposeSlide, OverlaySlidesKeepThePixelsUnderThem) {
  TSlide s;
  s.Overlay = true;
  s.FileName = picture_4x2();
  s.Center = false;
  s.PictureLeft = 10, s.PictureTop = 10, s.PictureWidth = 4, s.PictureHeight = 2;
  // The texture exists and is readable, so its absence from the result is due to the overlay flag.
  s.Background->Use_Texture = true;
  s.Background->Texture = texture_30x20();
  Bitmap b = filled(50, 40, 0x445566);
  ASSERT_TRUE(ComposeSlide(s, {50, 40}, b));
  // Only the picture's 4 x 2 = 8 pixels change.
  EXPECT_EQ(count_of(b, 0x445566), 50 * 40 - 8);
  EXPECT_EQ(box_of(b, 0xFF0000), (TRect{10, 10, 12, 12}));
}

TEST(ComposeSlide, MissingPicturesAndZeroDesignSizesStillCompose) {
  TSlide s;
  s.FileName = (scratch() / "gone.jpg").string();
  s.Background->Color = kRed;
  s.Show_Caption = true;
  s.Caption->Lines = {"Still here"};
  s.Caption->Font.Name = "Arial";
  Bitmap b(200, 100);
  // A design size of zero must not be divided by; the factors become 1, as in PictureRect.
  ASSERT_TRUE(ComposeSlide(s, {0, 0}, b));
  EXPECT_GT(count_of(b, kRedPx), 0);
  EXPECT_GT(count_of(b, 0xFFFFFF), 0) << "the caption's white box";

  // Nothing to draw on is no error either.
  Bitmap none;
  ASSERT_TRUE(ComposeSlide(s, {800, 600}, none));
  EXPECT_TRUE(none.empty());

  // An unreadable texture stops the composition before anything is drawn.
  s.Background->Use_Texture = true;
  s.Background->Texture = write_file("bad-texture.bmp", {'B', 'M', 1, 2});
  // An unusual fill value makes any drawing before the failure visible.
  Bitmap keep = filled(200, 100, 0x010203);
  EXPECT_FALSE(ComposeSlide(s, {200, 100}, keep));
  EXPECT_EQ(count_of(keep, 0x010203), 200 * 100);
}

TEST(ComposeSlide, ScalesTheCaptionFontAndDrawsHeaderCaptionsWhateverShowCaptionSays) {
  TSlideShow show;
  show.DesignSize = {640, 480};
  TCaption& header = *show.StyleSheet->HeaderCaptions[0];
  header.Lines = {"Header"};
  header.Font.Name = "Arial";
  header.BackColor = RGB(0, 0, 0xFF);  // a blue box, centred at the top edge
  // The show owns the slide, and s is a borrowed pointer that is valid while the show keeps it.
  // The slide is built with the show's address, its link to the header captions in the show's
  // style sheet.
  TSlide* s = &show.AddSlide(std::make_unique<TSlide>(&show), 0);
  s->Caption->Lines = {"Scaled caption"};
  s->Caption->Font.Name = "Arial";
  s->Caption->Font.Height = -20;
  s->Caption->Top = 100, s->Caption->Left = 50;
  s->Caption->BackColor = RGB(0, 0xFF, 0);

  Bitmap b(1280, 960);
  ASSERT_TRUE(ComposeSlide(*s, show.DesignSize, b));
  EXPECT_EQ(count_of(b, 0x00FF00), 0) << "Show_Caption is off";
  // The header is laid out on its own with its font as it stands, to give the height that the
  // drawn box must have.
  const auto h = LayoutCaption(header, 1280, 960, show.DesignSize, s, 0, CaptionLines::SingleLine);
  ASSERT_TRUE(h);
  EXPECT_EQ(box_of(b, 0x0000FF).Top, 2);
  EXPECT_EQ(box_of(b, 0x0000FF).Bottom, 2 + h->height) << "header font not scaled";

  s->Show_Caption = true;
  ASSERT_TRUE(ComposeSlide(*s, show.DesignSize, b));
  // The doubled font height goes into a copy, so the expected layout is computed without altering
  // the slide. The target is twice the design size, so -20 becomes -40.
  TSlide scaled;
  scaled.CopyFrom(*s, false);
  scaled.Caption->Font.Height = -40;
  const auto l = LayoutCaption(*scaled.Caption, 1280, 960, show.DesignSize, s, 0, CaptionLines::Wrapped);
  ASSERT_TRUE(l);
  const TRect green = box_of(b, 0x00FF00);
  // Position scales by the same factor as the font: left 50 gives 100 and top 100 gives 200.
  EXPECT_EQ(green.Left, 100);
  EXPECT_EQ(green.Top, 200);
  EXPECT_EQ(green.Bottom, 200 + l->height);
}

TEST(ComposeSlide, MovieFramesAreDrawnAtTheirDesignSize) {
  const fs::path avi = scratch() / "clip.avi";
  // The clip is made by the ffmpeg program, which must be on the path. The quotes keep a folder
  // name with spaces in one argument.
  const std::string cmd =
      "ffmpeg -loglevel error -y -f lavfi -i color=c=red:s=32x24:d=0.2 -c:v rawvideo "
      "-pix_fmt bgr24 -f avi '" +
      avi.string() + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  TSlide s;
  s.FileName = avi.string();
  s.Center = true;
  // The 32 x 24 frame is stretched to this size and not scaled by the target's factor of 1.6, so
  // centring gives (1024 - 320) / 2 = 352 and (768 - 240) / 2 = 264.
  s.PictureWidth = 320, s.PictureHeight = 240;
  Bitmap b(1024, 768);
  ASSERT_TRUE(ComposeSlide(s, {640, 480}, b));
  // The frame is red, give or take the video's colour conversion; the
  // background is black.
  EXPECT_EQ(count_of(b, 0), 1024 * 768 - 320 * 240);
  // The colour is read from the frame's first pixel, because conversion may shift it slightly. The
  // box below then checks that this value reaches all four edges.
  const uint32_t frame = at(b, 352, 264);
  EXPECT_GT((frame >> 16) & 0xFF, 200u);
  EXPECT_EQ(box_of(b, frame), (TRect{352, 264, 672, 504}));
}

}  // namespace
}  // namespace diascope
