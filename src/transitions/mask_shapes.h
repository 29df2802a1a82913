#pragma once
// The shapes the masked effects paint, rasterised as horizontal runs of
// pixels. Every shape is clipped to the picture and handed to a SpanSink row
// by row, so a frame touches exactly the pixels its shapes cover: the sink
// decides whether a run reveals destination pixels, lowers gray levels or
// just marks a mask.
//
// Coordinates are pixel coordinates; a shape covers a pixel when the pixel's
// centre lies inside it. Polygon vertices are pixel positions, so polygons
// sharing an edge leave no pixel between them.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "common/numeric.h"
#include "platform/graphics/bitmap.h"

namespace diascope {

// A rectangle, left/top inclusive, right/bottom exclusive.
struct MaskBox {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool empty() const { return right <= left || bottom <= top; }
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool operator==(const MaskBox&) const = default;
};
MaskBox Intersect(const MaskBox& a, const MaskBox& b);
// The smallest box holding both; an empty box adds nothing.
MaskBox Union(const MaskBox& a, const MaskBox& b);

struct MaskPoint {
  int x = 0, y = 0;
  bool operator==(const MaskPoint&) const = default;
};

// Receives pixels x0 <= x < x1 of row y; runs are already clipped and never
// empty.
class SpanSink {
 public:
  virtual ~SpanSink() = default;
  virtual void Span(int y, int x0, int x1) = 0;
};

// Clips runs to a box before passing them on.
class Clip {
 public:
  Clip(int width, int height) : box_{0, 0, width, height} {}
  explicit Clip(const MaskBox& box) : box_(box) {}
  const MaskBox& box() const { return box_; }
  void Run(SpanSink& sink, int y, int x0, int x1) const {
    if (y < box_.top || y >= box_.bottom) return;
    if (x0 < box_.left) x0 = box_.left;
    if (x1 > box_.right) x1 = box_.right;
    if (x0 < x1) sink.Span(y, x0, x1);
  }

 private:
  MaskBox box_;
};

void FillBox(SpanSink& sink, const Clip& clip, const MaskBox& box);
// The one-pixel outline of box (its outermost rows and columns).
void FrameBox(SpanSink& sink, const Clip& clip, const MaskBox& box);
// The filled disc inscribed in the box (cx - r, cy - r, cx + r, cy + r).
void FillDisc(SpanSink& sink, const Clip& clip, int cx, int cy, int r);
// The disc of radius outer without the disc of radius inner on the same centre
// (what a growing or shrinking iris changes between two frames).
void FillRing(SpanSink& sink, const Clip& clip, int cx, int cy, int outer, int inner);
// The run of row y inside the disc, x0 <= x < x1; false when the row misses it.
bool DiscRow(int cx, int cy, int r, int y, int& x0, int& x1);
// A filled polygon with the alternate (even-odd) rule; pixels on its edges
// are inside, except on edges that run along its lowest row or its
// horizontal edges, which lines drawn with it cover.
void FillPolygon(SpanSink& sink, const Clip& clip, const std::vector<MaskPoint>& points);
// A one-pixel line, both end points included.
void DrawLine(SpanSink& sink, const Clip& clip, MaskPoint a, MaskPoint b);

// Where a polygon edge crosses a row: x = q + r / den, 0 <= r < den.
struct RowCrossing {
  int64_t q, r, den;
};

// A polygon edge that is not horizontal, seen row by row: rows top <= y <
// bottom cross it. Its crossing is stepped from row to row, so no row
// divides; the rows must be asked in order, from the first one that crosses
// it. An edge is the same whichever end it is given from, so polygons that
// share it find the same crossings.
class EdgeRows {
 public:
  EdgeRows(MaskPoint a, MaskPoint b);  // a.y != b.y
  int top() const { return static_cast<int>(y0_); }
  int bottom() const { return static_cast<int>(y1_); }
  bool Crosses(int y) const { return y >= y0_ && y < y1_; }
  // The crossing with row y, the row after the one asked last (or any row
  // that crosses the edge, the first time).
  const RowCrossing& At(int y) {
    if (!started_) return Start(y);
    StepQuotient(at_.q, at_.r, at_.den, dq_, dr_);
    return at_;
  }

 private:
  int64_t x0_, y0_, x1_, y1_;
  const RowCrossing& Start(int y);
  RowCrossing at_{0, 0, 1};
  int64_t dq_ = 0, dr_ = 0;
  bool started_ = false;
};

// DrawLine's pixels row by row: rows first() <= y <= last() of the clip,
// asked in order, each giving the line's run on it (unclipped across).
class LineRows {
 public:
  LineRows(const Clip& clip, MaskPoint a, MaskPoint b);
  int first() const { return y0_; }
  int last() const { return y1_; }
  // The run of row y, the row after the one asked last (first() at first);
  // false when the row has none.
  bool Next(int y, int& x0, int& x1);
  // What Next works from, for sweeps that step many lines side by side: the
  // upper end, the run across and down, which way across, and the stepper
  // as it stands for row first().
  MaskPoint start() const { return a_; }
  int dx() const { return dx_; }
  int dy() const { return dy_; }
  int sx() const { return sx_; }
  const FloorStepper& stepper() const { return step_; }

 private:
  MaskPoint a_;
  int dx_ = 0, dy_ = 0, sx_ = 1;
  int y0_ = 0, y1_ = -1;
  FloorStepper step_{0, 1, 0};
};

inline bool LineRows::Next(int y, int& x0, int& x1) {
  if (dy_ == 0) {
    x0 = std::min(a_.x, a_.x + sx_ * dx_);
    x1 = std::max(a_.x, a_.x + sx_ * dx_) + 1;
    return true;
  }
  if (dx_ <= dy_) {
    x0 = a_.x + sx_ * static_cast<int>(step_.q);
    x1 = x0 + 1;
    step_.Step();
    return true;
  }
  const int64_t t = y - a_.y;
  const int64_t kmin = t == 0 ? 0 : step_.q;
  step_.Step();
  int64_t kmax = t == dy_ ? dx_ : step_.q - 1;
  if (kmax > dx_) kmax = dx_;
  if (kmin > kmax) return false;
  x0 = a_.x + sx_ * static_cast<int>(kmin);
  x1 = a_.x + sx_ * static_cast<int>(kmax);
  if (x0 > x1) std::swap(x0, x1);
  ++x1;
  return true;
}

// A sink that paints a constant value into an 8-bit mask: the plain form of
// every effect's geometry, used by the tests and by the frame probe.
class MaskFill : public SpanSink {
 public:
  MaskFill(platform::Bitmap& mask, uint8_t value) : mask_(mask), value_(value) {}
  void Span(int y, int x0, int x1) override;

 private:
  platform::Bitmap& mask_;
  uint8_t value_;
};

}  // namespace diascope

namespace diascope {

// The gap fading runs join across unless the shapes ask for another.
constexpr int kFadingGap = 32;

// A run of pixels x0 <= x < x1 that frame index `index` paints.
struct IndexedRun {
  int x0, x1, index;
};

// Receives the runs of a smooth frame a row at a time, each with the frame
// index that paints it (the index gives its gray level). Runs are clipped,
// never empty, and may overlap; a row may come more than once.
class RowSink {
 public:
  virtual ~RowSink() = default;
  virtual void Row(int y, const IndexedRun* runs, size_t n) = 0;
  // Pixels x0 <= x < x1 of row y, each with the lowest index that paints it
  // (kNoIndex where none does): for shapes whose indexes overlap so thinly
  // that a run a pixel is cheaper. A pixel painted by several indexes keeps
  // the lowest one's level, as sinks have it: a newer index is never darker.
  // By default the pixels become runs.
  static constexpr int kNoIndex = INT32_MAX;
  virtual void Lowest(int y, int x0, int x1, const int* index);
  // Pixels y0 <= y < y1 of column x, painted by one index: for shapes that
  // grow down or up the columns. Columns come left to right (x never falls
  // back) until EndColumns. By default each pixel is a row's run.
  virtual void Column(int x, int y0, int y1, int index);
  // Every column on rows top <= y < bottom has come. Bands of rows may each
  // give their columns and end them side by side.
  virtual void EndColumns(int /*top*/, int /*bottom*/) {}
};

// Runs gathered by row and handed to a sink a row at a time, rows in order:
// a sink takes a row's runs together far more cheaply than one by one.
// Touching runs of one index become one. The rows' memory is kept between
// frames.
class RowGather {
 public:
  // A run of row y (y >= 0).
  void Add(int y, int x0, int x1, int index) {
    if (static_cast<size_t>(y) >= rows_.size()) rows_.resize(static_cast<size_t>(y) + 1);
    std::vector<IndexedRun>& row = rows_[static_cast<size_t>(y)];
    if (!row.empty() && row.back().index == index && row.back().x1 == x0) {
      row.back().x1 = x1;
    } else {
      row.push_back({x0, x1, index});
    }
  }
  // Hands every row gathered to the sink, then starts empty.
  void Flush(RowSink& sink);

 private:
  std::vector<std::vector<IndexedRun>> rows_;
};

// The geometry of one masked effect for one run: how many base frames it has
// and which shapes each frame index adds. Frame indexes start at 1; Paint
// paints the shapes of every index in (last, current], so a frame that skips
// indexes still reveals everything they would have revealed.
class EffectShapes {
 public:
  virtual ~EffectShapes() = default;
  virtual int FrameCount() const = 0;
  virtual void Paint(SpanSink& sink, int last, int current) = 0;
  // Paints the shapes of (last, current] index by index, calling `next` with
  // each index before its shapes (a smooth frame paints every index at its
  // own gray level). Effects whose frame is drawn as a whole, not as a sum of
  // single indexes, override this.
  virtual void PaintIndexes(SpanSink& sink, int last, int current, const std::function<void(int)>& next) {
    for (int i = last + 1; i <= current; ++i) {
      next(i);
      Paint(sink, i - 1, i);
    }
  }
  // The runs of PaintIndexes, each tagged with its index, a row at a time.
  // By default they are gathered by row; effects whose indexes of one frame
  // can be swept together row by row override this.
  virtual void PaintRows(RowSink& sink, int last, int current);
  // The finished pixels a smooth frame lets a fading run hold before it
  // splits the run in two: blending them again changes nothing and costs
  // little next to another run. Shapes that scatter their fading pixels
  // thinly along the rows want a wider gap.
  virtual int FadingGap() const { return kFadingGap; }
  // Shapes whose rows can be painted a band at a time say so: then
  // PrepareRowBands takes what indexes (last, current] paint and tells the
  // rows first <= y < second they paint on (none when first >= second), and
  // PaintRowBand gives the runs of rows top <= y < bottom, exactly those
  // PaintRows gives those rows. Bands may be painted side by side, each on
  // its own thread, between one PrepareRowBands and the next.
  virtual bool PaintsRowBands() const { return false; }
  virtual std::pair<int, int> PrepareRowBands(int /*last*/, int /*current*/) { return {0, 0}; }
  virtual void PaintRowBand(RowSink& /*sink*/, int /*top*/, int /*bottom*/) const {}
  // What painting a row of a band costs, in pixels of fading work: with the
  // fading it sizes the bands, so that each is worth a thread. Shapes that
  // sweep every row of a band count its width; lines cost next to nothing.
  virtual int BandRowWork() const { return 0; }

 private:
  RowGather row_gather_;  // the default PaintRows' rows
};

}  // namespace diascope
