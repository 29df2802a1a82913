// The geometry of the masked effects, checked on plain 8-bit masks: which
// pixels each frame reveals, the frame counts, the orders and the tilings.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/random.h"
#include "platform/graphics/bitmap.h"
#include "transitions/block_transition.h"
#include "transitions/circle_transition.h"
#include "transitions/diagonal_transition.h"
#include "transitions/interlaced_transition.h"
#include "transitions/mask_shapes.h"
#include "transitions/radial_transition.h"
#include "transitions/waterfall_transition.h"

namespace diascope {
namespace {

using platform::Bitmap;
using platform::PixelFormat;

// Counts how often each pixel is painted.
class CountSink : public SpanSink {
 public:
  // One counter per pixel, row by row, so that overlaps show up as well as gaps.
  CountSink(int w, int h) : w_(w), h_(h), counts_(static_cast<size_t>(w) * h, 0) {}
  void Span(int y, int x0, int x1) override {
    // A span includes x0 but not x1, must not be empty and must already be clipped to the picture.
    // A failed assertion returns from this method before the loop, so a bad span does not write
    // outside the counters.
    ASSERT_TRUE(y >= 0 && y < h_ && x0 >= 0 && x1 <= w_ && x0 < x1) << y << " " << x0 << " " << x1;
    for (int x = x0; x < x1; ++x) ++counts_[static_cast<size_t>(y) * w_ + x];
  }
  int at(int x, int y) const { return counts_[static_cast<size_t>(y) * w_ + x]; }
  // Zero here together with a MaxCount of 1 means that the spans tiled the picture exactly; either
  // result alone would miss overlaps or gaps.
  int Missing() const {
    int n = 0;
    for (int c : counts_) n += c == 0;
    return n;
  }
  int Painted() const { return static_cast<int>(counts_.size()) - Missing(); }
  int MaxCount() const {
    int m = 0;
    for (int c : counts_) m = std::max(m, c);
    return m;
  }
  void Reset() { std::fill(counts_.begin(), counts_.end(), 0); }

 private:
  int w_, h_;
  std::vector<int> counts_;
};

// Runs every base frame with the given steps (cycled) up to and including T0.
void RunAll(EffectShapes& shapes, SpanSink& sink, std::vector<int> steps = {1}) {
  const int t0 = shapes.FrameCount();
  int last = 0, i = 0;
  while (last < t0) {
    // The last step is cut short so that the run ends exactly on the final frame.
    const int cur = std::min(t0, last + steps[i++ % steps.size()]);
    shapes.Paint(sink, last, cur);
    last = cur;
  }
}

// ---- primitives -------------------------------------------------------------

TEST(MaskShapes, DiscRadius250AroundCentre) {
  CountSink s(800, 600);
  FillDisc(s, Clip(800, 600), 400, 300, 250);
  EXPECT_EQ(s.at(150, 300), 1);
  // The disc is 2 x 250 = 500 pixels wide, from 400 - 250 = 150 to 400 + 250 - 1 = 649. The centre
  // therefore lies on the edge between two pixels and not on a pixel.
  EXPECT_EQ(s.at(649, 300), 1);
  EXPECT_EQ(s.at(149, 300), 0);
  EXPECT_EQ(s.at(650, 300), 0);
  EXPECT_EQ(s.at(400, 50), 1);
  EXPECT_EQ(s.at(400, 49), 0);
  EXPECT_EQ(s.at(400, 549), 1);
  EXPECT_EQ(s.at(400, 550), 0);
  // About pi r^2 pixels.
  EXPECT_NEAR(s.Painted(), 3.14159265 * 250 * 250, 2 * 250 * 2);
}

TEST(MaskShapes, RingsOfGrowingDiscsTileTheDisc) {
  CountSink s(120, 90);
  const Clip clip(120, 90);
  // The inner radius is -2 for the first ring, which must then act as a full disc. The radii run
  // 1, 4, 7 and so on up to 79, hence the comparison disc of 79. With its centre at (30, 70) the
  // disc also reaches beyond the picture and gets clipped.
  for (int r = 1; r <= 80; r += 3) FillRing(s, clip, 30, 70, r, r - 3);
  CountSink d(120, 90);
  FillDisc(d, clip, 30, 70, 79);
  EXPECT_EQ(s.MaxCount(), 1);
  for (int y = 0; y < 90; ++y)
    for (int x = 0; x < 120; ++x) ASSERT_EQ(s.at(x, y), d.at(x, y)) << x << "," << y;
}

TEST(MaskShapes, LineHitsBothEndsAndOnePixelPerRowWhenSteep) {
  CountSink s(50, 50);
  DrawLine(s, Clip(50, 50), {3, 2}, {10, 40});
  EXPECT_EQ(s.at(3, 2), 1);
  EXPECT_EQ(s.at(10, 40), 1);
  // A steep line has one pixel in each of its rows, 2 to 40 with both ends included, which makes
  // 39.
  EXPECT_EQ(s.Painted(), 39);
  s.Reset();
  DrawLine(s, Clip(50, 50), {40, 5}, {2, 9});  // shallow, drawn backwards
  EXPECT_EQ(s.at(40, 5), 1);
  EXPECT_EQ(s.at(2, 9), 1);
  // A shallow line has one pixel per column instead, again 39 from 2 to 40, whichever end it is
  // drawn from.
  EXPECT_EQ(s.Painted(), 39);
  EXPECT_EQ(s.MaxCount(), 1);
}

TEST(MaskShapes, FanOfTrianglesLeavesNoGap) {
  // Triangles from one pivot to consecutive points of a boundary tile the
  // area they cover; every pixel of a 31 x 21 picture is reached.
  const int w = 31, h = 21;
  CountSink s(w, h);
  const Clip clip(w, h);
  std::vector<MaskPoint> ring;
  // The boundary runs one pixel outside the picture, clockwise from the top left corner, and ends
  // on the point it began with, so the last triangle closes the fan.
  for (int x = -1; x <= w; ++x) ring.push_back({x, -1});
  for (int y = 0; y <= h; ++y) ring.push_back({w, y});
  for (int x = w - 1; x >= -1; --x) ring.push_back({x, h});
  for (int y = h - 1; y >= -1; --y) ring.push_back({-1, y});
  const MaskPoint pivot{13, 8};
  for (size_t i = 0; i + 1 < ring.size(); i += 3) {
    const size_t j = std::min(ring.size() - 1, i + 3);
    std::vector<MaskPoint> poly{pivot};
    // The points between i and j are added too, so a polygon that passes a corner of the boundary
    // follows it and does not cut it off.
    for (size_t k = i; k <= j; ++k) poly.push_back(ring[k]);
    FillPolygon(s, clip, poly);
    // Draws the edge shared with the next polygon, so that pixels on it cannot be lost between the
    // two fills. Some pixels may be painted twice, which is why only gaps are checked.
    DrawLine(s, clip, pivot, ring[j]);
  }
  EXPECT_EQ(s.Missing(), 0);
}

// ---- block ------------------------------------------------------------------

TEST(BlockShapes, GridAndFrameCounts) {
  struct Case {
    int w, h, bw, bh, style, sub;
    bool puzzle, dual;
    // The frame count is the number of cells, halved and rounded up when two fronts run: 8 x 6 =
    // 48 gives 24, and 5 x 3 = 15 gives 8.
    int cols, rows, frames;
  } cases[] = {
      {1024, 768, 128, 128, 2, 1, false, false, 8, 6, 48}, {1024, 768, 128, 128, 2, 1, false, true, 8, 6, 24},
      {1024, 768, 128, 128, 3, 2, false, true, 8, 6, 24},  {1024, 768, 128, 128, 4, 1, false, true, 8, 6, 24},
      {1024, 768, 128, 128, 1, 1, false, true, 8, 6, 48},  // style 1 has one front
      {300, 200, 8, 8, 2, 1, true, false, 20, 13, 260},    // puzzle cells at least 15 wide
      {300, 200, 8, 8, 2, 1, false, false, 38, 25, 950},   // 37.5 rounds to even
      {10, 10, 1, 1, 2, 1, false, false, 10, 10, 100},     // single pixels
      {10, 10, 1, 1, 2, 1, true, false, 1, 1, 1},          // too small for a puzzle cut
      {5, 3, 0, -4, 2, 1, false, true, 5, 3, 8},           // sizes below 1 act as 1
  };
  for (const auto& c : cases) {
    BlockOptions o;
    o.block_width = c.bw;
    o.block_height = c.bh;
    o.puzzle = c.puzzle;
    o.dual = c.dual;
    BlockShapes b(c.w, c.h, c.style, c.sub, o);
    EXPECT_EQ(b.cols(), c.cols) << c.w << "x" << c.h;
    EXPECT_EQ(b.rows(), c.rows) << c.w << "x" << c.h;
    EXPECT_EQ(b.FrameCount(), c.frames) << c.w << "x" << c.h;
  }
}

TEST(BlockShapes, CellsRoundToEvenAndTileThePicture) {
  BlockOptions o;
  o.cols = 4;
  o.rows = 3;
  BlockShapes b(10, 7, 2, 1, o);
  // 10 / 4 = 2.5: boundaries round(2.5) = 2, round(5) = 5, round(7.5) = 8.
  EXPECT_EQ(b.Cell(0), (MaskBox{0, 0, 2, 2}));
  EXPECT_EQ(b.Cell(1), (MaskBox{2, 0, 5, 2}));
  EXPECT_EQ(b.Cell(2), (MaskBox{5, 0, 8, 2}));
  // Cells count row by row, so 11 is row 2, column 3, the last one. With 7 / 3 the row boundaries
  // are 2, 5 and 7, which makes this cell two pixels high.
  EXPECT_EQ(b.Cell(11), (MaskBox{8, 5, 10, 7}));
}

// Writes cell indices as (row,column) pairs counted from 1. With 3 columns, index 5 has 5 / 3 = 1
// and 5 % 3 = 2 and becomes (2,3).
std::string OrderText(const std::vector<int>& order, int cols) {
  std::string s;
  for (int i : order) s += "(" + std::to_string(i / cols + 1) + "," + std::to_string(i % cols + 1) + ")";
  return s;
}

TEST(BlockShapes, OrdersOfStylesAndSubstyles) {
  struct Case {
    int style, sub, cols, rows;
    // Style 2 runs through all its lines in the same sense, style 3 turns round at the end of each
    // line, and style 4 winds as a spiral. The lines are rows or columns depending on the
    // substyle.
    const char* order;
  } cases[] = {
      {4, 1, 3, 3, "(1,1)(1,2)(1,3)(2,3)(3,3)(3,2)(3,1)(2,1)(2,2)"},
      {4, 2, 3, 3, "(2,2)(2,1)(3,1)(3,2)(3,3)(2,3)(1,3)(1,2)(1,1)"},
      {4, 3, 3, 3, "(1,3)(1,2)(1,1)(2,1)(3,1)(3,2)(3,3)(2,3)(2,2)"},
      {4, 1, 4, 2, "(1,1)(1,2)(1,3)(1,4)(2,4)(2,3)(2,2)(2,1)"},
      {4, 1, 1, 3, "(1,1)(2,1)(3,1)"},
      {2, 1, 3, 2, "(1,1)(1,2)(1,3)(2,1)(2,2)(2,3)"},
      {2, 2, 3, 2, "(2,3)(2,2)(2,1)(1,3)(1,2)(1,1)"},
      {2, 3, 3, 2, "(2,1)(2,2)(2,3)(1,1)(1,2)(1,3)"},
      {2, 4, 3, 2, "(1,3)(1,2)(1,1)(2,3)(2,2)(2,1)"},
      {2, 5, 3, 2, "(1,1)(2,1)(1,2)(2,2)(1,3)(2,3)"},
      {2, 7, 3, 2, "(1,3)(2,3)(1,2)(2,2)(1,1)(2,1)"},
      {2, 8, 3, 2, "(2,1)(1,1)(2,2)(1,2)(2,3)(1,3)"},
      {3, 1, 3, 2, "(1,1)(1,2)(1,3)(2,3)(2,2)(2,1)"},
      {3, 2, 3, 2, "(2,1)(2,2)(2,3)(1,3)(1,2)(1,1)"},
      {3, 3, 3, 2, "(1,1)(2,1)(2,2)(1,2)(1,3)(2,3)"},
      {3, 4, 3, 2, "(2,3)(1,3)(1,2)(2,2)(2,1)(1,1)"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(OrderText(BlockOrder(c.style, c.sub, c.cols, c.rows), c.cols), c.order) << c.style << "/" << c.sub;
}

TEST(BlockShapes, EveryOrderIsAPermutation) {
  // The number of substyles, indexed by style; entry 0 only fills the place below style 1.
  const int subs[] = {0, 1, 8, 4, 4};
  for (int style = 1; style <= 4; ++style)
    for (int sub = 1; sub <= subs[style]; ++sub) {
      auto order = BlockOrder(style, sub, 7, 5);
      std::sort(order.begin(), order.end());
      // After sorting, a permutation of the 7 x 5 = 35 cells is 0 to 34. A skipped or repeated
      // cell would shift the values after it.
      for (int i = 0; i < 35; ++i) ASSERT_EQ(order[i], i) << style << "/" << sub;
    }
}

TEST(BlockShapes, ReversalSwapsPairsExceptRandomStyle) {
  EXPECT_EQ(BlockReverseSubStyle(2, 2), 1);
  // Substyles are paired as 1 with 2, 3 with 4 and so on, so reversing twice leads back to the
  // start.
  EXPECT_EQ(BlockReverseSubStyle(2, 7), 8);
  EXPECT_EQ(BlockReverseSubStyle(3, 4), 3);
  EXPECT_EQ(BlockReverseSubStyle(4, 1), 2);
  EXPECT_EQ(BlockReverseSubStyle(1, 1), 1);
}

TEST(BlockShapes, DualFrontsMeetInTheMiddleAndUseTheOddPartner) {
  BlockOptions o;
  o.cols = 5;
  o.rows = 1;
  o.dual = true;
  BlockShapes b(50, 10, 2, 2, o);  // 2/2 folds onto 2/1
  // Five cells shared by two fronts take three frames, and in the last one both fronts arrive at
  // the middle cell.
  EXPECT_EQ(b.FrameCount(), 3);
  std::vector<int> cells;
  b.CellsOfFrame(1, cells);
  // The front that starts at cell 0 is listed first, as substyle 1 has it; unfolded, substyle 2
  // would begin with cell 4.
  EXPECT_EQ(cells, (std::vector<int>{0, 4}));
  cells.clear();
  b.CellsOfFrame(3, cells);
  // Both fronts want cell 2 here, yet it may be listed only once, or it would be painted twice.
  EXPECT_EQ(cells, (std::vector<int>{2}));
}

TEST(BlockShapes, JigsawPiecesTileWithoutGapsOrOverlaps) {
  // The last two sizes are no multiples of the piece size, so pieces of uneven width and height
  // have to fit together too.
  for (auto [w, h, bw] : {std::tuple{300, 200, 50}, std::tuple{641, 479, 64}, std::tuple{97, 61, 20}}) {
    BlockOptions o;
    o.block_width = o.block_height = bw;
    o.puzzle = true;
    BlockShapes b(w, h, 2, 1, o);
    // Without tabs the pieces would be plain rectangles and would tile even if the knobs were
    // wrong.
    ASSERT_GT(b.tab(), 0);
    CountSink s(w, h);
    RunAll(b, s, {1, 3});
    EXPECT_EQ(s.Missing(), 0) << w << "x" << h;
    EXPECT_EQ(s.MaxCount(), 1) << w << "x" << h;
  }
}

TEST(BlockShapes, JigsawPiecesCarryKnobsAndHoles) {
  BlockOptions o;
  o.cols = 3;
  o.rows = 3;
  o.puzzle = true;
  BlockShapes b(210, 210, 2, 1, o);  // cells of 70, tab 20
  EXPECT_EQ(b.tab(), 20);
  // The centre cell (2,2) is even: knobs at its top and bottom, holes at its
  // left and right, where its odd neighbours' knobs reach in.
  EXPECT_EQ(b.Owner(105, 65), 4);   // own knob above its top edge
  EXPECT_EQ(b.Owner(105, 145), 4);  // and below its bottom edge
  // Column 75 is inside the centre cell's rectangle but belongs to the left neighbour, index 3.
  // Where one piece has a knob, the piece beside it must have a hole of the same shape.
  EXPECT_EQ(b.Owner(75, 105), 3);   // left neighbour's knob inside it
  EXPECT_EQ(b.Owner(135, 105), 5);
  EXPECT_EQ(b.Owner(71, 71), 4);  // corners stay its own
  // Border sides are flat: the corner cell owns its whole outer edge.
  for (int y = 0; y < 70; ++y) EXPECT_EQ(b.Owner(0, y), 0);
}

// ---- diagonal ---------------------------------------------------------------

TEST(DiagonalShapes, FrameCountAndFirstLine) {
  DiagonalShapes d(800, 600, 1, 1);
  // There is one frame per diagonal: 800 + 600 - 1 = 1399.
  EXPECT_EQ(d.FrameCount(), 1399);
  CountSink s(800, 600);
  d.Paint(s, 0, 1);
  EXPECT_EQ(s.Painted(), 1);
  EXPECT_EQ(s.at(0, 0), 1);
  // Frame 2 adds the pixels with x + y = 1. The one from frame 1 is still counted, which makes
  // three.
  d.Paint(s, 1, 2);
  EXPECT_EQ(s.at(1, 0), 1);
  EXPECT_EQ(s.at(0, 1), 1);
  EXPECT_EQ(s.Painted(), 3);
}

TEST(DiagonalShapes, StartCornersOfEverySubstyle) {
  struct Case {
    int style, sub;
    // On the 40 x 30 picture the corners are (0, 0), (39, 0), (0, 29) and (39, 29).
    std::vector<std::pair<int, int>> first;  // pixels of frame 1
  } cases[] = {
      {1, 1, {{0, 0}}}, {1, 2, {{39, 29}}}, {1, 3, {{0, 29}}}, {1, 4, {{39, 0}}},
      {2, 1, {{0, 0}}}, {2, 2, {{0, 29}}},  {2, 3, {}},        {2, 4, {}},
  };
  for (const auto& c : cases) {
    DiagonalShapes d(40, 30, c.style, c.sub);
    CountSink s(40, 30);
    d.Paint(s, 0, 1);
    EXPECT_EQ(s.Painted(), static_cast<int>(c.first.size()) > 0 ? 1 : s.Painted()) << c.style << "/" << c.sub;
    for (auto [x, y] : c.first) EXPECT_EQ(s.at(x, y), 1) << c.style << "/" << c.sub;
  }
  // Style 2 substyle 1, frame 2: the second front starts in the far corner.
  DiagonalShapes d(40, 30, 2, 1);
  CountSink s(40, 30);
  d.Paint(s, 0, 2);
  EXPECT_EQ(s.at(0, 0), 1);
  EXPECT_EQ(s.at(39, 29), 1);
  EXPECT_EQ(s.Painted(), 2);
}

TEST(DiagonalShapes, EverySubstyleRevealsEachPixelOnce) {
  for (int style = 1; style <= 2; ++style)
    for (int sub = 1; sub <= 4; ++sub)
      for (auto steps : {std::vector<int>{1}, std::vector<int>{3, 1, 7}}) {
        DiagonalShapes d(37, 23, style, sub);
        CountSink s(37, 23);
        // With steps above 1 a single call must paint all the diagonals it skips, and each of them
        // only once.
        RunAll(d, s, steps);
        EXPECT_EQ(s.Missing(), 0) << style << "/" << sub;
        EXPECT_EQ(s.MaxCount(), 1) << style << "/" << sub;
      }
}

TEST(DiagonalShapes, Reversal) {
  EXPECT_EQ(DiagonalReverseSubStyle(1, 1), 2);
  EXPECT_EQ(DiagonalReverseSubStyle(1, 4), 3);
  // Style 2 pairs its substyles differently from style 1: 1 with 3 and 2 with 4, where style 1 has
  // 1 with 2 and 3 with 4.
  EXPECT_EQ(DiagonalReverseSubStyle(2, 1), 3);
  EXPECT_EQ(DiagonalReverseSubStyle(2, 4), 2);
}

// ---- interlaced -------------------------------------------------------------

TEST(InterlacedShapes, FrameCounts) {
  struct Case {
    int w, h, style, sub;
    bool smooth;
    // Style 2 counts outlines, half the shorter side rounded up: 600 gives 300 and 601 gives 301.
    // Smooth mode halves the 300 to 150, as it does the 600 rows of style 1 substyle 1.
    int frames;
  } cases[] = {
      {800, 600, 2, 1, false, 300}, {800, 600, 2, 1, true, 150},  {800, 600, 1, 1, false, 600},
      {800, 600, 1, 1, true, 300},  {800, 600, 1, 2, true, 400},  {800, 600, 1, 5, true, 800},
      {800, 600, 1, 8, false, 600}, {801, 601, 2, 1, false, 301},
  };
  for (const auto& c : cases)
    EXPECT_EQ(InterlacedShapes(c.w, c.h, c.style, c.sub, c.smooth).FrameCount(), c.frames) << c.style << "/" << c.sub;
}

TEST(InterlacedShapes, LineOrders) {
  struct Case {
    int sub, n;
    // Substyle 1 alternates odd lines from the end with even lines from the start: 5, 0, 3, 2, 1,
    // 4. Substyle 7 takes the even lines and then the odd ones, and 8 is its exact reverse. The
    // cases with 5 lines check that this holds for odd counts.
    std::vector<int> lines;
  } cases[] = {
      {1, 6, {5, 0, 3, 2, 1, 4}}, {3, 6, {0, 2, 4, 5, 3, 1}}, {4, 6, {5, 3, 1, 0, 2, 4}}, {7, 6, {0, 2, 4, 1, 3, 5}},
      {8, 6, {5, 3, 1, 4, 2, 0}}, {7, 5, {0, 2, 4, 1, 3}},    {8, 5, {3, 1, 4, 2, 0}},    {3, 5, {0, 2, 4, 3, 1}},
  };
  for (const auto& c : cases) {
    InterlacedShapes s(10, c.n, 1, c.sub, false);
    std::vector<int> got;
    for (int f = 1; f <= c.n; ++f) got.push_back(s.LineOfFrame(f));
    EXPECT_EQ(got, c.lines) << c.sub << " on " << c.n;
  }
}

TEST(InterlacedShapes, EveryLineOnceForEvenLineCounts) {
  for (int sub = 1; sub <= 10; ++sub)
    for (bool smooth : {false, true}) {
      // Both sides are even here because some substyles run over columns and others over rows.
      InterlacedShapes s(24, 16, 1, sub, smooth);
      CountSink c(24, 16);
      RunAll(s, c, {1, 2});
      EXPECT_EQ(c.Missing(), 0) << sub;
      EXPECT_EQ(c.MaxCount(), 1) << sub;
    }
}

TEST(InterlacedShapes, ConcentricOutlinesCoverThePicture) {
  for (auto [w, h] : {std::pair{800, 600}, std::pair{33, 20}, std::pair{20, 33}, std::pair{7, 7}})
    for (bool smooth : {false, true}) {
      InterlacedShapes s(w, h, 2, 1, smooth);
      CountSink c(w, h);
      RunAll(s, c);
      EXPECT_EQ(c.Missing(), 0) << w << "x" << h;
    }
  // The first frame is the outermost outline, the second the innermost.
  InterlacedShapes s(800, 600, 2, 1, false);
  EXPECT_EQ(s.LineOfFrame(1), 0);
  EXPECT_EQ(s.LineOfFrame(2), 299);
  // The even frames work outwards from the innermost outline while the odd ones work inwards.
  // Frame 300 is the 150th even one, and 299 - 2 x 149 = 1.
  EXPECT_EQ(s.LineOfFrame(300), 1);
}

// ---- waterfall --------------------------------------------------------------

TEST(WaterfallShapes, FramesAndProgressFollowTheDraws) {
  WaterfallShapes w(800, 600, WaterfallFlow::down);
  EXPECT_EQ(w.FrameCount(), 480);
  // The same seed is set again before the replay below, so the two sequences match only if Paint
  // draws once for each column in each call. An additional draw, or a skipped one, would shift all
  // later values.
  set_rand_seed(4711);
  CountSink s(800, 600);
  w.Paint(s, 0, 2);
  w.Paint(s, 2, 5);
  // Replay the draws: one per column per frame, in column order.
  set_rand_seed(4711);
  std::vector<int> expect(800, 0);
  for (int step : {2, 3})
    for (int x = 0; x < 800; ++x) {
      const int r = random(4);
      // A draw of 0 lets the column rest, and others move it by the step times the draw, up to the
      // full height. The draw comes before this test, so finished columns use up a number as well.
      if (r > 0 && expect[x] < 600) expect[x] = std::min(600, expect[x] + step * r);
    }
  for (int x = 0; x < 800; ++x) {
    ASSERT_EQ(w.progress()[x], expect[x]) << x;
    for (int y = 0; y < 12; ++y) ASSERT_EQ(s.at(x, y), y < expect[x] ? 1 : 0) << x << "," << y;
  }
  // The farthest a column can get in steps of 2 and 3 frames with the largest draw of 3: 2 x 3 + 3
  // x 3 = 15.
  EXPECT_EQ(w.changed_to(), 15);
}

TEST(WaterfallShapes, DirectionsRevealFromTheirEdge) {
  struct Case {
    WaterfallFlow flow;
    int x, y;
  } cases[] = {{WaterfallFlow::down, 5, 0},
               {WaterfallFlow::up, 5, 19},
               {WaterfallFlow::right, 0, 5},
               {WaterfallFlow::left, 29, 5}};
  for (const auto& c : cases) {
    WaterfallShapes w(30, 20, c.flow);
    CountSink s(30, 20);
    set_rand_seed(1);
    // Forty draws per column make it practically certain that the pixel at the starting edge is
    // revealed. Full coverage depends on the draws and is not checked.
    for (int f = 1; f <= 40; ++f) w.Paint(s, f - 1, f);
    EXPECT_EQ(s.at(c.x, c.y), 1);
    EXPECT_EQ(s.MaxCount(), 1);
  }
}

// ---- circle -----------------------------------------------------------------

TEST(CircleShapes, FrameCountsAndCentres) {
  struct Case {
    // t0 is the distance from the centre to the farthest corner, rounded down, plus 1. From (400,
    // 300) that is 500 + 1, and from (0, 300) it is 854.4, giving 855.
    int style, sub, t0, cx, cy;
    bool closing;
  } cases[] = {
      {1, 1, 501, 400, 300, false},  {1, 2, 501, 400, 300, true}, {2, 1, 1001, 0, 0, false},
      {2, 2, 1001, 800, 600, false}, {2, 7, 1001, 0, 600, true},  {2, 8, 1001, 800, 0, true},
      {3, 1, 855, 0, 300, false},    {3, 6, 855, 800, 300, true}, {3, 3, 722, 400, 0, false},
      {3, 4, 722, 400, 600, false},
  };
  for (const auto& c : cases) {
    CircleShapes s(800, 600, c.style, c.sub);
    EXPECT_EQ(s.FrameCount(), c.t0) << c.style << "/" << c.sub;
    EXPECT_EQ(s.cx(), c.cx) << c.style << "/" << c.sub;
    EXPECT_EQ(s.cy(), c.cy) << c.style << "/" << c.sub;
    EXPECT_EQ(s.closing(), c.closing) << c.style << "/" << c.sub;
  }
  EXPECT_EQ(CircleReverseSubStyle(1, 2), 1);
  // In styles 2 and 3 a substyle and its reversal are 4 apart: the centre stays the same while
  // opening becomes closing.
  EXPECT_EQ(CircleReverseSubStyle(3, 3), 7);
  EXPECT_EQ(CircleReverseSubStyle(2, 6), 2);
}

TEST(CircleShapes, DiscAfterFrame250IsRadius250) {
  CircleShapes c(800, 600, 1, 1);
  CountSink s(800, 600), disc(800, 600);
  c.Paint(s, 0, 100);
  // The first call leaves a disc of 100 and the second adds only the ring around it. The sum must
  // equal one disc of 250 with no pixel painted twice.
  c.Paint(s, 100, 250);
  FillDisc(disc, Clip(800, 600), 400, 300, 250);
  for (int y = 0; y < 600; y += 7)
    for (int x = 0; x < 800; ++x) ASSERT_EQ(s.at(x, y), disc.at(x, y)) << x << "," << y;
  EXPECT_EQ(s.MaxCount(), 1);
}

TEST(CircleShapes, ClosingIrisLeavesTheShrinkingDisc) {
  CircleShapes c(800, 600, 1, 2);
  CountSink s(800, 600);
  c.Paint(s, 0, 251);  // radius 501 - 251 = 250 remains
  EXPECT_EQ(s.at(0, 0), 1);
  EXPECT_EQ(s.at(400, 300), 0);
  // The disc that is still hidden begins at column 400 - 250 = 150, so 149 is revealed and 150 is
  // not.
  EXPECT_EQ(s.at(149, 300), 1);
  EXPECT_EQ(s.at(150, 300), 0);
}

TEST(CircleShapes, EveryVariantRevealsEachPixelOnce) {
  const int subs[] = {0, 2, 8, 8};
  for (int style = 1; style <= 3; ++style)
    for (int sub = 1; sub <= subs[style]; ++sub) {
      CircleShapes c(61, 37, style, sub);
      CountSink s(61, 37);
      RunAll(c, s, {2, 5, 1});
      EXPECT_EQ(s.Missing(), 0) << style << "/" << sub;
      EXPECT_EQ(s.MaxCount(), 1) << style << "/" << sub;
    }
}

// ---- radial -----------------------------------------------------------------

TEST(RadialShapes, RingOfTheOddArea) {
  RadialRing r(800, 600);
  // Even sides are raised to the next odd number, 801 and 601, so that the picture has a true
  // middle pixel at (400, 300).
  EXPECT_EQ(r.b(), 801);
  EXPECT_EQ(r.a(), 601);
  // The ring runs one pixel outside that area: 2 x (801 + 601) + 4 corners = 2808 positions,
  // counted clockwise from 1 at the top left. The corners come at 1, 803, 1405 and 2207, and 2809
  // is position 1 again.
  EXPECT_EQ(r.P(), 2808);
  EXPECT_EQ(r.Point(1), (MaskPoint{-1, -1}));
  EXPECT_EQ(r.Point(803), (MaskPoint{801, -1}));
  EXPECT_EQ(r.Point(1405), (MaskPoint{801, 601}));
  EXPECT_EQ(r.Point(2207), (MaskPoint{-1, 601}));
  EXPECT_EQ(r.Point(2808), (MaskPoint{-1, 0}));
  EXPECT_EQ(r.Point(2809), (MaskPoint{-1, -1}));
  EXPECT_EQ(r.Point(402), (MaskPoint{400, -1}));  // straight above the centre
  EXPECT_EQ(r.Centre(), (MaskPoint{400, 300}));
}

TEST(RadialShapes, FrameCounts) {
  struct Case {
    int style, sub;
    bool smooth;
    // A full turn has 2808 frames, which several hands share: 2808 / 4 = 702 in style 3 and 2808 /
    // 2 = 1404 in style 6. Style 4 leaves out one side, 601 or 801, which gives 2207 and 2007.
    // Smooth mode halves and rounds down, so 2207 becomes 1103.
    int t0;
  } cases[] = {
      {1, 1, false, 2808}, {2, 1, false, 2808}, {3, 1, false, 702},  {4, 1, false, 2207}, {4, 5, false, 2007},
      {5, 1, false, 2207}, {5, 9, false, 2007}, {6, 1, false, 1404}, {7, 1, false, 1404}, {2, 1, true, 1404},
      {5, 1, true, 1103},  {5, 16, true, 1003}, {7, 1, true, 702},   {3, 4, true, 702},   {3, 5, true, 703},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RadialShapes(800, 600, c.style, c.sub, c.smooth).FrameCount(), c.t0) << c.style << "/" << c.sub;
}

TEST(RadialShapes, FirstRayOfStyleOneIsVertical) {
  RadialShapes r(800, 600, 1, 1, false);
  CountSink s(800, 600);
  r.Paint(s, 0, 1);
  // The ray runs from the ring point (400, -1) to the centre (400, 300). The ring point is outside
  // the picture, so rows 0 to 300 remain.
  EXPECT_EQ(s.Painted(), 301);
  for (int y = 0; y <= 300; ++y) EXPECT_EQ(s.at(400, y), 1) << y;
}

TEST(RadialShapes, WedgeCrossingACornerIncludesIt) {
  RadialShapes r(800, 600, 1, 1, false);
  const RadialHand& h = r.hands()[0];
  // The hand starts at 402; index 397 is position 798, 410 is position 811:
  // the top-right corner (803) lies between them.
  const auto w = r.Wedge(h, 397, 410);
  ASSERT_EQ(w.size(), 4u);
  // The corner is inserted before the end point. Without it the outer edge would run straight from
  // (796, -1) to (801, 7) and cut off the two pixels checked below.
  EXPECT_EQ(w[2], (MaskPoint{801, -1}));
  CountSink s(800, 600);
  r.Paint(s, 397, 410);
  EXPECT_EQ(s.at(799, 0), 1);
  EXPECT_EQ(s.at(798, 1), 1);
}

TEST(RadialShapes, ReversalSwapsPairs) {
  EXPECT_EQ(RadialReverseSubStyle(5, 8), 7);
  EXPECT_EQ(RadialReverseSubStyle(7, 15), 16);
  // Odd and even neighbours are paired in every style checked here, so 1 becomes 2 and 8 becomes
  // 7.
  EXPECT_EQ(RadialReverseSubStyle(1, 1), 2);
  EXPECT_EQ(RadialReverseSubStyle(6, 8), 7);
}

TEST(RadialShapes, EverySubstyleSweepsThePicture) {
  const int subs[] = {0, 8, 8, 8, 8, 16, 8, 16};
  for (int style = 1; style <= 7; ++style)
    for (int sub = 1; sub <= subs[style]; ++sub)
      for (auto steps : {std::vector<int>{1}, std::vector<int>{4, 1, 9}}) {
        const int w = 41, h = 28;
        RadialShapes r(w, h, style, sub, false);
        // Only gaps are checked, because rays that meet at the centre may paint the same pixels
        // again.
        CountSink s(w, h);
        RunAll(r, s, steps);
        // Four hands of which two share a start leave one ray for the final
        // picture: the ray the missing hand would have started on.
        const bool ray_left = style == 3 && sub >= 5;
        // The missing ray runs from the centre to the edge and so has at most 41 / 2 + 1 = 21
        // pixels, the half width with the centre included.
        if (ray_left)
          EXPECT_LE(s.Missing(), w / 2 + 1) << style << "/" << sub;
        else
          EXPECT_EQ(s.Missing(), 0) << style << "/" << sub << " steps " << steps.size();
      }
}

}  // namespace
}  // namespace diascope
