#include "transitions/mask_shapes.h"

#include <algorithm>
#include <cstdlib>

namespace diascope {

namespace {

// The floating-point root is only a first guess, since a double cannot hold every large int64_t;
// the loops then settle on the exact floor, so 15 gives 3 and 16 gives 4.
int64_t ISqrt(int64_t v) {
  if (v <= 0) return 0;
  int64_t r = static_cast<int64_t>(__builtin_sqrt(static_cast<double>(v)));
  while (r * r > v) --r;
  while ((r + 1) * (r + 1) <= v) ++r;
  return r;
}

int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

}  // namespace

MaskBox Intersect(const MaskBox& a, const MaskBox& b) {
  MaskBox r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (r.empty()) return {};
  return r;
}

MaskBox Union(const MaskBox& a, const MaskBox& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

void FillBox(SpanSink& sink, const Clip& clip, const MaskBox& box) {
  const MaskBox b = Intersect(box, clip.box());
  for (int y = b.top; y < b.bottom; ++y) sink.Span(y, b.left, b.right);
}

void FrameBox(SpanSink& sink, const Clip& clip, const MaskBox& box) {
  if (box.empty()) return;
  clip.Run(sink, box.top, box.left, box.right);
  if (box.bottom - 1 > box.top) clip.Run(sink, box.bottom - 1, box.left, box.right);
  for (int y = std::max(box.top + 1, clip.box().top); y < std::min(box.bottom - 1, clip.box().bottom); ++y) {
    clip.Run(sink, y, box.left, box.left + 1);
    if (box.right - 1 > box.left) clip.Run(sink, y, box.right - 1, box.right);
  }
}

// Pixel (x, y) is inside when (2x + 1 - 2cx)^2 + (2y + 1 - 2cy)^2 <= 4r^2:
// its centre lies in the circle inscribed in the disc's box.
bool DiscRow(int cx, int cy, int r, int y, int& x0, int& x1) {
  if (r <= 0) return false;
  const int64_t dy = 2 * int64_t{y} + 1 - 2 * int64_t{cy};
  const int64_t q = 4 * int64_t{r} * r - dy * dy;
  if (q < 0) return false;
  // For r = 2 centred on 0, row 0 has dy = 1 and q = 15, so m = 3, lo = -2, hi = 1 and the run is
  // -2 <= x < 2; row 1 has q = 7 and gives -1 <= x < 1.
  const int64_t m = ISqrt(q);
  const int64_t lo = CeilDiv(2 * int64_t{cx} - 1 - m, 2);
  const int64_t hi = FloorDiv(2 * int64_t{cx} - 1 + m, 2);
  if (hi < lo) return false;
  x0 = static_cast<int>(lo);
  x1 = static_cast<int>(hi + 1);
  return true;
}

void FillDisc(SpanSink& sink, const Clip& clip, int cx, int cy, int r) {
  if (r <= 0) return;
  const int y0 = std::max(cy - r, clip.box().top), y1 = std::min(cy + r, clip.box().bottom);
  int x0, x1;
  for (int y = y0; y < y1; ++y)
    if (DiscRow(cx, cy, r, y, x0, x1)) clip.Run(sink, y, x0, x1);
}

void FillRing(SpanSink& sink, const Clip& clip, int cx, int cy, int outer, int inner) {
  if (outer <= 0 || outer <= inner) return;
  if (inner <= 0) return FillDisc(sink, clip, cx, cy, outer);
  const int y0 = std::max(cy - outer, clip.box().top), y1 = std::min(cy + outer, clip.box().bottom);
  int a0, a1, b0, b1;
  for (int y = y0; y < y1; ++y) {
    if (!DiscRow(cx, cy, outer, y, a0, a1)) continue;
    if (!DiscRow(cx, cy, inner, y, b0, b1)) {
      clip.Run(sink, y, a0, a1);
      continue;
    }
    // The inner run lies within the outer one, leaving a piece on each side: radii 2 and 1 around
    // 0 leave pixels -2 and 1 in row 0. Clip::Run drops pieces of no width.
    clip.Run(sink, y, a0, b0);
    clip.Run(sink, y, b1, a1);
  }
}

EdgeRows::EdgeRows(MaskPoint a, MaskPoint b) {
  if (a.y > b.y) std::swap(a, b);  // one direction per edge, so shared edges give identical crossings
  x0_ = a.x;
  y0_ = a.y;
  x1_ = b.x;
  y1_ = b.y;
  at_.den = y1_ - y0_;
  dq_ = FloorDiv(x1_ - x0_, at_.den);
  dr_ = (x1_ - x0_) - dq_ * at_.den;
}

const RowCrossing& EdgeRows::Start(int y) {
  const int64_t num = x0_ * at_.den + (y - y0_) * (x1_ - x0_);
  at_.q = FloorDiv(num, at_.den);
  at_.r = num - at_.q * at_.den;
  started_ = true;
  return at_;
}

void FillPolygon(SpanSink& sink, const Clip& clip, const std::vector<MaskPoint>& points) {
  const size_t n = points.size();
  if (n < 3) return;
  std::vector<EdgeRows> edges;
  edges.reserve(n);
  int ymin = points[0].y, ymax = points[0].y;
  for (size_t i = 0; i < n; ++i) {
    const MaskPoint a = points[i], b = points[(i + 1) % n];
    ymin = std::min(ymin, a.y);
    ymax = std::max(ymax, a.y);
    if (a.y != b.y) edges.emplace_back(a, b);
  }
  std::vector<RowCrossing> xs;
  const int y0 = std::max(ymin, clip.box().top), y1 = std::min(ymax, clip.box().bottom - 1);
  for (int y = y0; y <= y1; ++y) {
    xs.clear();
    for (EdgeRows& e : edges)
      if (e.Crosses(y)) xs.push_back(e.At(y));
    // A row crosses few edges (two for a triangle): an insertion sort.
    auto before = [](const RowCrossing& a, const RowCrossing& b) {
      return a.q != b.q ? a.q < b.q : a.r * b.den < b.r * a.den;
    };
    for (size_t i = 1; i < xs.size(); ++i)
      for (size_t j = i; j > 0 && before(xs[j], xs[j - 1]); --j) std::swap(xs[j], xs[j - 1]);
    for (size_t i = 0; i + 1 < xs.size(); i += 2) {
      const int64_t lo = xs[i].q + (xs[i].r != 0 ? 1 : 0);  // the first pixel centre at or right of the crossing
      const int64_t hi = xs[i + 1].q;
      if (hi < lo) continue;
      const int64_t l = std::max<int64_t>(lo, clip.box().left), r = std::min<int64_t>(hi + 1, clip.box().right);
      if (l < r) sink.Span(y, static_cast<int>(l), static_cast<int>(r));
    }
  }
}

LineRows::LineRows(const Clip& clip, MaskPoint a, MaskPoint b) {
  if (a.y > b.y || (a.y == b.y && a.x > b.x)) std::swap(a, b);
  a_ = a;
  dx_ = std::abs(b.x - a.x);
  dy_ = b.y - a.y;
  sx_ = a.x < b.x ? 1 : -1;
  const MaskBox& cb = clip.box();
  y0_ = std::max(a.y, cb.top);
  y1_ = std::min(b.y, cb.bottom - 1);
  if (dy_ == 0 || y0_ > y1_) return;
  if (dx_ <= dy_) {
    // Steep, one pixel per row: x = a.x + sx * round(dx * t / dy), halves
    // up: floor((2 t dx + dy) / 2dy).
    step_ = FloorStepper(2 * int64_t{y0_ - a.y} * dx_ + dy_, 2 * int64_t{dy_}, 2 * int64_t{dx_});
  } else {
    // Shallow, one run per row, from the first to the last pixel of the row:
    // pixels k (0..dx) with round(k * dy / dx) == t, that is
    // (2t - 1) dx <= 2 k dy < (2t + 1) dx, with halves rounding up; the first
    // k of row t is ceil((2t - 1) dx / 2dy), the row after starts past its
    // last.
    step_ = FloorStepper(int64_t{2 * (y0_ - a.y) - 1} * dx_ + 2 * int64_t{dy_} - 1, 2 * int64_t{dy_}, 2 * int64_t{dx_});
  }
}

void DrawLine(SpanSink& sink, const Clip& clip, MaskPoint a, MaskPoint b) {
  // Bresenham, one run per row; lattice points on the segment are always
  // among the pixels drawn.
  LineRows line(clip, a, b);
  int x0, x1;
  for (int y = line.first(); y <= line.last(); ++y)
    if (line.Next(y, x0, x1)) clip.Run(sink, y, x0, x1);
}

void MaskFill::Span(int y, int x0, int x1) {
  // Clipped again to the mask itself, because the caller's Clip may have been built for another
  // size.
  if (y < 0 || y >= mask_.height()) return;
  x0 = std::max(x0, 0);
  x1 = std::min(x1, mask_.width());
  if (x0 < x1) std::fill(mask_.row(y) + x0, mask_.row(y) + x1, value_);
}

void RowSink::Lowest(int y, int x0, int x1, const int* index) {
  std::vector<IndexedRun> runs;
  for (int x = x0; x < x1; ++x) {
    const int i = index[x - x0];
    if (i == kNoIndex) continue;
    if (!runs.empty() && runs.back().index == i && runs.back().x1 == x) {
      ++runs.back().x1;
    } else {
      runs.push_back({x, x + 1, i});
    }
  }
  if (!runs.empty()) Row(y, runs.data(), runs.size());
}

void RowSink::Column(int x, int y0, int y1, int index) {
  const IndexedRun run{x, x + 1, index};
  for (int y = y0; y < y1; ++y) Row(y, &run, 1);
}

void RowGather::Flush(RowSink& sink) {
  for (size_t y = 0; y < rows_.size(); ++y) {
    std::vector<IndexedRun>& row = rows_[y];
    if (row.empty()) continue;
    sink.Row(static_cast<int>(y), row.data(), row.size());
    row.clear();
  }
}

void EffectShapes::PaintRows(RowSink& sink, int last, int current) {
  struct Tag : SpanSink {
    explicit Tag(RowGather& rows) : rows(rows) {}
    void Span(int y, int x0, int x1) override { rows.Add(y, x0, x1, index); }
    RowGather& rows;
    int index = 0;
  } tag(row_gather_);
  PaintIndexes(tag, last, current, [&](int i) { tag.index = i; });
  row_gather_.Flush(sink);
}

}  // namespace diascope
