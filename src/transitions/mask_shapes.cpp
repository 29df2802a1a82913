#include "transitions/mask_shapes.h"

#include <algorithm>
#include <cstdlib>

namespace diascope {

namespace {

int64_t ISqrt(int64_t v) {
  if (v <= 0) return 0;
  int64_t r = static_cast<int64_t>(__builtin_sqrt(static_cast<double>(v)));
  while (r * r > v) --r;
  while ((r + 1) * (r + 1) <= v) ++r;
  return r;
}

int64_t FloorDiv(int64_t a, int64_t b) {  // b > 0
  int64_t q = a / b;
  if ((a % b != 0) && (a < 0)) --q;
  return q;
}

int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

// floor(n / d) for n going up by `inc` (>= 0) a step, kept as quotient and
// remainder so that no step divides.
struct FloorStepper {
  FloorStepper(int64_t n, int64_t d, int64_t inc) : d(d), iq(inc / d), ir(inc % d) {
    q = FloorDiv(n, d);
    r = n - q * d;
  }
  void Step() {
    q += iq;
    r += ir;
    if (r >= d) {
      r -= d;
      ++q;
    }
  }
  int64_t q = 0, r = 0;
  const int64_t d, iq, ir;
};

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
    clip.Run(sink, y, a0, b0);
    clip.Run(sink, y, b1, a1);
  }
}

void FillPolygon(SpanSink& sink, const Clip& clip, const std::vector<MaskPoint>& points) {
  const size_t n = points.size();
  if (n < 3) return;
  // An edge's crossing with row y is x0 + (y - y0) * (x1 - x0) / den, kept
  // exactly as q + r / den (0 <= r < den) and stepped row by row, so no row
  // divides.
  struct Edge {
    int64_t x0, y0, x1, y1;
    int64_t den = 0, q = 0, r = 0, dq = 0, dr = 0;
    bool started = false;
  };
  std::vector<Edge> edges;
  edges.reserve(n);
  int ymin = points[0].y, ymax = points[0].y;
  for (size_t i = 0; i < n; ++i) {
    MaskPoint a = points[i], b = points[(i + 1) % n];
    ymin = std::min(ymin, a.y);
    ymax = std::max(ymax, a.y);
    if (a.y == b.y) continue;
    if (a.y > b.y) std::swap(a, b);  // one direction per edge, so shared edges give identical crossings
    Edge e{a.x, a.y, b.x, b.y};
    e.den = e.y1 - e.y0;
    e.dq = FloorDiv(e.x1 - e.x0, e.den);
    e.dr = (e.x1 - e.x0) - e.dq * e.den;
    edges.push_back(e);
  }
  struct Cross {
    int64_t q, r, den;  // q + r / den
  };
  std::vector<Cross> xs;
  const int y0 = std::max(ymin, clip.box().top), y1 = std::min(ymax, clip.box().bottom - 1);
  for (int y = y0; y <= y1; ++y) {
    xs.clear();
    for (Edge& e : edges) {
      if (y < e.y0 || y >= e.y1) continue;
      if (!e.started) {
        const int64_t num = e.x0 * e.den + (y - e.y0) * (e.x1 - e.x0);
        e.q = FloorDiv(num, e.den);
        e.r = num - e.q * e.den;
        e.started = true;
      } else {
        e.q += e.dq;
        e.r += e.dr;
        if (e.r >= e.den) {
          e.r -= e.den;
          ++e.q;
        }
      }
      xs.push_back({e.q, e.r, e.den});
    }
    // A row crosses few edges (two for a triangle): an insertion sort.
    auto before = [](const Cross& a, const Cross& b) { return a.q != b.q ? a.q < b.q : a.r * b.den < b.r * a.den; };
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

void DrawLine(SpanSink& sink, const Clip& clip, MaskPoint a, MaskPoint b) {
  // Bresenham, emitting one run per row; lattice points on the segment are
  // always among the pixels drawn.
  if (a.y > b.y || (a.y == b.y && a.x > b.x)) std::swap(a, b);
  const int dx = std::abs(b.x - a.x), dy = b.y - a.y;
  const int sx = a.x < b.x ? 1 : -1;
  if (dy == 0) {
    clip.Run(sink, a.y, std::min(a.x, b.x), std::max(a.x, b.x) + 1);
    return;
  }
  const MaskBox& cb = clip.box();
  const int y0 = std::max(a.y, cb.top), y1 = std::min(b.y, cb.bottom - 1);
  if (y0 > y1) return;
  if (dx <= dy) {  // steep: one pixel per row
    // x = a.x + sx * round(dx * t / dy), halves up: floor((2 t dx + dy) / 2dy).
    FloorStepper off(2 * int64_t{y0 - a.y} * dx + dy, 2 * int64_t{dy}, 2 * int64_t{dx});
    for (int y = y0; y <= y1; ++y, off.Step()) {
      const int x = a.x + sx * static_cast<int>(off.q);
      clip.Run(sink, y, x, x + 1);
    }
    return;
  }
  // shallow: one run per row, from the first to the last pixel of the row:
  // pixels k (0..dx) with round(k * dy / dx) == t, that is
  // (2t - 1) dx <= 2 k dy < (2t + 1) dx, with halves rounding up; the first
  // k of row t is ceil((2t - 1) dx / 2dy), the row after starts past its last.
  FloorStepper first(int64_t{2 * (y0 - a.y) - 1} * dx + 2 * int64_t{dy} - 1, 2 * int64_t{dy}, 2 * int64_t{dx});
  for (int y = y0; y <= y1; ++y) {
    const int64_t t = y - a.y;
    int64_t kmin = t == 0 ? 0 : first.q;
    first.Step();
    int64_t kmax = t == dy ? dx : first.q - 1;
    if (kmax > dx) kmax = dx;
    if (kmin > kmax) continue;
    int x0 = a.x + sx * static_cast<int>(kmin), x1 = a.x + sx * static_cast<int>(kmax);
    if (x0 > x1) std::swap(x0, x1);
    clip.Run(sink, y, x0, x1 + 1);
  }
}

void MaskFill::Span(int y, int x0, int x1) {
  if (y < 0 || y >= mask_.height()) return;
  x0 = std::max(x0, 0);
  x1 = std::min(x1, mask_.width());
  if (x0 < x1) std::fill(mask_.row(y) + x0, mask_.row(y) + x1, value_);
}

}  // namespace diascope
