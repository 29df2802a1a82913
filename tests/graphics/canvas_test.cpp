/*
 * Checks the canvas drawing operations pixel by pixel on small bitmaps. A typical test wraps a
 * Canvas around a bitmap, sets Pen, Brush or the clip, draws, and compares the bitmap's text form
 * with the expected rows. Pen, brush, clip and pen position stay with the canvas between calls, so
 * the order of statements inside a test matters, and several tests draw over their own earlier
 * result. Where a picture would be too large to write out, a simple reference is computed beside
 * it: a pixel-by-pixel line walk, an untouched copy of the source, or the same shape drawn
 * elsewhere.
 */
#include "platform/graphics/canvas.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "art.h"
#include "common/random.h"
#include "platform/graphics/system_colors.h"

namespace diascope::platform {
namespace {

using testing::Art;
using testing::FromArt;
using testing::White;
using Rows = std::vector<std::string>;

constexpr TColor kRed = 0x0000FF;
constexpr TColor kGreen = 0x00FF00;

// The box from 1 to 6 and 1 to 5 covers columns 1 to 5 and rows 1 to 4. The frame takes the outer
// pixels of that area and the brush fills what is left, 3 x 2 pixels.
TEST(CanvasRectangle, FrameIsTheOutermostRingAndRightBottomAreExclusive) {
  Bitmap bm = White(8, 6);
  Canvas c(bm);
  c.Brush.Color = kRed;
  c.Rectangle(1, 1, 6, 5);
  EXPECT_EQ(Art(bm), (Rows{
                         "........",
                         ".#####..",
                         ".#rrr#..",
                         ".#rrr#..",
                         ".#####..",
                         "........",
                     }));
}

// Without a pen the last column and row of the box are not handed to the brush: the same box as
// above now fills columns 1 to 4 and rows 1 to 3.
TEST(CanvasRectangle, ClearPenFillsOnePixelNarrowerAndLower) {
  Bitmap bm = White(8, 6);
  Canvas c(bm);
  c.Pen.Style = TPenStyle::psClear;
  c.Brush.Color = kRed;
  c.Rectangle(Rect(1, 1, 6, 5));
  EXPECT_EQ(Art(bm), (Rows{
                         "........",
                         ".rrrr...",
                         ".rrrr...",
                         ".rrrr...",
                         "........",
                         "........",
                     }));
}

// The ring runs along columns 2 and 7 and rows 2 and 6, and a pen of 3 adds one pixel on either
// side. Columns 1 to 3 and 6 to 8 are covered, which leaves columns 4 and 5 of row 4 open.
TEST(CanvasRectangle, WidePenIsCentredOnTheRingAndClearBrushKeepsTheInside) {
  Bitmap bm = White(10, 9);
  Canvas c(bm);
  c.Pen.Width = 3;
  c.Brush.Style = TBrushStyle::bsClear;
  c.Rectangle(2, 2, 8, 7);
  EXPECT_EQ(Art(bm), (Rows{
                         "..........",
                         ".########.",
                         ".########.",
                         ".########.",
                         ".###..###.",
                         ".########.",
                         ".########.",
                         ".########.",
                         "..........",
                     }));
}

TEST(CanvasRectangle, SolidBrushInsidePenOfTheBackgroundColourLeavesAOnePixelFrame) {
  // How a slide background with a solid black pattern over red looks.
  Bitmap bm(6, 5);
  bm.fill(kRed);
  Canvas c(bm);
  c.Pen.Color = kRed;
  c.Brush.Color = clBlack;
  c.Rectangle(0, 0, 6, 5);
  EXPECT_EQ(Art(bm), (Rows{"rrrrrr", "r####r", "r####r", "r####r", "rrrrrr"}));
}

TEST(CanvasRectangle, EmptyOrReversedBoxes) {
  Bitmap bm = White(4, 4);
  Canvas c(bm);
  c.Rectangle(2, 2, 2, 4);  // no width: nothing
  EXPECT_EQ(Art(bm), (Rows{"....", "....", "....", "...."}));
  c.Brush.Color = kRed;
  // The corners are put in order first, so this is the box 0, 0, 4, 3 with the usual frame and
  // filling.
  c.Rectangle(4, 3, 0, 0);  // corners given the other way round
  EXPECT_EQ(Art(bm), (Rows{"####", "#rr#", "####", "...."}));
}

// One brush style with its 8 x 8 tile; '#' marks the pixels that take the brush colour.
struct HatchCase {
  TBrushStyle style;
  Rows pattern;
};

class CanvasHatch : public ::testing::TestWithParam<HatchCase> {};

TEST_P(CanvasHatch, ClassicPatternTiledFromTheOriginOverATransparentBackground) {
  const HatchCase& hc = GetParam();
  Bitmap bm(19, 13);
  bm.fill(kRed);
  Canvas c(bm);
  c.Brush.Color = clBlack;
  c.Brush.Style = hc.style;
  // The rectangle starts at (1, 2), off the tile grid, so a pattern anchored at the rectangle
  // instead of the bitmap's origin would show up shifted.
  c.FillRect(Rect(1, 2, 19, 13));
  for (int y = 0; y < bm.height(); ++y) {
    for (int x = 0; x < bm.width(); ++x) {
      const bool inside = x >= 1 && y >= 2;
      const bool set = hc.pattern[static_cast<size_t>(y % 8)][static_cast<size_t>(x % 8)] == '#';
      // Pixels the pattern leaves out must still be red: a hatch paints its lines and no
      // background.
      EXPECT_EQ(bm.pixel(x, y), inside && set ? clBlack : kRed) << "x=" << x << " y=" << y;
    }
  }
}

// The two crossed styles are the unions of the pairs before them: bsCross has row 6 and column 4,
// bsDiagCross both diagonals.
INSTANTIATE_TEST_SUITE_P(
    Styles, CanvasHatch,
    ::testing::Values(
        HatchCase{TBrushStyle::bsHorizontal,
                  {"........", "........", "........", "........", "........", "........", "########", "........"}},
        HatchCase{TBrushStyle::bsVertical,
                  {"....#...", "....#...", "....#...", "....#...", "....#...", "....#...", "....#...", "....#..."}},
        HatchCase{TBrushStyle::bsFDiagonal,
                  {"#.......", ".#......", "..#.....", "...#....", "....#...", ".....#..", "......#.", ".......#"}},
        HatchCase{TBrushStyle::bsBDiagonal,
                  {".......#", "......#.", ".....#..", "....#...", "...#....", "..#.....", ".#......", "#......."}},
        HatchCase{TBrushStyle::bsCross,
                  {"....#...", "....#...", "....#...", "....#...", "....#...", "....#...", "########", "....#..."}},
        HatchCase{TBrushStyle::bsDiagCross,
                  {"#......#", ".#....#.", "..#..#..", "...##...", "...##...", "..#..#..", ".#....#.", "#......#"}}));

TEST(CanvasBrush, ClearBrushFillsNothingAndSolidFillsAll) {
  Bitmap bm = White(3, 2);
  Canvas c(bm);
  c.Brush.Style = TBrushStyle::bsClear;
  c.Brush.Color = kRed;
  c.FillRect(bm.bounds());
  EXPECT_EQ(Art(bm), (Rows{"...", "..."}));
  c.Brush.Style = TBrushStyle::bsSolid;
  c.FillRect(Rect(1, 0, 9, 9));  // cut at the bitmap's edges
  EXPECT_EQ(Art(bm), (Rows{".rr", ".rr"}));
}

// The frame is one pixel wide, lies inside the rectangle and leaves the interior alone. The pen,
// still black here, has no part in it.
TEST(CanvasBrush, FrameRectUsesTheBrushColour) {
  Bitmap bm = White(5, 4);
  Canvas c(bm);
  c.Brush.Color = kRed;
  c.FrameRect(Rect(0, 0, 4, 3));
  EXPECT_EQ(Art(bm), (Rows{"rrrr.", "r..r.", "rrrr.", "....."}));
}

TEST(CanvasInvert, InvertRectAndTheDottedFocusFrameUndoThemselves) {
  for (const PixelFormat f : {PixelFormat::pf1bit, PixelFormat::pf8bit, PixelFormat::pf24bit, PixelFormat::pf32bit}) {
    Bitmap bm = White(6, 5, f);
    Canvas c(bm);
    // The dots are the frame pixels whose x + y is even: (0, 0) and (5, 1) are inverted, (5, 0) is
    // not. Drawing inverts pixels, so a second call at the same place restores them.
    c.DrawFocusRect(Rect(0, 0, 6, 5));
    EXPECT_EQ(Art(bm), (Rows{"#.#.#.", ".....#", "#.....", ".....#", "#.#.#."})) << bits_per_pixel(f);
    // The rectangle reaches below the bitmap and is cut there. It also crosses the dots of the
    // bottom row, so (2, 4) turns white again.
    c.InvertRect(Rect(1, 1, 3, 9));
    EXPECT_EQ(Art(bm), (Rows{"#.#.#.", ".##..#", "###...", ".##..#", "##..#."})) << bits_per_pixel(f);
    c.InvertRect(Rect(1, 1, 3, 9));
    c.DrawFocusRect(Rect(0, 0, 6, 5));
    EXPECT_EQ(Art(bm), Art(White(6, 5, f)));
  }
  Bitmap colour(1, 1);
  colour.set_pixel(0, 0, RGB(10, 200, 30));
  Canvas c(colour);
  c.InvertRect(colour.bounds());
  // Each channel becomes 255 minus itself, and the unused fourth byte of the pixel must stay zero,
  // so the inversion cannot simply flip all 32 bits.
  EXPECT_EQ(colour.pixel(0, 0), RGB(245, 55, 225));
  EXPECT_EQ(colour.row32(0)[0] >> 24, 0u);
}

// A line from a to b, and the picture it leaves on a white bitmap of the expected picture's size.
struct LineCase {
  TPoint a, b;
  Rows expected;
};

class CanvasLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(CanvasLine, PaintsTheWayButNotTheLastPoint) {
  const LineCase& lc = GetParam();
  Bitmap bm = White(static_cast<int>(lc.expected[0].size()), static_cast<int>(lc.expected.size()));
  Canvas c(bm);
  c.MoveTo(lc.a.X, lc.a.Y);
  c.LineTo(lc.b.X, lc.b.Y);
  EXPECT_EQ(Art(bm), lc.expected);
  // The pen position ends on the target even though that pixel is not painted, so a following
  // LineTo starts by painting it.
  EXPECT_EQ(c.PenPos, lc.b);
}

// The first two cases are the same line in both directions. They leave out opposite ends, and a
// line of no length paints nothing.
INSTANTIATE_TEST_SUITE_P(Cases, CanvasLine,
                         ::testing::Values(LineCase{{0, 0}, {5, 2}, {"##....", "..##..", "....#."}},
                                           LineCase{{5, 2}, {0, 0}, {".#....", "..##..", "....##"}},
                                           LineCase{{1, 1}, {5, 1}, {"......", ".####.", "......"}},
                                           LineCase{{1, 0}, {1, 3}, {".#", ".#", ".#", ".."}},
                                           LineCase{{0, 0}, {3, 3}, {"#...", ".#..", "..#.", "...."}},
                                           LineCase{{3, 0}, {0, 3}, {"...#", "..#.", ".#..", "...."}},
                                           LineCase{{2, 1}, {2, 1}, {"....", "....", "...."}},
                                           // Off the bitmap at both ends: only the part inside shows.
                                           LineCase{{-3, 1}, {9, 1}, {"....", "####", "...."}}));

TEST(CanvasLine, PixelsAreThoseOfTheIncrementalWalkEvenWhenCutByTheClip) {
  // The incremental walk: one step along the longer axis, the error term
  // deciding the other; lines start and end inside, outside and across.
  set_rand_seed(99);
  for (int n = 0; n < 400; ++n) {
    const TPoint a{random(40) - 8, random(40) - 8}, b{random(40) - 8, random(40) - 8};
    Bitmap expected = White(24, 24);
    int x = a.X, y = a.Y;
    const int dx = std::abs(b.X - a.X), dy = std::abs(b.Y - a.Y), sx = a.X < b.X ? 1 : -1, sy = a.Y < b.Y ? 1 : -1;
    // The loop takes as many steps as the longer axis has, so the end point is left out. From (0,
    // 0) to (5, 2) err starts at 3 and the walk paints (0, 0), (1, 0), (2, 1), (3, 1) and (4, 2).
    for (int i = 0, err = dx - dy; i < std::max(dx, dy); ++i) {
      expected.set_pixel(x, y, clBlack);
      // Both tests use the value from before the step. When both hold, x and y move together,
      // which is a diagonal step.
      const int e2 = 2 * err;
      if (e2 > -dy) err -= dy, x += sx;
      if (e2 < dx) err += dx, y += sy;
    }
    Bitmap bm = White(24, 24);
    Canvas c(bm);
    c.MoveTo(a.X, a.Y);
    c.LineTo(b.X, b.Y);
    ASSERT_EQ(Art(bm), Art(expected)) << a.X << "," << a.Y << " to " << b.X << "," << b.Y;
  }
}

TEST(CanvasLine, PolylineJoinsWithoutGapsAndClearPenDrawsNothing) {
  Bitmap bm = White(4, 4);
  Canvas c(bm);
  // Each segment leaves out its end, but the next one starts there, so the corners are filled.
  // Only the last point, (0, 3), stays white.
  const TPoint pts[] = {{0, 0}, {3, 0}, {3, 3}, {0, 3}};
  c.Polyline(pts);
  EXPECT_EQ(Art(bm), (Rows{"####", "...#", "...#", ".###"}));
  Bitmap other = White(4, 4);
  Canvas d(other);
  d.Pen.Style = TPenStyle::psClear;
  d.Polyline(pts);
  EXPECT_EQ(Art(other), (Rows{"....", "....", "....", "...."}));
}

// The steps are at x = 1, 2 and 3, and a pen of 3 reaches one pixel around each. Together the
// squares cover columns 0 to 4 and rows 1 to 3.
TEST(CanvasLine, WidePenPaintsASquareAtEveryStep) {
  Bitmap bm = White(6, 5);
  Canvas c(bm);
  c.Pen.Width = 3;
  c.MoveTo(1, 2);
  c.LineTo(4, 2);
  EXPECT_EQ(Art(bm), (Rows{"......", "#####.", "#####.", "#####.", "......"}));
}

// Wide pens fill each row once with the union of the squares that cross it;
// that must be exactly the squares of the walk, one at every step, inside
// and outside the clip, for every direction and width.
TEST(CanvasLine, WidePenIsTheUnionOfASquareAtEveryStepOfTheWalk) {
  // The expected picture stamps the pen's square at each point of the incremental walk, and the
  // canvas under test draws the same line in one call.
  set_rand_seed(7);
  for (int n = 0; n < 600; ++n) {
    const TPoint a{random(60) - 18, random(60) - 18}, b{random(60) - 18, random(60) - 18};
    const int width = 2 + random(8);
    // Every third line is drawn with a clip. Both canvases get the same one, so the stamps are cut
    // just as the line is.
    const bool clipped = n % 3 == 0;
    const TRect clip = Rect(3, 5, 19, 17);
    Bitmap expected = White(24, 24);
    {
      Canvas e(expected);
      if (clipped) e.SetClipRect(clip);
      e.Pen.Width = width;
      int x = a.X, y = a.Y;
      const int dx = std::abs(b.X - a.X), dy = std::abs(b.Y - a.Y), sx = a.X < b.X ? 1 : -1, sy = a.Y < b.Y ? 1 : -1;
      for (int i = 0, err = dx - dy; i < std::max(dx, dy); ++i) {
        const TPoint dot[] = {{x, y}};
        e.Polygon(dot);  // one point: the pen's square
        const int e2 = 2 * err;
        if (e2 > -dy) err -= dy, x += sx;
        if (e2 < dx) err += dx, y += sy;
      }
    }
    Bitmap bm = White(24, 24);
    Canvas c(bm);
    if (clipped) c.SetClipRect(clip);
    c.Pen.Width = width;
    c.MoveTo(a.X, a.Y);
    c.LineTo(b.X, b.Y);
    ASSERT_EQ(Art(bm), Art(expected)) << a.X << "," << a.Y << " to " << b.X << "," << b.Y << " width " << width;
  }
}

// A line far longer than the bitmap with a pen far wider than it covers
// the bitmap where it passes; its cost is the bitmap's rows, not its
// length times its width.
TEST(CanvasLine, LongLinesOfHugePensCoverTheBitmap) {
  Bitmap bm = White(8, 6);
  Canvas c(bm);
  c.Pen.Width = 1 << 20;
  // Each line has 2^28 steps, so 200 of them would take far too long if the canvas visited every
  // step. The line passes through the origin, and the pen reaches about half a million pixels to
  // each side of it.
  for (int i = 0; i < 200; ++i) {
    c.MoveTo(-(1 << 27), -(1 << 26));
    c.LineTo(1 << 27, 1 << 26);
  }
  EXPECT_EQ(Art(bm), Rows(6, "########"));
}

// As with rectangles, right and bottom are exclusive: the shape fits columns 1 to 5 and rows 1 to
// 5, touches all four sides, and its ring belongs to the pen.
TEST(CanvasEllipse, InscribedInItsBoxWithPenRingAndBrushInside) {
  Bitmap bm = White(7, 7);
  Canvas c(bm);
  c.Brush.Color = kRed;
  c.Ellipse(1, 1, 6, 6);
  EXPECT_EQ(Art(bm), (Rows{
                         ".......",
                         "..###..",
                         ".#rrr#.",
                         ".#rrr#.",
                         ".#rrr#.",
                         "..###..",
                         ".......",
                     }));
}

TEST(CanvasEllipse, DiscsAreSymmetricAndTouchEverySideOfTheBox) {
  // The boxes mix odd and even sizes, a single pixel and a one-pixel column, where rounding of the
  // centre or the radius is most likely to lose a side.
  for (const TRect box : {Rect(0, 0, 1, 1), Rect(0, 0, 2, 2), Rect(0, 0, 9, 9), Rect(0, 0, 10, 6), Rect(0, 0, 23, 14),
                          Rect(0, 0, 1, 7)}) {
    Bitmap bm = White(box.Right, box.Bottom);
    Canvas c(bm);
    // Pen and brush are both black, so '#' marks the whole disc without telling the ring from the
    // inside.
    c.Brush.Color = clBlack;
    c.Ellipse(box);
    const Rows art = Art(bm);
    bool top = false, bottom = false, left = false, right = false;
    for (int y = 0; y < box.Bottom; ++y) {
      for (int x = 0; x < box.Right; ++x) {
        const char p = art[static_cast<size_t>(y)][static_cast<size_t>(x)];
        // The partner is the pixel turned by 180 degrees about the centre of the box.
        EXPECT_EQ(p, art[static_cast<size_t>(box.Bottom - 1 - y)][static_cast<size_t>(box.Right - 1 - x)]);
        if (p == '#') {
          top |= y == 0;
          bottom |= y == box.Bottom - 1;
          left |= x == 0;
          right |= x == box.Right - 1;
        }
      }
    }
    EXPECT_TRUE(top && bottom && left && right) << box.Right << "x" << box.Bottom;
    // The centre row is full.
    EXPECT_EQ(art[static_cast<size_t>(box.Bottom / 2)], std::string(static_cast<size_t>(box.Right), '#'));
  }
}

TEST(CanvasEllipse, ClearPenFillsTheBoxOnePixelSmaller) {
  Bitmap clear = White(8, 8);
  Canvas c(clear);
  c.Pen.Style = TPenStyle::psClear;
  c.Brush.Color = clBlack;
  c.Ellipse(1, 1, 8, 7);
  Bitmap framed = White(8, 8);
  Canvas f(framed);
  f.Brush.Color = clBlack;
  // The box is one smaller at the right and bottom than the one above. With pen and brush in the
  // same colour, this framed ellipse is the shape that the clear pen should have filled.
  f.Ellipse(1, 1, 7, 6);
  EXPECT_EQ(Art(clear), Art(framed));
}

TEST(CanvasEllipse, ClippedDiscAtTheCornerMatchesTheWholeDisc) {
  // A disc around the top-left corner, as an iris from a corner paints it.
  Bitmap whole = White(21, 21);
  Canvas cw(whole);
  cw.Brush.Color = clBlack;
  cw.Ellipse(0, 0, 21, 21);
  Bitmap corner = White(11, 11);
  Canvas cc(corner);
  cc.Brush.Color = clBlack;
  // The box has the same 21 x 21 size, moved by -10 both ways, so pixel (0, 0) here is the centre
  // pixel (10, 10) of the whole disc. Cutting at the bitmap's edge must not change the shape.
  cc.Ellipse(-10, -10, 11, 11);
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 11; ++x) EXPECT_EQ(corner.pixel(x, y), whole.pixel(x + 10, y + 10));
}

TEST(CanvasPolygon, FillsPixelsWhoseCentreIsInside) {
  Bitmap bm = White(8, 6);
  Canvas c(bm);
  c.Pen.Style = TPenStyle::psClear;
  c.Brush.Color = clBlack;
  // The centre of pixel (x, y) is at x + 0.5, y + 0.5, and the slanted side is where the two add
  // up to 6. Row 0 therefore fills x = 0 to 4; the centre of x = 5 lies on the side itself and is
  // left out.
  const TPoint tri[] = {{0, 0}, {6, 0}, {0, 6}};
  c.Polygon(tri);
  EXPECT_EQ(Art(bm), (Rows{"#####...", "####....", "###.....", "##......", "#.......", "........"}));
}

// Corners are points between pixels here, so columns 1 to 4 and rows 1 to 3 are filled. Unlike
// Rectangle with a clear pen, the polygon loses no further column or row.
TEST(CanvasPolygon, SquareWithoutPenCoversExactlyItsRectangle) {
  Bitmap bm = White(6, 6);
  Canvas c(bm);
  c.Pen.Style = TPenStyle::psClear;
  c.Brush.Color = kRed;
  const TPoint sq[] = {{1, 1}, {5, 1}, {5, 4}, {1, 4}};
  c.Polygon(sq);
  EXPECT_EQ(Art(bm), (Rows{"......", ".rrrr.", ".rrrr.", ".rrrr.", "......", "......"}));
}

// The outline is closed back to the first point and passes through the pixels at the corners, so
// column 4 and row 4 are painted, which a Rectangle to 4, 4 would leave out.
TEST(CanvasPolygon, OutlineWithThePenIncludesEveryVertex) {
  Bitmap bm = White(6, 6);
  Canvas c(bm);
  c.Brush.Color = kRed;
  const TPoint sq[] = {{1, 1}, {4, 1}, {4, 4}, {1, 4}};
  c.Polygon(sq);
  EXPECT_EQ(Art(bm), (Rows{"......", ".####.", ".#rr#.", ".#rr#.", ".####.", "......"}));
}

TEST(CanvasPolygon, AlternateRuleLeavesTwiceCrossedAreasOpen) {
  Bitmap star = White(21, 21);
  Canvas c(star);
  c.Pen.Style = TPenStyle::psClear;
  c.Brush.Color = clBlack;
  // The points are joined in star order, so the sides cross and enclose the middle twice, while
  // each tip is enclosed once.
  const TPoint pts[] = {{10, 0}, {16, 20}, {0, 7}, {20, 7}, {4, 20}};
  c.Polygon(pts);
  EXPECT_EQ(star.pixel(10, 3), clBlack);   // top point
  EXPECT_EQ(star.pixel(3, 8), clBlack);    // left point
  EXPECT_EQ(star.pixel(10, 11), clWhite);  // the pentagon in the middle
  // A square walked round twice is crossed twice everywhere: left open.
  Bitmap twice = White(6, 6);
  Canvas t(twice);
  t.Pen.Style = TPenStyle::psClear;
  t.Brush.Color = clBlack;
  const TPoint loop[] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}, {4, 0}, {4, 4}, {0, 4}};
  t.Polygon(loop);
  EXPECT_EQ(Art(twice), Art(White(6, 6)));
}

TEST(CanvasPolygon, WedgeFromAPointOutsideTheBitmap) {
  // A wedge whose pivot lies one pixel above the picture, as radial sweeps
  // paint them: only the part inside is painted, nothing outside is touched.
  Bitmap bm = White(5, 4);
  Canvas c(bm);
  c.Brush.Color = clBlack;
  const TPoint wedge[] = {{2, -1}, {5, -1}, {5, 4}};
  c.Polygon(wedge);
  // Column 5 is already outside the bitmap, so the right side of the wedge is not seen. What shows
  // is the slanted side drawn by the pen and the filling to its right.
  EXPECT_EQ(Art(bm), (Rows{"...##", "...##", "....#", "....#"}));
}

TEST(CanvasFar, ShapesWithFarCoordinatesDrawTheirVisiblePartAtOnce) {
  // Close to the limit of a 32-bit integer. A shape from -kBig to kBig is 4000000000 wide, which
  // no longer fits, so the canvas needs wider arithmetic for sizes and distances.
  constexpr int32_t kBig = 2000000000;
  Bitmap bm = White(5, 4);
  Canvas c(bm);
  c.MoveTo(-kBig, 1);
  c.LineTo(kBig, 1);
  EXPECT_EQ(Art(bm), (Rows{".....", "#####", ".....", "....."}));
  c.MoveTo(-kBig + 3, -kBig);  // the diagonal through (3, 0)
  c.LineTo(kBig + 3, kBig);
  // The diagonal also passes through (4, 1), which the horizontal line had already painted. From
  // here on each shape is drawn over the last one in another colour, so the calls depend on their
  // order.
  EXPECT_EQ(Art(bm), (Rows{"...#.", "#####", ".....", "....."}));

  // A frame far outside with a wide pen: only the inside shows.
  c.Pen.Width = 32767;
  c.Brush.Color = kRed;
  // The pen reaches about 16000 pixels inwards from a frame two thousand million pixels away, so
  // the bitmap sees nothing but the brush.
  c.Rectangle(-kBig, -kBig, kBig, kBig);
  EXPECT_EQ(Art(bm), (Rows{"rrrrr", "rrrrr", "rrrrr", "rrrrr"}));
  c.Brush.Color = kGreen;
  c.Ellipse(-kBig, -kBig, kBig, kBig);
  EXPECT_EQ(Art(bm), (Rows{"ggggg", "ggggg", "ggggg", "ggggg"}));
  c.Pen.Width = 1;
  c.Brush.Color = clBlack;
  const TPoint far_square[] = {{-kBig, -kBig}, {kBig, -kBig}, {kBig, kBig}, {-kBig, kBig}};
  c.Polygon(far_square);
  EXPECT_EQ(Art(bm), (Rows{"#####", "#####", "#####", "#####"}));
  // The bitmap lies in the middle of the target: the source's pixel (1, 1).
  c.StretchDraw(Rect(-kBig, -kBig, kBig, kBig), FromArt({"..", ".r"}));
  EXPECT_EQ(Art(bm), (Rows{"rrrrr", "rrrrr", "rrrrr", "rrrrr"}));
  // Of this frame only the top side, row 2, crosses the bitmap; the other three are far outside.
  c.FrameRect(Rect(-kBig, 2, kBig, kBig));
  EXPECT_EQ(Art(bm), (Rows{"rrrrr", "rrrrr", "#####", "rrrrr"}));
}

TEST(CanvasFloodFill, SurfaceFillTakesTheConnectedAreaOfTheColour) {
  const Rows start{
      ".......", ".#####.", ".#...#.", ".#...#.", ".#...#.", ".#####.", ".......",
  };
  Bitmap inner = FromArt(start);
  Canvas ci(inner);
  ci.Brush.Color = kRed;
  // With fsSurface the colour is the one to be replaced: the fill spreads over connected white
  // pixels and stops at the black ring.
  ci.FloodFill(3, 3, clWhite, TFillStyle::fsSurface);
  EXPECT_EQ(Art(inner), (Rows{".......", ".#####.", ".#rrr#.", ".#rrr#.", ".#rrr#.", ".#####.", "......."}));

  Bitmap outer = FromArt(start);
  Canvas co(outer);
  co.Brush.Color = kRed;
  co.FloodFill(0, 0, clWhite, TFillStyle::fsSurface);
  EXPECT_EQ(Art(outer), (Rows{"rrrrrrr", "r#####r", "r#...#r", "r#...#r", "r#...#r", "r#####r", "rrrrrrr"}));

  Bitmap border = FromArt(start);
  Canvas cb(border);
  cb.Brush.Color = kGreen;
  // With fsBorder the colour is the one to stop at: the fill spreads over whatever is not black.
  cb.FloodFill(2, 2, clBlack, TFillStyle::fsBorder);
  EXPECT_EQ(Art(border), (Rows{".......", ".#####.", ".#ggg#.", ".#ggg#.", ".#ggg#.", ".#####.", "......."}));
}

TEST(CanvasFloodFill, ConnectsThroughSidesOnlyAndNeedsAMatchingStart) {
  // The black pixels form a diagonal, so the two white corners touch only across corners. A fill
  // that spread diagonally would leak from one to the other.
  Bitmap bm = FromArt({"..#", ".#.", "#.."});
  Canvas c(bm);
  c.Brush.Color = kRed;
  c.FloodFill(0, 0, clWhite, TFillStyle::fsSurface);
  EXPECT_EQ(Art(bm), (Rows{"rr#", "r#.", "#.."}));
  c.FloodFill(1, 1, clWhite, TFillStyle::fsSurface);  // start pixel is black
  EXPECT_EQ(Art(bm), (Rows{"rr#", "r#.", "#.."}));
  c.FloodFill(2, 2, clWhite, TFillStyle::fsSurface);  // brush colour of its own area
  EXPECT_EQ(Art(bm), (Rows{"rr#", "r#r", "#rr"}));
}

// In both fills painted or passed-over pixels can still have the colour being replaced: white on
// white, or the gaps of the hatch. A fill that recognised visited pixels by their changed colour
// alone would not end.
TEST(CanvasFloodFill, FillWithTheAreasOwnColourOrAHatchEnds) {
  Bitmap bm = White(16, 16);
  Canvas c(bm);
  c.Brush.Color = clWhite;
  c.FloodFill(5, 5, clWhite, TFillStyle::fsSurface);
  EXPECT_EQ(Art(bm), Art(White(16, 16)));
  c.Brush.Color = clBlack;
  c.Brush.Style = TBrushStyle::bsCross;
  c.FloodFill(5, 5, clWhite, TFillStyle::fsSurface);
  // The whole bitmap is one white area, so the hatched fill must equal a FillRect with the same
  // brush, including the gaps.
  Bitmap expected = White(16, 16);
  Canvas e(expected);
  e.Brush = c.Brush;
  e.FillRect(expected.bounds());
  EXPECT_EQ(Art(bm), Art(expected));
}

TEST(CanvasFloodFill, KeepsToTheClip) {
  Bitmap bm = White(6, 3);
  Canvas c(bm);
  c.SetClipRect(Rect(1, 0, 4, 3));
  c.Brush.Color = kRed;
  // The start pixel is white and would match, but it lies outside the clip. The second fill starts
  // inside and stops at the clip's edges, though the white goes on beyond them.
  c.FloodFill(0, 1, clWhite, TFillStyle::fsSurface);  // start outside: nothing
  EXPECT_EQ(Art(bm), Art(White(6, 3)));
  c.FloodFill(2, 1, clWhite, TFillStyle::fsSurface);
  EXPECT_EQ(Art(bm), (Rows{".rrr..", ".rrr..", ".rrr.."}));
}

TEST(CanvasClip, ClipRectangleAndExclusionRectangleLimitEveryOperation) {
  // The clip leaves columns and rows 1 to 6, and the exclusion cuts the 2 x 2 hole in the middle.
  const Rows expected{
      "........", ".######.", ".######.", ".##..##.", ".##..##.", ".######.", ".######.", "........",
  };
  Bitmap black(8, 8);  // all black
  for (int op = 0; op < 4; ++op) {
    Bitmap bm = White(8, 8);
    Canvas c(bm);
    c.SetClipRect(Rect(1, 1, 7, 7));
    c.ExcludeClipRect(Rect(3, 3, 5, 5));
    c.Brush.Color = clBlack;
    c.Pen.Color = clBlack;
    // Each operation would cover the whole bitmap if it were not limited: a brush fill, a plain
    // copy, a stretched copy of a black picture, and a rectangle by brush and by wide pen.
    switch (op) {
      case 0: c.FillRect(Rect(-5, -5, 20, 20)); break;
      case 1: c.Draw(0, 0, black); break;
      case 2: c.StretchDraw(Rect(0, 0, 8, 8), Bitmap(2, 2)); break;
      case 3: c.Rectangle(-1, -1, 9, 9), c.Pen.Width = 20, c.Rectangle(0, 0, 8, 8); break;
    }
    EXPECT_EQ(Art(bm), expected) << "operation " << op;
    // Drawing must leave the clip and the exclusion as they were set.
    EXPECT_EQ(c.ClipRect(), Rect(1, 1, 7, 7));
    EXPECT_EQ(c.Exclusion(), Rect(3, 3, 5, 5));
  }
}

TEST(CanvasClip, ResetAndReplace) {
  Bitmap bm = White(4, 2);
  Canvas c(bm);
  EXPECT_EQ(c.ClipRect(), Rect(0, 0, 4, 2));
  // The rectangle is cut to the bitmap before it is kept, so ClipRect gives back 0, 1, 4, 2 and
  // not what was passed in.
  c.SetClipRect(Rect(-3, 1, 100, 100));
  EXPECT_EQ(c.ClipRect(), Rect(0, 1, 4, 2));
  c.ExcludeClipRect(Rect(0, 0, 1, 2));
  c.ExcludeClipRect(Rect(3, 0, 4, 2));  // replaces the first
  c.Brush.Color = kRed;
  c.FillRect(bm.bounds());
  // Only row 1 is inside the clip. Column 0 is painted because the second exclusion took the place
  // of the first, and column 3 is kept free.
  EXPECT_EQ(Art(bm), (Rows{"....", "rrr."}));
  c.ResetClip();
  EXPECT_EQ(c.Exclusion(), TRect{});
  c.FillRect(bm.bounds());
  EXPECT_EQ(Art(bm), (Rows{"rrrr", "rrrr"}));
}

TEST(CanvasPixels, SetAndGetThroughTheClipWithSystemColours) {
  Bitmap bm = White(3, 1);
  Canvas c(bm);
  c.SetPixel(0, 0, clBtnFace);
  // A system colour is resolved when it is painted, so reading gives the plain RGB value and not
  // the system constant.
  EXPECT_EQ(c.GetPixel(0, 0), RGB(212, 208, 200));
  c.SetClipRect(Rect(2, 0, 3, 1));
  c.SetPixel(1, 0, clBlack);  // outside the clip
  // The clip limits writing only: this pixel was not painted but can still be read. Outside the
  // bitmap the result is black.
  EXPECT_EQ(c.GetPixel(1, 0), clWhite);
  EXPECT_EQ(c.GetPixel(-1, 0), clBlack);
}

TEST(CanvasDraw, PlacesTheBitmapCutAtEveryEdge) {
  const Bitmap src = FromArt({"rg", "b#"});
  // Each entry gives the position of the source's top-left corner. At (-1, -1) only the source
  // pixel (1, 1) is left, and it lands on (0, 0).
  for (const auto& [x, y, expected] : std::vector<std::tuple<int, int, Rows>>{
           {0, 0, {"rg.", "b#.", "..."}},
           {-1, -1, {"#..", "...", "..."}},
           {2, 2, {"...", "...", "..r"}},
           {1, -1, {".b#", "...", "..."}},
           {3, 0, {"...", "...", "..."}},
       }) {
    Bitmap bm = White(3, 3);
    Canvas c(bm);
    c.Draw(x, y, src);
    EXPECT_EQ(Art(bm), expected) << x << "," << y;
  }
}

// A source picture, the rectangle it is stretched to and the result on a white bitmap of the
// expected size.
struct StretchCase {
  Rows source;
  TRect dest;
  Rows expected;
};

class CanvasStretch : public ::testing::TestWithParam<StretchCase> {};

TEST_P(CanvasStretch, NearestPixelRepeatsOrDropsWholeRowsAndColumns) {
  const StretchCase& sc = GetParam();
  // Each case is drawn twice for each target format, from a source in the same format and from one
  // in the other, and both must give the same picture.
  for (const PixelFormat f : {PixelFormat::pf32bit, PixelFormat::pf24bit}) {
    Bitmap bm = White(static_cast<int>(sc.expected[0].size()), static_cast<int>(sc.expected.size()), f);
    Canvas c(bm);
    c.StretchDraw(sc.dest, FromArt(sc.source, f));
    EXPECT_EQ(Art(bm), sc.expected);
    // The same through a source in the other true-colour format.
    Bitmap other = White(bm.width(), bm.height(), f);
    Canvas co(other);
    co.StretchDraw(sc.dest,
                   FromArt(sc.source, f == PixelFormat::pf32bit ? PixelFormat::pf24bit : PixelFormat::pf32bit));
    EXPECT_EQ(Art(other), sc.expected);
  }
}

// A target pixel takes the source pixel under its centre. Stretching 3 columns to 5, target column
// 1 has its centre at 1.5 * 3 / 5 = 0.9 and takes column 0, while column 3 at 2.1 takes column 2,
// which gives rrgbb.
INSTANTIATE_TEST_SUITE_P(Cases, CanvasStretch,
                         ::testing::Values(
                             // Doubling repeats every column.
                             StretchCase{{"rgb#"}, Rect(0, 0, 8, 1), {"rrggbb##"}},
                             // Halving keeps the columns under the target pixels' centres.
                             StretchCase{{".r.g.b.#"}, Rect(0, 0, 4, 1), {"rgb#"}},
                             StretchCase{{"rgb"}, Rect(0, 0, 5, 1), {"rrgbb"}},
                             // Own size: pixel for pixel.
                             StretchCase{{"rg", "b#"}, Rect(1, 0, 3, 2), {".rg", ".b#"}},
                             // Rows the same way.
                             StretchCase{{"r", "g", "b"}, Rect(0, 0, 1, 6), {"r", "r", "g", "g", "b", "b"}},
                             StretchCase{{"r", "g", "b", "#"}, Rect(0, 0, 2, 2), {"gg", "##"}},
                             // Right before left (or bottom before top) mirrors.
                             StretchCase{{"rgb#"}, Rect(4, 0, 0, 1), {"#bgr"}},
                             StretchCase{{"rg", "b#"}, Rect(0, 2, 2, 0), {"b#", "rg"}},
                             // A target larger than the canvas is cut; the mapping is that of
                             // the whole rectangle.
                             StretchCase{{"rgb#"}, Rect(-2, 0, 6, 1), {"ggbb"}},
                             StretchCase{{"rg", "b#"}, Rect(1, 1, 5, 5), {"....", ".rrg", ".rrg", ".bb#"}}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(CanvasCopyRect, PartOfASourceAndSourcePixelsOutsideLeaveTheTarget) {
  const Bitmap src = FromArt({"rg", "b#"});
  Bitmap bm = White(4, 2);
  Canvas c(bm);
  // Source columns -1 and 2 do not exist, so the target columns 0 and 3 that map to them keep
  // their white. The mapping itself still uses the full width of both rectangles.
  c.CopyRect(Rect(0, 0, 4, 1), src, Rect(-1, 0, 3, 1));
  EXPECT_EQ(Art(bm), (Rows{".rg.", "...."}));
  c.CopyRect(Rect(0, 1, 2, 2), src, Rect(0, 1, 1, 2));  // one pixel stretched to two
  EXPECT_EQ(Art(bm), (Rows{".rg.", "bb.."}));
}

TEST(CanvasCopyRect, OverlappingCopyWithinTheSameBitmap) {
  const Rows start{"rgb#.", "#.rgb", "b#.rg", "gb#.r"};
  struct Shift {
    int dx, dy;
  };
  for (const PixelFormat f : {PixelFormat::pf1bit, PixelFormat::pf8bit, PixelFormat::pf24bit, PixelFormat::pf32bit}) {
    // The shifts go in different directions because each needs its own copying order: moving right
    // or down, a plain forward copy would overwrite pixels before they have been read.
    for (const Shift sh : {Shift{1, 0}, Shift{-1, 0}, Shift{0, 1}, Shift{0, -2}, Shift{2, 1}, Shift{-1, -1}}) {
      // What a copy from an untouched copy of the picture gives.
      Bitmap expected = FromArt(start, f);
      const Bitmap original = expected;
      Canvas e(expected);
      e.CopyRect(Rect(sh.dx, sh.dy, 5 + sh.dx, 4 + sh.dy), original, Rect(0, 0, 5, 4));
      Bitmap bm = FromArt(start, f);
      Canvas c(bm);
      c.CopyRect(Rect(sh.dx, sh.dy, 5 + sh.dx, 4 + sh.dy), c, Rect(0, 0, 5, 4));
      // Red, green and blue do not survive in the gray and one-bit formats, so the reference is
      // made in the same format and loses the same colours.
      EXPECT_EQ(Art(bm), Art(expected)) << bits_per_pixel(f) << " " << sh.dx << "," << sh.dy;
    }
    // Stretched within itself.
    Bitmap bm = FromArt({"rgb#"}, f);
    Canvas c(bm);
    // Columns 1 and 2 are stretched over all four columns, so the source lies inside its own
    // target.
    c.CopyRect(Rect(0, 0, 4, 1), c, Rect(1, 0, 3, 1));
    EXPECT_EQ(Art(bm), Art(FromArt({"ggbb"}, f)));
  }
  Bitmap bm = FromArt({"rgb#"});
  Canvas c(bm);
  c.CopyRect(Rect(1, 0, 4, 1), c, Rect(0, 0, 3, 1));
  // Copying forward in place would read back the red just written and end in rrrr.
  EXPECT_EQ(Art(bm), (Rows{"rrgb"}));
}

// The scene uses only black and white, which all four formats hold exactly, so their pictures can
// be compared directly. A width of 37 leaves one-bit rows ending inside a byte.
TEST(CanvasFormats, EveryFormatDrawsTheSameShapes) {
  auto scene = [](PixelFormat f) {
    Bitmap bm = White(37, 29, f);
    Canvas c(bm);
    c.Brush.Color = clBlack;
    c.Brush.Style = TBrushStyle::bsDiagCross;
    c.FillRect(Rect(0, 0, 37, 9));
    c.Brush.Style = TBrushStyle::bsSolid;
    c.Ellipse(3, 10, 20, 27);
    const TPoint tri[] = {{22, 10}, {36, 12}, {25, 28}};
    c.Brush.Style = TBrushStyle::bsClear;
    c.Polygon(tri);
    c.MoveTo(0, 28);
    c.LineTo(36, 0);
    c.Pen.Style = TPenStyle::psClear;
    c.Brush.Style = TBrushStyle::bsSolid;
    c.Rectangle(30, 20, 36, 28);
    c.Brush.Color = clWhite;
    // The start lies inside the black disc, so the fill turns the black area connected to it
    // white.
    c.FloodFill(10, 18, clBlack, TFillStyle::fsSurface);
    // A picture drawn and stretched into every format.
    c.StretchDraw(Rect(1, 1, 9, 5), testing::FromArt({"#.#", ".#."}, PixelFormat::pf24bit));
    return Art(bm);
  };
  const Rows expected = scene(PixelFormat::pf32bit);
  EXPECT_EQ(scene(PixelFormat::pf24bit), expected);
  EXPECT_EQ(scene(PixelFormat::pf8bit), expected);
  EXPECT_EQ(scene(PixelFormat::pf1bit), expected);
}

TEST(CanvasFormats, ColoursOnMasksBecomeGrayOrTheNearerOfBlackAndWhite) {
  Bitmap gray(3, 1, PixelFormat::pf8bit);
  Canvas g(gray);
  g.SetPixel(0, 0, RGB(10, 20, 31));  // mean 20.33
  g.SetPixel(1, 0, RGB(128, 128, 128));
  g.SetPixel(2, 0, RGB(255, 0, 0));  // mean 85
  EXPECT_EQ(gray.row(0)[0], 20);
  EXPECT_EQ(gray.row(0)[1], 128);
  // The sum 255 divided by 3; each channel counts the same, so pure green or blue would give 85
  // too.
  EXPECT_EQ(gray.row(0)[2], 85);
  Bitmap mask(3, 1, PixelFormat::pf1bit);
  Canvas m(mask);
  m.SetPixel(0, 0, RGB(128, 128, 127));  // sum 383: white
  m.SetPixel(1, 0, RGB(128, 127, 127));  // sum 382: black
  m.SetPixel(2, 0, clWhite);
  // Pixels 0 and 2 are white and become the bits 0x80 and 0x20; the limit between black and white
  // lies at a channel sum of 382.5.
  EXPECT_EQ(mask.row(0)[0], 0xA0);
}

TEST(CanvasFormats, MaskFillsOfOneBitRowsKeepNeighbouringBits) {
  // Runs that start and end inside bytes, and runs of whole bytes.
  Bitmap mask(40, 1, PixelFormat::pf1bit);
  mask.fill(clWhite);
  Canvas c(mask);
  c.Brush.Color = clBlack;
  // The run covers bits 3 to 7 of the first byte, the next two bytes whole and the first five bits
  // of the fourth. Bits 0 to 2 and everything from 29 on must stay white.
  c.FillRect(Rect(3, 0, 29, 1));
  for (int x = 0; x < 40; ++x) EXPECT_EQ(mask.pixel(x, 0), (x >= 3 && x < 29) ? clBlack : clWhite) << x;
}

}  // namespace
}  // namespace diascope::platform
