/*
 * Reveals a picture through a disc that grows from, or shrinks towards, a chosen centre. The
 * constructor turns style and substyle into that centre, the direction and a reach; painting then
 * fills only what lies between the discs of two frame indices. Paint does this in one fill, while
 * the row path also labels each run with the index that uncovers it. On the row path
 * PrepareRowBands must store the frame pair before PaintRowBand reads it.
 */
#include "transitions/circle_transition.h"

#include <algorithm>
#include <cmath>

#include "common/numeric.h"

namespace diascope {

// Swaps the opening and closing variants about the same centre: in style 2, substyle 2 gives 6 and
// 6 gives 2. Values outside the known ranges come back unchanged.
int CircleReverseSubStyle(int style, int substyle) {
  if (style == 1 && (substyle == 1 || substyle == 2)) return 3 - substyle;
  if ((style == 2 || style == 3) && substyle >= 1 && substyle <= 8) return substyle <= 4 ? substyle + 4 : substyle - 4;
  return substyle;
}

CircleShapes::CircleShapes(int width, int height, int style, int substyle)
    : width_(std::max(width, 1)), height_(std::max(height, 1)) {
  const int w = width_, h = height_;
  // Substyles count from 1; 0 would give index -1 into the tables below.
  const int corner = (substyle - 1) % 4;  // substyles n and n + 4 share a centre
  int dx = w / 2, dy = h / 2;
  switch (style) {
    case 2: {
      static constexpr int kx[] = {0, 1, 0, 1}, ky[] = {0, 1, 1, 0};
      cx_ = kx[corner] * w;
      cy_ = ky[corner] * h;
      dx = w;
      dy = h;
      closing_ = substyle >= 5;
      break;
    }
    case 3: {
      if (corner < 2) {
        cx_ = corner == 0 ? 0 : w;
        cy_ = h / 2;
        dx = w;
        dy = h / 2;
      } else {
        cx_ = w / 2;
        cy_ = corner == 2 ? 0 : h;
        dx = w / 2;
        dy = h;
      }
      closing_ = substyle >= 5;
      break;
    }
    default:
      cx_ = w / 2;
      cy_ = h / 2;
      closing_ = substyle == 2;
  }
  // dx and dy span from the centre to the far corner, so the reach is that diagonal plus 1: a
  // centred 640 x 480 picture gives 320, 240 and so 401. Long double keeps the squares from
  // overflowing int.
  t0_ = static_cast<int>(Round(std::sqrt(static_cast<long double>(dx) * dx + static_cast<long double>(dy) * dy))) + 1;
}

void CircleShapes::Paint(SpanSink& sink, int last, int current) {
  if (current <= last) return;
  const Clip clip(width_, height_);
  // A negative last counts as index 0. Skipped frames need no extra care, as the ring spans
  // everything from last to current.
  const int a = Radius(std::max(last, 0)), b = Radius(current);
  if (closing_)
    FillRing(sink, clip, cx_, cy_, a, b);  // everything outside the shrinking disc
  else
    FillRing(sink, clip, cx_, cy_, b, a);
}

void CircleShapes::PaintRows(RowSink& sink, int last, int current) {
  PrepareRowBands(last, current);
  PaintRowBand(sink, 0, height_);
}

// The pair is stored even when there is nothing to paint, so that PaintRowBand returns early too.
// The result is a half-open row range, clipped to the picture: centre row 240 and radius 100 give
// 140 to 340.
std::pair<int, int> CircleShapes::PrepareRowBands(int last, int current) {
  band_last_ = last;
  band_current_ = current;
  if (current <= last) return {0, 0};
  const int widest = std::max(Radius(std::max(last, 0)), Radius(current));
  return {std::max(cy_ - widest, 0), std::min(cy_ + widest, height_)};
}

void CircleShapes::PaintRowBand(RowSink& sink, int top, int bottom) const {
  const int last = band_last_, current = band_current_;
  if (current <= last) return;
  // Disc k is the one after index last + k; index i paints the ring between
  // discs i - 1 and i, the radii moving one way only.
  const int count = current - last;
  const int widest = std::max(Radius(std::max(last, 0)), Radius(current));
  const int y0 = std::max({cy_ - widest, top, 0}), y1 = std::min({cy_ + widest, bottom, height_});
  struct DiscSpan {
    int x0 = 0, x1 = 0;
    bool on = false;
  };
  // One entry more than there are rings, because neighbouring rings share a disc: the inner one of
  // one ring is the outer one of the next.
  std::vector<DiscSpan> discs(static_cast<size_t>(count) + 1);
  std::vector<IndexedRun> runs;
  for (int y = y0; y < y1; ++y) {
    for (int k = 0; k <= count; ++k) {
      DiscSpan& d = discs[static_cast<size_t>(k)];
      d.on = DiscRow(cx_, cy_, Radius(std::max(last + k, 0)), y, d.x0, d.x1);
    }
    runs.clear();
    auto add = [&](int x0, int x1, int index) {
      x0 = std::max(x0, 0);
      x1 = std::min(x1, width_);
      if (x0 < x1) runs.push_back({x0, x1, index});
    };
    // The outer and inner disc of the ring of index last + n.
    auto ring = [&](int n, const DiscSpan*& outer, const DiscSpan*& inner) {
      const DiscSpan* a = &discs[static_cast<size_t>(n - 1)];
      const DiscSpan* b = &discs[static_cast<size_t>(n)];
      const int ra = Radius(std::max(last + n - 1, 0)), rb = Radius(last + n);
      // Equal radii leave no ring, so that index adds no run.
      if (ra == rb) return false;
      outer = ra > rb ? a : b;
      inner = ra > rb ? b : a;
      return outer->on;
    };
    // Left to right: the left arcs from the outermost ring in, then the
    // right arcs from the innermost out. A ring whose inner disc misses the
    // row is one run across.
    const DiscSpan *outer = nullptr, *inner = nullptr;
    for (int j = 1; j <= count; ++j) {
      // The outermost ring is the newest when opening and the oldest when closing. With three
      // rings, opening visits 3, 2, 1 here and 1, 2, 3 in the second pass.
      const int n = closing_ ? j : count + 1 - j;
      if (!ring(n, outer, inner)) continue;
      if (inner->on) {
        add(outer->x0, inner->x0, last + n);
      } else {
        add(outer->x0, outer->x1, last + n);
      }
    }
    for (int j = 1; j <= count; ++j) {
      const int n = closing_ ? count + 1 - j : j;
      // Rings whose inner disc misses the row were added whole in the first pass, so they are left
      // out here.
      if (ring(n, outer, inner) && inner->on) add(inner->x1, outer->x1, last + n);
    }
    if (!runs.empty()) sink.Row(y, runs.data(), runs.size());
  }
}

}  // namespace diascope

namespace diascope {

std::string TCircleTransition::Description() const { return "Circle"; }

std::unique_ptr<EffectShapes> TCircleTransition::MakeShapes(int width, int height, int style, int substyle,
                                                            bool smooth) const {
  (void)smooth;
  // The smooth flag has no effect on the shapes.
  return std::make_unique<CircleShapes>(width, height, style, substyle);
}

}  // namespace diascope
