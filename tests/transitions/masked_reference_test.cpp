// Every masked effect against a plain model of its frames: a one-bit mask in
// which each frame paints its shapes in black (with the inversion, the second
// mask and the clearing of the effect), a composite of the destination inside
// the frame's update rectangle minus its exclusion rectangle, and for smooth
// frames a gray mask darkened and painted at graded levels. The model is
// written from the rules of each effect, not from the effect's code; the
// drawing primitives (disc, polygon, line) are the canvas it paints with. The
// built effect must show the same pixels after every frame, at Step 1 and at
// larger and uneven steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/numeric.h"
#include "common/random.h"
#include "platform/graphics/display_settings.h"
#include "transitions/block_transition.h"
#include "transitions/circle_transition.h"
#include "transitions/diagonal_transition.h"
#include "transitions/effect_surface.h"
#include "transitions/interlaced_transition.h"
#include "transitions/mask_renderer.h"
#include "transitions/mask_shapes.h"
#include "transitions/radial_transition.h"
#include "transitions/waterfall_transition.h"

namespace diascope {
namespace {

using platform::Bitmap;
using platform::PixelFormat;

// ---- the model's canvas ----------------------------------------------------

struct Box {
  // The right and bottom edges lie outside the box, so r - l is its width and a default Box is
  // empty.
  int l = 0, t = 0, r = 0, b = 0;
  bool empty() const { return r <= l || b <= t; }
  bool has(int x, int y) const { return x >= l && x < r && y >= t && y < b; }
};

// Anything empty after clipping becomes the default box, so loops over it run zero times. With w
// 40, a box from l 50 to r 60 gets r 40 and is returned as {0, 0, 0, 0}.
Box Clipped(Box a, int w, int h) {
  a.l = std::max(a.l, 0);
  a.t = std::max(a.t, 0);
  a.r = std::min(a.r, w);
  a.b = std::min(a.b, h);
  if (a.empty()) return {};
  return a;
}

// An empty operand is dropped, not merged. A default box sits at the origin and would otherwise
// drag the union there: joining {} with {10, 10, 20, 20} must give {10, 10, 20, 20}, not {0, 0,
// 20, 20}.
Box Join(const Box& a, const Box& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return {std::min(a.l, b.l), std::min(a.t, b.t), std::max(a.r, b.r), std::max(a.b, b.b)};
}

// A mask of one value per pixel: 1 white (keep), 0 black (reveal) for hard
// frames; 255..0 for smooth ones.
struct Mask {
  int w = 0, h = 0;
  // Rows follow each other without padding. at() does no bounds check, so a shape has to be
  // clipped to the picture before it is painted.
  std::vector<uint8_t> v;
  Mask(int w_, int h_, uint8_t fill) : w(w_), h(h_), v(static_cast<size_t>(w_) * h_, fill) {}
  uint8_t& at(int x, int y) { return v[static_cast<size_t>(y) * w + x]; }
};

// Paints a value: 0 into a hard mask, a gray level into a smooth one. A gray
// level never raises a pixel that an earlier, older shape already lowered:
// the soft edge trails the front.
class Paint : public SpanSink {
 public:
  Paint(Mask& m, uint8_t value) : m_(m), value_(value) {}
  // Taking the minimum makes painting repeatable: shapes of one frame may overlap, as the corners
  // of an interlaced inset do, without changing the result. x1 itself is not painted.
  void Span(int y, int x0, int x1) override {
    for (int x = x0; x < x1; ++x) m_.at(x, y) = std::min(m_.at(x, y), value_);
  }

 private:
  Mask& m_;
  uint8_t value_;
};

// What a model frame reports: its update and exclusion rectangles.
struct FrameRects {
  // Both may reach past the picture, for example around a circle's centre on an edge; ModelRun
  // clips them before use.
  Box update, exclusion;
};

// The model of one effect: base frame count and the shapes of a frame.
class Model {
 public:
  virtual ~Model() = default;
  // Base frames are numbered from 1 to T0. A hard run stops before T0, because Schedule leaves out
  // the total, while a smooth run paints index T0 as well and then goes on fading.
  virtual int T0() const = 0;
  // Paints, in `value`, the shapes of every frame index in (last, current].
  virtual void Frame(Mask& m, uint8_t value, int last, int current, FrameRects& rects) = 0;
  // When set, ModelRun flips the whole mask after the shapes are painted, so the pixels outside
  // the shape are the ones revealed.
  virtual bool Invert() const { return false; }
  // When set, a pixel that was copied once is not copied again, even if the mask turns black there
  // a second time.
  virtual bool SecondMask() const { return false; }
  // When set, the update rectangle of the mask is made white again after a frame, so the next
  // frame reveals just its own shapes.
  virtual bool ClearAfterFrame() const { return false; }
  // A smooth frame's new shapes: each index of (last, upto] at its own gray
  // level, on pixels not painted before.
  virtual void GradedShapes(Mask& gray, int last, int upto, const std::function<uint8_t(int)>& level) {
    // One index at a time, so that each gets its own gray level. Models such as the diagonal and
    // the radial one keep counters between calls, so the indices must come in order and once each.
    for (int i = last + 1; i <= upto; ++i) {
      FrameRects rects{{0, 0, gray.w, gray.h}, {}};
      // What index i reveals, as a hard frame of Step 1 would.
      Mask bits(gray.w, gray.h, 1);
      // The rectangles are ignored here; only the painted bits count. Passing i - 1 and i makes
      // the model advance by exactly one index.
      Frame(bits, 0, i - 1, i, rects);
      if (Invert())
        for (uint8_t& b : bits.v) b ^= 1;
      // 255 marks a pixel not painted yet, so the first index to reveal a pixel sets its level. An
      // opening disc of radius 6 also covers the disc of radius 5, but only the new ring gets the
      // level of index 6.
      for (int y = 0; y < gray.h; ++y)
        for (int x = 0; x < gray.w; ++x)
          if (bits.at(x, y) == 0 && gray.at(x, y) == 255) gray.at(x, y) = level(i);
    }
  }
};

// ---- models ----------------------------------------------------------------

class BlockModel : public Model {
 public:
  // Works out the grid and the full reveal order once; Frame then only looks cells up. Dual fronts
  // are switched off for style 1, whose order is random in the effect.
  BlockModel(int w, int h, int style, int sub, int bw, int bh, bool puzzle, bool dual, const BlockShapes* pieces)
      : w_(w), h_(h), style_(style), dual_(dual && style != 1), pieces_(pieces) {
    // Blocks along one side: the rounded quotient, kept between 1 and the extent so that no block
    // is narrower than a pixel. A puzzle raises blocks under 15 pixels: 300 / 8 rounds to 38, 300
    // / 38 is 7, so the count becomes 300 / 15 = 20.
    auto count = [puzzle](int extent, int block) {
      int n = static_cast<int>(Round(static_cast<long double>(extent) / block));
      n = std::max(n, 1);
      if (puzzle && extent / n < 15) n = static_cast<int>(Trunc(static_cast<long double>(extent) / 15));
      return std::max(1, std::min(n, extent));
    };
    cols_ = count(w, bw);
    rows_ = count(h, bh);
    // Dual fronts take the order from both ends at once, so a reversed order would reveal the same
    // pairs of cells. The even substyle is therefore run as the odd one before it.
    if (dual_ && (style == 2 || style == 3) && sub % 2 == 0) --sub;
    // Turns a 1-based row and column into the 0-based index counted row by row; with 6 columns,
    // row 2 column 3 is cell 8.
    auto cell = [this](int r, int c) { return (r - 1) * cols_ + (c - 1); };  // 1-based
    std::vector<int> o;
    const int R = rows_, C = cols_;
    auto add = [&o, &cell](int r, int c) { o.push_back(cell(r, c)); };
    switch (style) {
      // Substyles come in pairs that build the same order here; the even one of a pair is reversed
      // after the switch.
      case 2:
        if (sub <= 2)
          for (int r = 1; r <= R; ++r)
            for (int c = 1; c <= C; ++c) add(r, c);
        else if (sub <= 4)
          for (int r = R; r >= 1; --r)
            for (int c = 1; c <= C; ++c) add(r, c);
        else if (sub <= 6)
          for (int c = 1; c <= C; ++c)
            for (int r = 1; r <= R; ++r) add(r, c);
        else
          for (int c = C; c >= 1; --c)
            for (int r = 1; r <= R; ++r) add(r, c);
        break;
      // A serpentine: even rows (or columns) run backwards, so consecutive cells are neighbours
      // even where a line ends. With 3 columns the order starts 0, 1, 2, 5, 4, 3.
      case 3:
        if (sub <= 2)
          for (int r = 1; r <= R; ++r)
            for (int i = 1; i <= C; ++i) add(r, r % 2 == 1 ? i : C + 1 - i);
        else
          for (int c = 1; c <= C; ++c)
            for (int i = 1; i <= R; ++i) add(c % 2 == 1 ? i : R + 1 - i, c);
        break;
      case 4: {
        // Walk the spiral cell by cell, turning when the next cell is off
        // the grid or already taken.
        std::vector<bool> taken(static_cast<size_t>(R * C), false);
        // Row and column are 1-based; the walk starts in the top-left corner, or in the top-right
        // one for the counter-clockwise spirals.
        int r = 1, c = sub <= 2 ? 1 : C;
        // clockwise: right, down, left, up; counter-clockwise: left, down, right, up
        const int dr[] = {0, 1, 0, -1};
        const int dc_cw[] = {1, 0, -1, 0}, dc_ccw[] = {-1, 0, 1, 0};
        const int* dc = sub <= 2 ? dc_cw : dc_ccw;
        int d = 0;
        for (int k = 0; k < R * C; ++k) {
          add(r, c);
          taken[static_cast<size_t>(cell(r, c))] = true;
          // Four turns at most, so the search also ends on the last cell, where no neighbour is
          // free. The step after it leads to a useless position, but the outer loop is over by
          // then. A 2 x 2 grid walked clockwise gives cells 0, 1, 3, 2.
          for (int turn = 0; turn < 4; ++turn) {
            const int nr = r + dr[d], nc = c + dc[d];
            if (nr >= 1 && nr <= R && nc >= 1 && nc <= C && !taken[static_cast<size_t>(cell(nr, nc))]) break;
            d = (d + 1) % 4;
          }
          r += dr[d];
          c += dc[d];
        }
        break;
      }
      default:
        // The plain row order stands in for style 1. The random test takes only the grid and the
        // cell boxes from such a model, not its order.
        for (int i = 0; i < R * C; ++i) o.push_back(i);
    }
    // This must follow the switch, which builds only the forward orders. An even spiral thus runs
    // from the middle outwards.
    if (style >= 2 && style <= 4 && sub % 2 == 0) std::reverse(o.begin(), o.end());
    order_ = o;
  }
  int T0() const override {
    // With dual fronts a frame takes one cell from each end: 30 cells need 15 frames, 5 cells need
    // 3, the last of them showing the middle cell alone.
    const int n = cols_ * rows_;
    return dual_ ? (n + 1) / 2 : n;
  }
  int cols() const { return cols_; }
  int rows() const { return rows_; }
  // Cell (row r, column k), 1-based.
  Box CellBox(int r, int k) const {
    // Position of grid line i. Neighbouring cells ask for the same line and so meet without gap or
    // overlap, and the last line is the extent itself whatever the rounding did. For 53 pixels in
    // 6 columns the lines start 0, 9, 18.
    auto edge = [](int extent, int count, int i) {
      if (i == 0) return 0;
      if (i == count) return extent;
      return static_cast<int>(Round(static_cast<long double>(extent) / count * i));
    };
    return {edge(w_, cols_, k - 1), edge(h_, rows_, r - 1), edge(w_, cols_, k), edge(h_, rows_, r)};
  }
  // Frame f takes order_[f - 1], and with dual fronts also order_[n - f] from the far end. The
  // boxes of all cells painted in the step are joined into one update rectangle.
  void Frame(Mask& m, uint8_t value, int last, int current, FrameRects& rects) override {
    Paint p(m, value);
    const int n = cols_ * rows_;
    Box changed;
    for (int f = last + 1; f <= current; ++f) {
      std::vector<int> cells{order_[static_cast<size_t>(f - 1)]};
      // With an odd number of cells the two fronts meet on the middle one: for n = 5 and f = 3
      // both indices are 2, and the cell is taken once.
      if (dual_ && n - f != f - 1) cells.push_back(order_[static_cast<size_t>(n - f)]);
      for (int c : cells) {
        const int r = c / cols_ + 1, k = c % cols_ + 1;
        const Box cellbox = CellBox(r, k);
        if (pieces_) {
          // The outline of a jigsaw piece is the effect's own drawing.
          pieces_->PaintCell(p, c);
          // The box grows by tab() on every side because ModelRun copies only inside the update
          // rectangle; anything the piece paints beyond its cell would otherwise be cut off.
          const int t = pieces_->tab();
          changed = Join(changed, {cellbox.l - t, cellbox.t - t, cellbox.r + t, cellbox.b + t});
        } else {
          for (int y = cellbox.t; y < cellbox.b; ++y) p.Span(y, cellbox.l, cellbox.r);
          changed = Join(changed, cellbox);
        }
      }
    }
    // Style 1 reports the whole picture as its update rectangle, the other styles only the cells
    // of this step.
    rects.update = style_ == 1 ? Box{0, 0, w_, h_} : changed;
  }

 private:
  int w_, h_, style_;
  bool dual_;
  // Not owned and null for plain rectangular cells. The shapes it points to have to outlive the
  // model.
  const BlockShapes* pieces_;
  int cols_, rows_;
  // 0-based cell indices in the order they are revealed; entry 0 belongs to frame 1.
  std::vector<int> order_;
};

class DiagonalModel : public Model {
 public:
  DiagonalModel(int w, int h, int style, int sub, bool smooth)
      : w_(w), h_(h), style_(style), sub_(sub), smooth_(smooth) {}
  // The number of slanted lines that cross the picture; a 41 x 26 picture has 66.
  int T0() const override { return w_ + h_ - 1; }
  bool ClearAfterFrame() const override { return !smooth_; }
  // Line k (1-based) of the top-left or the bottom-left sweep.
  void Line(Paint& p, bool bottom_left, int k, Box& changed) const {
    if (k < 1 || k > T0()) return;
    for (int y = 0; y < h_; ++y) {
      const int x = bottom_left ? k - h_ + y : k - 1 - y;
      if (x >= 0 && x < w_) {
        p.Span(y, x, x + 1);
        changed = Join(changed, {x, y, x + 1, y + 1});
      }
    }
  }
  // Style 1 has one front: odd substyles count lines upwards, even ones from the far end, and
  // substyles from 3 on start at the bottom. Widening the update to 16-pixel squares reveals
  // nothing more, since the cleared mask is black only on this frame's lines; {3, 5, 4, 6} is
  // reported as {0, 0, 16, 16}.
  void Frame(Mask& m, uint8_t value, int last, int current, FrameRects& rects) override {
    Paint p(m, value);
    Box changed;
    const int n = T0();
    if (style_ == 1) {
      const bool bl = sub_ >= 3;
      for (int f = last + 1; f <= current; ++f) Line(p, bl, sub_ % 2 == 1 ? f : n + 1 - f, changed);
    } else {
      // Two fronts at half speed; the larger half of an odd step goes to the
      // first front on odd frames, to the second on even ones.
      const int step = current - last;
      // A step of 5 gives 3 lines to the first front on an odd frame and 2 on an even one. At a
      // step of 1 the small half is 0, so the fronts simply take turns.
      const int big = step - step / 2, small = step / 2;
      const int first = current % 2 == 1 ? big : small, second = step - first;
      const bool bl = sub_ == 2 || sub_ == 4;
      // Substyles 1 and 2 close in from both ends, 3 and 4 open from the middle. With 66 lines m0
      // is 33: the first front draws 33, 32, 31 and the second 34, 35, 36.
      const int m0 = (n + 1) / 2;
      for (int i = 0; i < first; ++i) {
        ++a_;
        Line(p, bl, sub_ <= 2 ? a_ : m0 + 1 - a_, changed);
      }
      for (int i = 0; i < second; ++i) {
        ++b_;
        Line(p, bl, sub_ <= 2 ? n + 1 - b_ : m0 + b_, changed);
      }
    }
    // Reported as 16 x 16 squares along the band.
    if (!changed.empty())
      rects.update = {changed.l / 16 * 16, changed.t / 16 * 16, (changed.r + 15) / 16 * 16, (changed.b + 15) / 16 * 16};
    else
      rects.update = {};
  }

 private:
  int w_, h_, style_, sub_;
  bool smooth_;
  // Lines drawn so far by the first and the second front of style 2. They carry over from frame to
  // frame, so a model serves a single run from its first frame.
  int a_ = 0, b_ = 0;
};

class InterlacedModel : public Model {
 public:
  InterlacedModel(int w, int h, int style, int sub, bool smooth) : w_(w), h_(h), style_(style), sub_(sub) {
    rows_ = !(sub == 2 || sub == 5 || sub == 6 || sub == 9 || sub == 10);
    n_ = rows_ ? h : w;
    // Some smooth variants draw two base frames per index, which halves the number of painting
    // frames.
    two_ = smooth && (style == 2 || sub == 1 || sub == 2);
  }
  // For a 40 x 26 picture, style 2 takes 13 frames hard and 7 in pairs; style 1 over rows takes 26
  // hard and 13 in pairs.
  int T0() const override {
    const int m = std::min(w_, h_);
    if (style_ == 2) return two_ ? (m + 3) / 4 : (m + 1) / 2;
    if (two_) return n_ / 2;
    return n_;
  }
  bool ClearAfterFrame() const override { return style_ == 2; }
  // The line (or inset) base frame f draws; outside the picture for none.
  int LineOf(int f) const {
    if (style_ == 2) {
      // Odd frames take even insets from the border inwards, even frames take odd insets from the
      // middle outwards. With a shorter side of 26, q is 14 and the frames give 0, 13, 2, 11, 4;
      // inset 13 is past the middle and Draw skips it.
      const int q = ((std::min(w_, h_) - 1) / 4) * 2 + 2;
      return f % 2 == 1 ? f - 1 : q - (f - 1);
    }
    const int N = n_;
    // The highest odd line: 25 for 26 lines, 21 for 23. The counts of even and odd lines below
    // differ by one when N is odd.
    const int last = N % 2 == 0 ? N - 1 : N - 2;
    const int even = N / 2 + N % 2;
    const int odd = N / 2;
    switch (sub_) {
      case 1:
      // Even lines come down from the top while odd lines climb from the bottom: for 26 lines the
      // frames draw 25, 0, 23, 2, 21.
      case 2: return f % 2 == 0 ? f - 2 : last - f + 1;
      case 3:
      // All even lines downwards first, then the odd ones upwards. With 23 lines, frames 1 to 12
      // draw 0 to 22, frame 13 draws 21 and frame 23 draws 1.
      case 5: return f <= even ? 2 * (f - 1) : last - 2 * (f - even - 1);
      case 4:
      case 6: return f <= even ? last - 2 * (f - 1) : 2 * (f - even - 1);
      // The second phase draws lines 1, 3, 5, ... (or the even lines from the
      // end), so no frame draws outside the picture.
      case 7:
      case 9: return f <= even ? 2 * (f - 1) : 2 * (f - even) - 1;
      default: {
        // The highest even line, where the second phase starts its climb: 22 for 23 lines, 24 for
        // 26.
        const int top_even = N % 2 == 1 ? N - 1 : N - 2;
        return f <= odd ? last - 2 * (f - 1) : top_even - 2 * (f - odd - 1);
      }
    }
  }
  void Draw(Paint& p, int f, Box& changed) const {
    const int g = LineOf(f);
    if (style_ == 2) {
      // Style 2 draws a rectangle outline one pixel thick, g pixels in from each side. An inset
      // past the middle would have crossed edges, so it is left out.
      const int x1 = w_ - g - 1, y1 = h_ - g - 1;
      if (g < 0 || g > x1 || g > y1) return;
      for (int x = g; x <= x1; ++x) {
        p.Span(g, x, x + 1);
        p.Span(y1, x, x + 1);
      }
      for (int y = g; y <= y1; ++y) {
        p.Span(y, g, g + 1);
        p.Span(y, x1, x1 + 1);
      }
      changed = Join(changed, {g, g, x1 + 1, y1 + 1});
      return;
    }
    if (g < 0 || g >= n_) return;
    if (rows_) {
      p.Span(g, 0, w_);
      changed = Join(changed, {0, g, w_, g + 1});
    } else {
      for (int y = 0; y < h_; ++y) p.Span(y, g, g + 1);
      changed = Join(changed, {g, 0, g + 1, h_});
    }
  }
  void Frame(Mask& m, uint8_t value, int last, int current, FrameRects& rects) override {
    Paint p(m, value);
    Box changed;
    for (int i = last + 1; i <= current; ++i) {
      // Index i stands for base frames 2i - 1 and 2i, so both directions advance in the same
      // frame.
      if (two_) {
        Draw(p, 2 * i - 1, changed);
        Draw(p, 2 * i, changed);
      } else {
        Draw(p, i, changed);
      }
    }
    rects.update = changed;
  }

 private:
  int w_, h_, style_, sub_;
  bool rows_, two_;
  int n_;
};

class WaterfallModel : public Model {
 public:
  // The lines that grow are columns for down and up and rows for left and right; l_ is how far a
  // line has to travel, and progress_ holds one length per line.
  WaterfallModel(int w, int h, TTEEffectDirection d) : w_(w), h_(h), d_(d) {
    columns_ = d == TTEEffectDirection::tedDown || d == TTEEffectDirection::tedUp;
    l_ = columns_ ? h : w;
    progress_.assign(static_cast<size_t>(columns_ ? w : h), 0);
  }
  // Four fifths of the travel, rounded down: 31 pixels give 24 frames.
  int T0() const override { return 80 * l_ / 100; }
  // One draw per line for the whole frame; the growth of step x r pixels
  // fades as step pieces of r, the piece nearest the front the newest.
  void GradedShapes(Mask& gray, int last, int upto, const std::function<uint8_t(int)>& level) override {
    const int step = upto - last;
    for (size_t i = 0; i < progress_.size(); ++i) {
      const int before = progress_[i];
      // Drawn before the length is checked, so a finished line uses up a number too. Skipping it
      // would shift the numbers of all lines after it.
      const int r = random(4);
      if (r > 0 && before < l_) progress_[i] = std::min(l_, before + step * r);
      for (int k = before; k < progress_[i]; ++k) {
        const int x = Across(static_cast<int>(i), k), y = Along(static_cast<int>(i), k);
        // With r = 3 and a step of 5, pixels 0 to 2 of the growth belong to index last + 1 and
        // pixels 12 to 14 to last + 5. The loop does not run when r is 0, so the division is never
        // by zero.
        if (gray.at(x, y) == 255) gray.at(x, y) = level(last + 1 + (k - before) / r);
      }
    }
  }
  // Across and Along turn a distance k from the starting edge into x and y; the directions that
  // start at the right or the bottom count backwards.
  int Across(int line, int k) const {
    if (d_ == TTEEffectDirection::tedRight) return k;
    if (d_ == TTEEffectDirection::tedLeft) return w_ - 1 - k;
    return line;
  }
  int Along(int line, int k) const {
    if (d_ == TTEEffectDirection::tedUp) return h_ - 1 - k;
    if (d_ == TTEEffectDirection::tedDown) return k;
    return line;
  }
  void Frame(Mask& m, uint8_t value, int last, int current, FrameRects& rects) override {
    Paint p(m, value);
    const int step = current - last;
    // The band to update runs from the shortest line before the step to the longest line after it.
    // Every pixel painted in this frame lies in between.
    int least = l_, most = 0;
    for (size_t i = 0; i < progress_.size(); ++i) {
      const int before = progress_[i];
      least = std::min(least, before);
      const int r = random(4);
      if (r > 0 && before < l_) progress_[i] = std::min(l_, before + step * r);
      const int after = progress_[i];
      most = std::max(most, after);
      const int line = static_cast<int>(i);
      for (int k = before; k < after; ++k) {
        int x = line, y = k;
        if (d_ == TTEEffectDirection::tedUp) y = h_ - 1 - k;
        if (d_ == TTEEffectDirection::tedRight) x = k, y = line;
        if (d_ == TTEEffectDirection::tedLeft) x = w_ - 1 - k, y = line;
        p.Span(y, x, x + 1);
      }
    }
    // The band is measured from the starting edge, so up and left mirror it into picture
    // coordinates.
    switch (d_) {
      case TTEEffectDirection::tedUp: rects.update = {0, h_ - most, w_, h_ - least}; break;
      case TTEEffectDirection::tedRight: rects.update = {least, 0, most, h_}; break;
      case TTEEffectDirection::tedLeft: rects.update = {w_ - most, 0, w_ - least, h_}; break;
      default: rects.update = {0, least, w_, most};
    }
  }

 private:
  int w_, h_;
  TTEEffectDirection d_;
  bool columns_;
  int l_;
  std::vector<int> progress_;
};

class CircleModel : public Model {
 public:
  // dx and dy are the distances from the centre to the farthest corner, so the final radius covers
  // the picture. For 45 x 31 and style 1 they are 22 and 15: the root of 709 rounds to 27, and t0_
  // is 28.
  CircleModel(int w, int h, int style, int sub) {
    int dx = w / 2, dy = h / 2;
    cx_ = w / 2, cy_ = h / 2;
    if (style == 1) {
      closing_ = sub == 2;
    } else {
      closing_ = sub >= 5;
      // Substyles 5 to 8 use the centres of 1 to 4 in closing form. k runs from 1 to 4, so entry 0
      // of the tables below is never read.
      const int k = (sub - 1) % 4 + 1;
      if (style == 2) {
        const int xs[] = {0, 0, w, 0, w}, ys[] = {0, 0, h, h, 0};
        cx_ = xs[k], cy_ = ys[k];
        dx = w, dy = h;
      } else {
        const int xs[] = {0, 0, w, w / 2, w / 2}, ys[] = {0, h / 2, h / 2, 0, h};
        cx_ = xs[k], cy_ = ys[k];
        if (k <= 2)
          dx = w, dy = h / 2;
        else
          dx = w / 2, dy = h;
      }
    }
    t0_ = static_cast<int>(Round(std::sqrt(static_cast<long double>(dx) * dx + static_cast<long double>(dy) * dy))) + 1;
  }
  int T0() const override { return t0_; }
  bool Invert() const override { return closing_; }
  bool SecondMask() const override { return true; }
  Box Around(int r) const { return {cx_ - r, cy_ - r, cx_ + r, cy_ + r}; }
  // A negative amount grows the box; Frame uses that to widen a square by the step.
  static Box Shrunk(Box b, int by) { return {b.l + by, b.t + by, b.r - by, b.b - by}; }
  void Frame(Mask& m, uint8_t value, int last, int current, FrameRects& rects) override {
    Paint p(m, value);
    const Clip clip(m.w, m.h);
    const int step = current - last;
    // Opening: the disc's radius is the frame number. The exclusion is a square inside the
    // previous disc, all of it already revealed. For a previous radius of 20, q is 14 and the
    // square reaches 13 pixels from the centre, its corners about 18.4 away.
    if (!closing_) {
      const int r = current;
      FillDisc(p, clip, cx_, cy_, r);
      rects.update = Around(r);
      const int rp = r - step;
      if (rp > 0) {
        const int q = static_cast<int>(Round(std::sqrt(static_cast<long double>(rp * rp / 2))));
        rects.exclusion = Shrunk(Around(rp), rp + 1 - q);
      }
    } else {
      // Closing: rho is the radius still showing the old picture. The disc is painted black and
      // the inversion turns it white. The update square is as large as the previous disc's, since
      // the new ring lies between the two; the exclusion is a square inside the remaining disc,
      // where nothing changes yet.
      const int rho = t0_ - current;
      FillDisc(p, clip, cx_, cy_, rho);
      rects.update = Shrunk(Around(rho), -step);
      const int q = static_cast<int>(Round(std::sqrt(static_cast<long double>(rho * rho / 2))));
      Box ex = Shrunk(Around(rho), rho - q);
      const Box prev = Shrunk(Around(rho + step), -step);
      ex = {std::max(ex.l, prev.l), std::max(ex.t, prev.t), std::min(ex.r, prev.r), std::min(ex.b, prev.b)};
      rects.exclusion = ex;
    }
  }

 private:
  int cx_ = 0, cy_ = 0, t0_ = 1;
  bool closing_ = false;
};

class RadialModel : public Model {
 public:
  struct Hand {
    // The hand turns about this point and ends on the ring of pixels just outside the picture.
    MaskPoint pivot;
    // Ring position of the first ray, and the direction: 1 is clockwise, -1 counter-clockwise.
    int start, sense;
    int half = 0;      // 0 full speed, 1 the hand taking the larger half on odd frames, 2 the other
    unsigned corners;  // bit 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left
    // Kept between frames, so Frame has to be called with rising frame numbers.
    int e = 0;         // positions covered so far
  };
  RadialModel(int w, int h, int style, int sub, bool smooth) : w_(w), h_(h), smooth_(smooth) {
    // Both sides are made odd so that there is a middle pixel. A 36 x 24 picture counts as 37 x
    // 25, and the ring around it has P_ = 128 positions.
    b_ = w % 2 == 0 ? w + 1 : w;
    a_ = h % 2 == 0 ? h + 1 : h;
    P_ = 2 * (a_ + b_ + 2);
    const int a = a_, b = b_, P = P_;
    const MaskPoint C{b / 2, a / 2};
    // Ring positions straight above, right of, below and left of the centre. For 37 x 25 they are
    // 20, 52, 84 and 116, a quarter of the ring apart.
    const int U = b / 2 + 2, R = U + P / 4, D = a + b + 3 + (b + 1) / 2, L = a + 2 * b + 4 + (a + 1) / 2;
    // Hard frames divide each step between the two hands of a pair. Smooth frames move both hands
    // by the full step, which is why the frame counts of the paired styles are halved when smooth.
    const int h1 = smooth ? 0 : 1, h2 = smooth ? 0 : 2;
    auto centre = [&](int start, int sense, int half = 0) { hands_.push_back({C, start, sense, half, 0xF}); };
    switch (style) {
      case 1: {
        const int starts[] = {U, U, R, R, D, D, L, L};
        centre(starts[sub - 1], sub % 2 == 1 ? 1 : -1);
        t0_ = P;
        break;
      }
      case 2: {
        struct Pair {
          int s1, d1, s2, d2;
        };
        // A counter-clockwise hand sharing its start with a clockwise one
        // starts one position on.
        const Pair pairs[] = {{U, 1, D, 1},      {U, -1, D, -1},    {R, 1, L, 1},      {R, -1, L, -1},
                              {U, 1, U - 1, -1}, {D, 1, D - 1, -1}, {R, 1, R - 1, -1}, {L, 1, L - 1, -1}};
        const Pair& q = pairs[sub - 1];
        centre(q.s1, q.d1, h1);
        centre(q.s2, q.d2, h2);
        t0_ = smooth ? P / 2 : P;
        break;
      }
      case 3: {
        struct H {
          int s, d;
        };
        const std::vector<std::vector<H>> table = {
            {{U, 1}, {R, 1}, {D, 1}, {L, 1}},           {{U, -1}, {R, -1}, {D, -1}, {L, -1}},
            {{U, 1}, {U - 1, -1}, {D, 1}, {D - 1, -1}}, {{R, 1}, {R - 1, -1}, {L, 1}, {L - 1, -1}},
            {{U, 1}, {D, -1}, {L, 1}, {L, -1}},         {{U, -1}, {R, 1}, {R, -1}, {D, 1}},
            {{U, 1}, {U, -1}, {R, 1}, {L, -1}},         {{L, 1}, {R, -1}, {D, 1}, {D, -1}}};
        for (const H& x : table[static_cast<size_t>(sub - 1)]) centre(x.s, x.d);
        // With a ring of 128 each hand covers 32 positions. In substyle 5 the clockwise hand from
        // 20 ends at 51 and the counter-clockwise one from 84 ends at 53, so 52 is left over. The
        // extra smooth index covers it; substyles 6 to 8 have such a gap on another axis.
        t0_ = P / 4 + (smooth && sub >= 5 ? 1 : 0);
        break;
      }
      case 4:
      case 5: {
        // pivot, fan start (clockwise), fan length, corners it may pass
        struct Fan {
          MaskPoint pivot;
          int first, n;
          unsigned corners;
        };
        // The pivot sits on the ring at the middle of one side, and the fan covers the ring except
        // that side. For the left pivot of a 37 x 25 picture it runs from position 1, the top-left
        // corner, over 103 positions to the bottom-left corner.
        const Fan fans[] = {{{-1, a / 2}, 1, P - a, 2 | 4},
                            {{b, a / 2}, a + b + 3, P - a, 1 | 8},
                            {{b / 2, -1}, b + 2, P - b, 4 | 8},
                            {{b / 2, a}, a + 2 * b + 4, P - b, 1 | 2}};
        if (style == 4) {
          // 1 PL cw, 2 PL ccw, 3 PR ccw, 4 PR cw, 5 PT ccw, 6 PT cw, 7 PB cw, 8 PB ccw
          const bool cw[] = {true, false, false, true, false, true, true, false};
          const Fan& f = fans[(sub - 1) / 2];
          const bool fw = cw[sub - 1];
          // A counter-clockwise hand starts at the last position of the fan, so both directions
          // sweep the same rays.
          hands_.push_back({f.pivot, fw ? f.first : f.first + f.n - 1, fw ? 1 : -1, 0, f.corners});
          t0_ = f.n;
        } else {
          const Fan& f = fans[(sub - 1) / 4];
          // Within each pivot: its first two substyles are "both clockwise"
          // and "both counter-clockwise" (PL, PB) or the other way round (PR,
          // PT); then converging, diverging.
          const int k = (sub - 1) % 4;
          const bool cw_first = (sub - 1) / 4 == 0 || (sub - 1) / 4 == 3;
          Split(f.pivot, f.first, f.n, f.corners, k < 2 ? ((k == 0) == cw_first ? 0 : 1) : k, h1, h2);
          t0_ = smooth ? f.n / 2 : f.n;
        }
        break;
      }
      default: {
        struct Fan {
          MaskPoint pivot;
          int first;
          unsigned corners;
        };
        // The pivot is a corner of the ring and the fan is the half ring made of the two sides
        // away from it, so the opposite corner is the only one a hand passes.
        const Fan fans[] = {{{-1, -1}, b + 2, 4}, {{b, -1}, a + b + 3, 8}, {{-1, a}, 1, 2}, {{b, a}, a + 2 * b + 4, 1}};
        const int n = P / 2;
        if (style == 6) {
          // 1 KTL cw, 2 ccw, 3 KTR ccw, 4 cw, 5 KBL cw, 6 ccw, 7 KBR cw, 8 ccw
          const bool cw[] = {true, false, false, true, true, false, true, false};
          const Fan& f = fans[(sub - 1) / 2];
          const bool fw = cw[sub - 1];
          hands_.push_back({f.pivot, fw ? f.first : f.first + n - 1, fw ? 1 : -1, 0, f.corners});
          t0_ = n;
        } else {
          const Fan& f = fans[(sub - 1) / 4];
          const int k = (sub - 1) % 4;
          const bool cw_first = (sub - 1) / 4 != 1;
          Split(f.pivot, f.first, n, f.corners, k < 2 ? ((k == 0) == cw_first ? 0 : 1) : k, h1, h2);
          t0_ = smooth ? P / 4 : n;
        }
      }
    }
  }
  // Two hands on one fan: 0 both forwards (from the first point and from the
  // middle), 1 both backwards, 2 converging, 3 diverging.
  void Split(MaskPoint pivot, int first, int n, unsigned corners, int kind, int h1, int h2) {
    // mid is the larger half. For n = 103 it is 52: forwards, the hands start at first and first +
    // 52; diverging, they start next to each other at first + 51 and first + 52.
    const int last = first + n - 1, mid = (n + 1) / 2;
    switch (kind) {
      case 0:
        hands_.push_back({pivot, first, 1, h1, corners});
        hands_.push_back({pivot, first + mid, 1, h2, corners});
        break;
      case 1:
        hands_.push_back({pivot, last, -1, h1, corners});
        hands_.push_back({pivot, last - mid, -1, h2, corners});
        break;
      case 2:
        hands_.push_back({pivot, first, 1, h1, corners});
        hands_.push_back({pivot, last, -1, h2, corners});
        break;
      default:
        hands_.push_back({pivot, first + mid - 1, -1, h1, corners});
        hands_.push_back({pivot, first + mid, 1, h2, corners});
    }
  }
  int T0() const override { return t0_; }
  bool ClearAfterFrame() const override { return !smooth_; }
  // Brings a position back into 1 to P_. The added P_ is needed because % keeps the sign of a
  // negative number: with 128 positions, 0 becomes 128, -1 becomes 127 and 129 becomes 1.
  int Wrap(int p) const { return ((p - 1) % P_ + P_) % P_ + 1; }
  // Clockwise from the top-left corner, one pixel outside the picture. For 37 x 25 the corners are
  // positions 1, 39, 65 and 103, the same values that Frame computes in its corners table.
  MaskPoint Ring(int p) const {
    p = Wrap(p);
    const int a = a_, b = b_;
    if (p <= b + 1) return {p - 2, -1};
    if (p <= a + b + 2) return {b, p - b - 3};
    if (p <= a + 2 * b + 3) return {a + 2 * b + 3 - p, a};
    return {-1, 2 * a + 2 * b + 4 - p};
  }
  void Frame(Mask& m, uint8_t value, int last, int current, FrameRects& rects) override {
    Paint p(m, value);
    const Clip clip(w_, h_);
    const int step = current - last;
    const int big = step - step / 2, small = step / 2;
    Box changed;
    auto grow = [&changed](MaskPoint q) { changed = Join(changed, {q.x, q.y, q.x + 1, q.y + 1}); };
    const int corners[] = {1, b_ + 2, a_ + b_ + 3, a_ + 2 * b_ + 4};
    for (Hand& h : hands_) {
      int adv = step;
      if (h.half == 1) adv = current % 2 == 1 ? big : small;
      if (h.half == 2) adv = current % 2 == 1 ? small : big;
      // At a step of 1 the smaller half is 0, so one hand of a pair rests. It must not draw or
      // grow the update box.
      if (adv <= 0) continue;
      const int e0 = h.e, e1 = h.e + adv;
      h.e = e1;
      // The ring position of the e-th ray of this hand; ray 1 is at start.
      auto pos = [&](int e) { return Wrap(h.start + h.sense * (e - 1)); };
      grow(h.pivot);
      if (adv == 1) {
        DrawLine(p, clip, h.pivot, Ring(pos(e1)));
        grow(Ring(pos(e1)));
        continue;
      }
      // pivot, first new ray, the passable corners strictly between the
      // first and the last new position, last new ray
      std::vector<MaskPoint> pts{h.pivot, Ring(pos(e0 + 1))};
      std::vector<std::pair<int, int>> between;
      for (int i = 0; i < 4; ++i) {
        if (!(h.corners & (1u << i))) continue;
        // How far the corner lies from the first new ray in the hand's own direction. A clockwise
        // hand going from position 37 to 41 meets corner 39 at offset 2, inside 1 to 3, so it
        // becomes a vertex. Without it the polygon would cut straight across the corner.
        const int off = ((corners[i] - pos(e0 + 1)) * h.sense % P_ + P_) % P_;
        if (off > 0 && off < adv - 1) between.push_back({off, corners[i]});
      }
      // The vertices must follow the order in which the hand meets the corners, or the outline
      // would cross itself.
      std::sort(between.begin(), between.end());
      for (auto [off, c] : between) pts.push_back(Ring(c));
      pts.push_back(Ring(pos(e1)));
      for (const MaskPoint& q : pts) grow(q);
      FillPolygon(p, clip, pts);
      // the pen draws the outline too
      for (size_t i = 0; i < pts.size(); ++i) DrawLine(p, clip, pts[i], pts[(i + 1) % pts.size()]);
    }
    rects.update = changed;
  }

 private:
  int w_, h_;
  bool smooth_;
  int b_, a_, P_;
  std::vector<Hand> hands_;
  int t0_ = 1;
};

// ---- running the model and the effect --------------------------------------

// Distinct pixels in both pictures, so that a pixel taken from the wrong
// place shows.
Bitmap Picture(int w, int h, uint32_t seed) {
  Bitmap b(w, h, PixelFormat::pf32bit);
  uint32_t s = seed;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      s = s * 1103515245u + 12345u;
      // The top byte stays 0, so these pixels can be compared directly with the shots of
      // EffectRun, which are masked to 24 bits.
      b.row32(y)[x] = (s >> 8) & 0xFFFFFF;
    }
  return b;
}

// The frames a run executes: CurrentFrame values below TotalFrames reached
// with the steps given (cycled).
std::vector<int> Schedule(int total, const std::vector<int>& steps) {
  // The total itself is not a frame: with total 12 and steps 3, 1, 4, 2, 5 the frames are 3, 4, 8
  // and 10. The list is empty if the first step already reaches the total. Steps must be positive,
  // or the loop would not end.
  std::vector<int> frames;
  int f = 0;
  for (size_t i = 0;; ++i) {
    f += steps[i % steps.size()];
    if (f >= total) break;
    frames.push_back(f);
  }
  return frames;
}

// The model's pictures after each frame of the schedule.
std::vector<Bitmap> ModelRun(Model& model, const Bitmap& src, const Bitmap& dst, int w, int h, int smoothing,
                             const std::vector<int>& steps) {
  std::vector<Bitmap> out;
  Bitmap work = src;
  const int t0 = model.T0();
  if (smoothing == 0) {
    // mask holds the shapes as painted, cleared or flipped by the model's rules; revealed turns
    // from 1 to 0 once a pixel has been copied.
    Mask mask(w, h, 1), revealed(w, h, 1);
    int last = 0;
    for (int f : Schedule(t0, steps)) {
      FrameRects rects{{0, 0, w, h}, {}};
      model.Frame(mask, 0, last, f, rects);
      const Box up = Clipped(rects.update, w, h), ex = Clipped(rects.exclusion, w, h);
      // The flip is not undone before the next frame. After a closing disc the mask is white
      // inside it; painting a smaller disc and flipping again leaves, within the old disc, only
      // the ring between the two black. Further out the mask changes from frame to frame, and the
      // second mask keeps those pixels from being copied again.
      if (model.Invert())
        for (uint8_t& v : mask.v) v ^= 1;
      for (int y = up.t; y < up.b; ++y)
        for (int x = up.l; x < up.r; ++x) {
          if (ex.has(x, y) || mask.at(x, y) != 0) continue;
          if (model.SecondMask() && revealed.at(x, y) == 0) continue;  // revealed before: not copied again
          work.row32(y)[x] = dst.row32(y)[x];
          revealed.at(x, y) = 0;
        }
      // Clearing has to wait until the copy above has read the mask. The update rectangle is
      // enough, as it encloses all that the frame painted inside the picture.
      if (model.ClearAfterFrame())
        for (int y = up.t; y < up.b; ++y)
          for (int x = up.l; x < up.r; ++x) mask.at(x, y) = 1;
      out.push_back(work);
      last = f;
    }
    return out;
  }
  const SmoothLevels v = SmoothingValues(smoothing);
  // The shape painted at index t0 still needs its fade, so c - 1 frames follow. At level 3, where
  // c is 31, a 41 x 26 diagonal runs to 66 + 30 = 96.
  const int total = t0 + v.c - 1;
  Mask gray(w, h, 255);
  int last = 0;
  for (int f : Schedule(total, steps)) {
    const int step = f - last;
    // Older pixels are darkened before the new shapes are painted; the other way round, new shapes
    // would lose a step of brightness at once. The cap at hi changes nothing visible, since a
    // fading pixel is never brighter than hi. Pixels at 255 are skipped because they are not
    // painted yet.
    if (last > 0) {
      const int dec = std::min(step * v.s, v.hi);
      for (uint8_t& g : gray.v)
        if (g != 255) g = static_cast<uint8_t>(std::max(0, g - dec));
    }
    // From index t0 on there are no new shapes, only fading.
    if (last < t0)
      model.GradedShapes(gray, last, std::min(f, t0), [&](int i) {
        // Gives index i the level it would have if it had been painted in its own frame and
        // darkened since. At level 3 (hi 247, s 8) and a step of 5, the newest index gets 247 and
        // the oldest 247 - 32 = 215. A level under lo drops to 0.
        const int level = v.hi - (f - i) * v.s;
        return static_cast<uint8_t>(level < v.lo ? 0 : level);
      });
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const int m = gray.at(x, y);
        const uint32_t s = src.row32(y)[x], d = dst.row32(y)[x];
        uint32_t px = 0;
        for (int c = 0; c < 3; ++c) {
          const int sc = (s >> (8 * c)) & 0xFF, dc = (d >> (8 * c)) & 0xFF;
          // Computed from the two pictures, not from the last frame, so rounding does not add up.
          // m = 255 gives the source exactly, and m = 0 the destination, because a difference of
          // at most 255 divided by 256 truncates to 0.
          px |= static_cast<uint32_t>(dc + ((sc - dc) * (m + 1)) / 256) << (8 * c);
        }
        work.row32(y)[x] = px;
      }
    out.push_back(work);
    last = f;
  }
  return out;
}

// The effect's pictures after each frame of the same schedule, driven
// through its frame operations as the engine's loop drives them. With a
// surface (showing the source picture, as when a pass starts), a smooth
// frame draws onto it and the pictures are taken from there.
std::vector<Bitmap> EffectRun(TMaskedTransition& fx, const Bitmap& src, const Bitmap& dst, int w, int h,
                              const std::vector<int>& steps, int& total_out, bool with_surface = false) {
  std::vector<Bitmap> out;
  // The bitmaps get the width the effect works with, which may exceed the picture's; only the
  // first w columns are filled and read back.
  const int mw = fx.AdjustWidth(w);
  Bitmap s(mw, h, PixelFormat::pf32bit), d(mw, h, PixelFormat::pf32bit), work(mw, h, PixelFormat::pf32bit);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      s.row32(y)[x] = src.row32(y)[x];
      d.row32(y)[x] = dst.row32(y)[x];
    }
  TTETransitionData data;
  data.Width = w;
  data.Height = h;
  data.Src = &s;
  data.Dst = &d;
  // A hard run draws over the source bitmap itself. A smooth one needs a separate bitmap, because
  // each blend reads the source again.
  data.Bitmap = fx.RanSmooth() || fx.IsSmooth() ? &work : &s;
  std::unique_ptr<TTERenderWindow> surface;
  if (with_surface) {
    surface = std::make_unique<TTERenderWindow>(src);
    data.Surface = surface.get();
  }
  const Bitmap& shown = with_surface && fx.IsSmooth() ? surface->Pixels() : *data.Bitmap;
  int total = 0;
  fx.Initialize(data, total);
  total_out = total;
  int last = 0;
  for (int f : Schedule(total, steps)) {
    fx.ExecuteFrame(data, f, f - last, total, last);
    // A copy is taken because the next frame draws into the same bitmap. The top byte is masked
    // off so that it does not count in comparisons.
    Bitmap shot(w, h, PixelFormat::pf32bit);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) shot.row32(y)[x] = shown.row32(y)[x] & 0xFFFFFF;
    out.push_back(shot);
    last = f;
  }
  fx.Finalize(data);
  return out;
}

// First differing frame, or -1; `where` tells the pixel.
int FirstDifference(const std::vector<Bitmap>& a, const std::vector<Bitmap>& b, int w, int h, std::string& where) {
  // A wrong number of frames returns 0, which the caller's check against -1 also reports.
  // Otherwise the result is the 1-based place in the schedule, not the frame number: with steps of
  // 7, a result of 2 means frame 14.
  if (a.size() != b.size()) {
    where = "frame counts " + std::to_string(a.size()) + " and " + std::to_string(b.size());
    return 0;
  }
  for (size_t f = 0; f < a.size(); ++f) {
    int n = 0, fx = -1, fy = -1;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if ((a[f].row32(y)[x] & 0xFFFFFF) != (b[f].row32(y)[x] & 0xFFFFFF)) {
          if (n++ == 0) fx = x, fy = y;
        }
    if (n) {
      where = std::to_string(n) + " pixels, first " + std::to_string(fx) + "," + std::to_string(fy);
      return static_cast<int>(f) + 1;
    }
  }
  return -1;
}

// Single steps, large ones, and a mix of odd and even steps that makes paired fronts and hands
// share them out unequally.
const std::vector<std::vector<int>> kSteps = {{1}, {7}, {3, 1, 4, 2, 5}};

struct Case {
  std::string name;
  std::function<std::unique_ptr<TMaskedTransition>()> effect;
  std::function<std::unique_ptr<Model>(bool smooth)> model;
  // False where the effect stays hard whatever the smoothing level, as with blocks and the second
  // diagonal style.
  bool smooth_allowed = true;
};

void Compare(const Case& c, int w, int h) {
  const Bitmap src = Picture(w, h, 1), dst = Picture(w, h, 2);
  for (int smoothing : {0, 3}) {
    if (smoothing && !c.smooth_allowed) continue;
    for (const auto& steps : kSteps) {
      auto fx = c.effect();
      fx->SetSmoothingLevel(static_cast<uint16_t>(smoothing));
      const bool smooth = fx->IsSmooth();
      ASSERT_EQ(smooth, smoothing > 0) << c.name;
      // Both runs draw the same random numbers (the waterfall's).
      set_rand_seed(77);
      // Models carry progress from frame to frame, so a new one is built for each list of steps.
      auto model = c.model(smooth);
      const std::vector<Bitmap> expected = ModelRun(*model, src, dst, w, h, smoothing, steps);
      for (bool with_surface : {false, true}) {
        if (with_surface && !smooth) continue;
        // Seeded again before each effect run, so that the run on the surface draws the same
        // numbers as the one before it and as the model.
        set_rand_seed(77);
        int total = 0;
        const std::vector<Bitmap> got = EffectRun(*fx, src, dst, w, h, steps, total, with_surface);
        EXPECT_EQ(total, smoothing ? model->T0() + SmoothingValues(smoothing).c - 1 : model->T0()) << c.name;
        std::string where;
        const int f = FirstDifference(expected, got, w, h, where);
        EXPECT_EQ(f, -1) << c.name << " smoothing " << smoothing << " first step " << steps[0]
                         << (with_surface ? " on the surface" : "") << ": " << where;
      }
    }
  }
}

// The returned function holds its arguments by value and can outlive this call. The style is set
// first because changing it resets the substyle; extra runs last and may be empty.
template <class Fx>
std::function<std::unique_ptr<TMaskedTransition>()> Make(int style, int sub, std::function<void(Fx&)> extra = {}) {
  return [=] {
    auto fx = std::make_unique<Fx>();
    fx->SetStyle(static_cast<uint16_t>(style));
    fx->SetSubStyle(static_cast<uint16_t>(sub));
    if (extra) extra(*fx);
    return fx;
  };
}

class MaskedReference : public ::testing::Test {
 protected:
  // Smoothing depends on the display settings, so each test runs under the same fixed ones,
  // whatever the machine has.
  platform::ScopedDisplaySettings display_{32, true};
};

TEST_F(MaskedReference, Blocks) {
  const int w = 53, h = 37;
  const int subs[] = {0, 1, 8, 4, 4};
  for (int style = 2; style <= 4; ++style)
    for (int sub = 1; sub <= subs[style]; ++sub)
      for (bool dual : {false, true})
        for (bool puzzle : {false, true}) {
          auto setup = [=](TBlockTransition& b) {
            // The puzzle sizes give 3 x 2 cells of at least 17 pixels, above the minimum of 15, so
            // the grid is not changed; the plain sizes give 6 x 5.
            b.SetBlockWidth(puzzle ? 17 : 9);
            b.SetBlockHeight(puzzle ? 16 : 7);
            b.SetDual(dual);
            b.SetPuzzle(puzzle);
          };
          Case c{"block " + std::to_string(style) + "/" + std::to_string(sub) + (dual ? " dual" : "") +
                     (puzzle ? " puzzle" : ""),
                 Make<TBlockTransition>(style, sub, setup),
                 [=](bool) -> std::unique_ptr<Model> {
                   // Static because the model keeps a bare pointer and the shapes must outlive
                   // this call. The next call replaces them, so the model before it has to be gone
                   // by then; Compare drops its model at the end of each round.
                   static std::unique_ptr<BlockShapes> pieces;
                   BlockOptions o;
                   o.block_width = puzzle ? 17 : 9;
                   o.block_height = puzzle ? 16 : 7;
                   o.puzzle = puzzle;
                   pieces = std::make_unique<BlockShapes>(w, h, style, sub, o);
                   return std::make_unique<BlockModel>(w, h, style, sub, o.block_width, o.block_height, puzzle, dual,
                                                       puzzle ? pieces.get() : nullptr);
                 },
                 false};
          Compare(c, w, h);
        }
}

// The random order cannot be replayed (it is drawn after a reseed from the
// clock), so each frame is checked to reveal whole new cells, as many as its
// step, dual fronts or not.
TEST_F(MaskedReference, RandomBlocksRevealWholeCellsOncePerIndex) {
  const int w = 53, h = 37;
  const Bitmap src = Picture(w, h, 1), dst = Picture(w, h, 2);
  for (bool dual : {false, true})
    for (const auto& steps : kSteps) {
      TBlockTransition fx;
      fx.SetStyle(1);
      fx.SetBlockWidth(9);
      fx.SetBlockHeight(7);
      fx.SetDual(dual);  // ignored by the random order
      // Used for its geometry only, 6 columns by 5 rows; no frame of it is run.
      const BlockModel grid(w, h, 1, 1, 9, 7, false, false, nullptr);
      int total = 0;
      const std::vector<Bitmap> got = EffectRun(fx, src, dst, w, h, steps, total);
      ASSERT_EQ(total, grid.cols() * grid.rows());
      std::vector<bool> done(static_cast<size_t>(total), false);
      int last = 0;
      const std::vector<int> frames = Schedule(total, steps);
      ASSERT_EQ(frames.size(), got.size());
      for (size_t f = 0; f < got.size(); ++f) {
        int revealed = 0;
        for (int r = 1; r <= grid.rows(); ++r)
          for (int k = 1; k <= grid.cols(); ++k) {
            const Box c = grid.CellBox(r, k);
            int fresh = 0, area = 0;
            for (int y = c.t; y < c.b; ++y)
              for (int x = c.l; x < c.r; ++x) {
                ++area;
                const uint32_t p = got[f].row32(y)[x];
                ASSERT_TRUE(p == src.row32(y)[x] || p == dst.row32(y)[x]);
                // Counts pixels that show the new picture and differ from the old one. Comparing
                // the count with the cell's area therefore relies on the two pictures differing at
                // every pixel.
                fresh += p == dst.row32(y)[x] && p != src.row32(y)[x];
              }
            const size_t i = static_cast<size_t>((r - 1) * grid.cols() + k - 1);
            if (fresh == 0) {
              // A revealed cell has to stay revealed; one that shows only old pixels again fails
              // here.
              ASSERT_FALSE(done[i]) << "cell " << r << "," << k << " lost at frame " << frames[f];
              continue;
            }
            ASSERT_EQ(fresh, area) << "cell " << r << "," << k << " partly shown at frame " << frames[f];
            if (!done[i]) ++revealed;
            done[i] = true;
          }
        // With a step of 5, exactly five cells must be new, even with dual fronts set, since style
        // 1 ignores them.
        ASSERT_EQ(revealed, frames[f] - last) << "frame " << frames[f];
        last = frames[f];
      }
    }
}

TEST_F(MaskedReference, BlockGridWithPuzzleMinimum) {
  BlockModel plain(300, 200, 2, 1, 8, 8, false, false, nullptr);
  EXPECT_EQ(plain.cols(), 38);  // 37.5 rounds to the even 38
  BlockModel puzzle(300, 200, 2, 1, 8, 8, true, false, nullptr);
  EXPECT_EQ(puzzle.cols(), 20);
  TBlockTransition b;
  b.SetBlockWidth(8);
  b.SetBlockHeight(8);
  b.SetPuzzle(true);
  b.SetStyle(2);
  auto shapes = b.Shapes(300, 200);
  EXPECT_EQ(static_cast<BlockShapes*>(shapes.get())->cols(), 20);
}

TEST_F(MaskedReference, Diagonal) {
  for (int style = 1; style <= 2; ++style)
    for (int sub = 1; sub <= 4; ++sub)
      Compare({"diagonal " + std::to_string(style) + "/" + std::to_string(sub), Make<TDiagonalTransition>(style, sub),
               [=](bool smooth) { return std::make_unique<DiagonalModel>(41, 26, style, sub, smooth); }, style == 1},
              41, 26);
}

TEST_F(MaskedReference, Interlaced) {
  // An even and an odd size, because the line tables start and end differently when the number of
  // lines is odd.
  for (auto [w, h] : {std::pair{40, 26}, std::pair{37, 23}}) {
    for (int sub = 1; sub <= 10; ++sub)
      Compare({"interlaced 1/" + std::to_string(sub) + " " + std::to_string(w), Make<TInterlacedTransition>(1, sub),
               [=](bool smooth) { return std::make_unique<InterlacedModel>(w, h, 1, sub, smooth); }},
              w, h);
    Compare({"interlaced 2/1 " + std::to_string(w), Make<TInterlacedTransition>(2, 1),
             [=](bool smooth) { return std::make_unique<InterlacedModel>(w, h, 2, 1, smooth); }},
            w, h);
  }
}

TEST_F(MaskedReference, Waterfall) {
  for (TTEEffectDirection d : {TTEEffectDirection::tedDown, TTEEffectDirection::tedUp, TTEEffectDirection::tedRight,
                               TTEEffectDirection::tedLeft})
    Compare({"waterfall " + std::to_string(static_cast<int>(d)),
             Make<TWaterfallTransition>(1, 1, [d](TWaterfallTransition& t) { t.SetDirection(d); }),
             [=](bool) { return std::make_unique<WaterfallModel>(43, 31, d); }},
            43, 31);
}

TEST_F(MaskedReference, Circle) {
  const int subs[] = {0, 2, 8, 8};
  for (int style = 1; style <= 3; ++style)
    for (int sub = 1; sub <= subs[style]; ++sub)
      Compare({"circle " + std::to_string(style) + "/" + std::to_string(sub), Make<TCircleTransition>(style, sub),
               [=](bool) { return std::make_unique<CircleModel>(45, 31, style, sub); }},
              45, 31);
}

TEST_F(MaskedReference, Radial) {
  const int subs[] = {0, 8, 8, 8, 8, 16, 8, 16};
  // The first size is even and is rounded up to 37 x 25 in the model, so part of the geometry lies
  // outside the picture; the second is odd already and is used as it is.
  for (auto [w, h] : {std::pair{36, 24}, std::pair{31, 21}})
    for (int style = 1; style <= 7; ++style)
      for (int sub = 1; sub <= subs[style]; ++sub)
        Compare({"radial " + std::to_string(style) + "/" + std::to_string(sub) + " " + std::to_string(w),
                 Make<TRadialTransition>(style, sub),
                 [=](bool smooth) { return std::make_unique<RadialModel>(w, h, style, sub, smooth); }},
                w, h);
}

}  // namespace
}  // namespace diascope
