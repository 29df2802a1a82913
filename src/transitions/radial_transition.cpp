#include "transitions/radial_transition.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace diascope {

int RadialReverseSubStyle(int style, int substyle) {
  const int count = (style == 5 || style == 7) ? 16 : 8;
  if (style < 1 || style > 7 || substyle < 1 || substyle > count) return substyle;
  return substyle % 2 == 1 ? substyle + 1 : substyle - 1;
}

RadialRing::RadialRing(int width, int height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  b_ = width % 2 == 0 ? width + 1 : width;
  a_ = height % 2 == 0 ? height + 1 : height;
  p_ = 2 * (a_ + b_ + 2);
}

int RadialRing::Wrap(int position) const {
  int p = (position - 1) % p_;
  if (p < 0) p += p_;
  return p + 1;
}

MaskPoint RadialRing::Point(int position) const {
  const int p = Wrap(position);
  const int a = a_, b = b_;
  if (p <= b + 1) return {p - 2, -1};
  if (p <= a + b + 2) return {b, p - b - 3};
  if (p <= a + 2 * b + 3) return {a + 2 * b + 3 - p, a};
  return {-1, 2 * a + 2 * b + 4 - p};
}

int RadialRing::Corner(int i) const {
  switch (i) {
    case 0: return 1;
    case 1: return b_ + 2;
    case 2: return a_ + b_ + 3;
    default: return a_ + 2 * b_ + 4;
  }
}

namespace {

enum Corner { kTL = 1, kTR = 2, kBR = 4, kBL = 8 };

// What a style's handler works from: the ring, the style and substyle asked
// for, and the ring positions of the four rays from the centre straight up,
// right, down and left.
struct StyleRequest {
  const RadialRing& ring;
  int style, substyle;
  bool smooth;
  int up, right, down, left;
};

// What it gives: the hands, and the base frame count of the pass.
struct StyleHands {
  std::vector<RadialHand> hands;
  int frames = 1;
};

using StyleHandler = StyleHands (*)(const StyleRequest&);

enum class Ray : uint8_t { Up, Right, Down, Left };

// A hand from the centre: the ray it starts on, moved `offset` positions
// along the ring, and its sense.
struct CentreHand {
  Ray ray;
  int offset, sense;
};

int RayPosition(const StyleRequest& r, Ray ray) {
  switch (ray) {
    case Ray::Up: return r.up;
    case Ray::Right: return r.right;
    case Ray::Down: return r.down;
    case Ray::Left: return r.left;
  }
  return r.up;
}

RadialHand FromCentre(const StyleRequest& r, const CentreHand& h, RadialHand::Speed speed = RadialHand::kFull) {
  RadialHand hand;
  hand.pivot = r.ring.Centre();
  hand.start = RayPosition(r, h.ray) + h.offset;
  hand.sense = h.sense;
  hand.speed = speed;
  return hand;
}

using enum Ray;

// Style 1: one hand from the centre; odd substyles go clockwise from up,
// right, down and left, even ones counter-clockwise.
StyleHands OneHand(const StyleRequest& r) {
  static constexpr Ray kRays[] = {Up, Up, Right, Right, Down, Down, Left, Left};
  const int s = std::clamp(r.substyle, 1, 8) - 1;
  return {{FromCentre(r, {kRays[s], 0, s % 2 == 0 ? 1 : -1})}, r.ring.P()};
}

// Style 2: two hands from the centre, each sweeping half the ring; unless
// smooth, each moves at half speed, so a pass takes the whole ring.
StyleHands TwoHands(const StyleRequest& r) {
  static constexpr CentreHand kHands[8][2] = {
      {{Up, 0, 1}, {Down, 0, 1}},
      {{Up, 0, -1}, {Down, 0, -1}},
      {{Right, 0, 1}, {Left, 0, 1}},
      {{Right, 0, -1}, {Left, 0, -1}},
      // A clockwise and a counter-clockwise hand from one ray: the second
      // starts one position on, so that ray is painted once.
      {{Up, 0, 1}, {Up, -1, -1}},
      {{Down, 0, 1}, {Down, -1, -1}},
      {{Right, 0, 1}, {Right, -1, -1}},
      {{Left, 0, 1}, {Left, -1, -1}},
  };
  // Substyles 2 to 8 as listed; every other one as 1.
  const auto& pair = kHands[r.substyle >= 2 && r.substyle <= 8 ? r.substyle - 1 : 0];
  const RadialHand::Speed first = r.smooth ? RadialHand::kFull : RadialHand::kHalfLarger;
  const RadialHand::Speed second = r.smooth ? RadialHand::kFull : RadialHand::kHalfSmaller;
  return {{FromCentre(r, pair[0], first), FromCentre(r, pair[1], second)}, r.smooth ? r.ring.P() / 2 : r.ring.P()};
}

// Style 3: four hands from the centre, each sweeping a quarter of the ring.
StyleHands FourHands(const StyleRequest& r) {
  static constexpr CentreHand kHands[8][4] = {
      {{Up, 0, 1}, {Right, 0, 1}, {Down, 0, 1}, {Left, 0, 1}},
      {{Up, 0, -1}, {Right, 0, -1}, {Down, 0, -1}, {Left, 0, -1}},
      {{Up, 0, 1}, {Up, -1, -1}, {Down, 0, 1}, {Down, -1, -1}},
      {{Right, 0, 1}, {Right, -1, -1}, {Left, 0, 1}, {Left, -1, -1}},
      {{Up, 0, 1}, {Down, 0, -1}, {Left, 0, 1}, {Left, 0, -1}},
      {{Up, 0, -1}, {Right, 0, 1}, {Right, 0, -1}, {Down, 0, 1}},
      {{Up, 0, 1}, {Up, 0, -1}, {Right, 0, 1}, {Left, 0, -1}},
      {{Left, 0, 1}, {Right, 0, -1}, {Down, 0, 1}, {Down, 0, -1}},
  };
  // Substyles 2 to 8 as listed; every other one as 1.
  StyleHands out;
  for (const CentreHand& h : kHands[r.substyle >= 2 && r.substyle <= 8 ? r.substyle - 1 : 0])
    out.hands.push_back(FromCentre(r, h));
  out.frames = r.ring.P() / 4 + (r.smooth && r.substyle >= 5 ? 1 : 0);
  return out;
}

// Two hands sharing one fan of n positions that starts at `first` and runs in
// `sense`; kind: 0 both forwards, 1 both backwards, 2 converging, 3 diverging.
void SplitFan(std::vector<RadialHand>& hands, const RadialHand& base, int first, int n, int kind, bool smooth) {
  RadialHand a = base, b = base;
  a.speed = smooth ? RadialHand::kFull : RadialHand::kHalfLarger;
  b.speed = smooth ? RadialHand::kFull : RadialHand::kHalfSmaller;
  const int sense = base.sense;
  const int last = first + sense * (n - 1);
  const int mid = (n + 1) / 2;  // positions of the first half
  switch (kind) {
    case 0:
      a.start = first;
      b.start = first + sense * mid;
      a.sense = b.sense = sense;
      break;
    case 1:
      a.start = last;
      b.start = last - sense * mid;
      a.sense = b.sense = -sense;
      break;
    case 2:
      a.start = first;
      a.sense = sense;
      b.start = last;
      b.sense = -sense;
      break;
    default:
      a.start = first + sense * (mid - 1);
      a.sense = -sense;
      b.start = first + sense * mid;
      b.sense = sense;
  }
  hands.push_back(a);
  hands.push_back(b);
}

// A fan of `n` ring positions from `first`, seen from a pivot off the
// centre: the ring corners a wedge may pass, and which way round the first
// substyle of the fan's group goes.
struct Fan {
  MaskPoint pivot;
  int first, n;
  unsigned corners;
  bool clockwise_first;
};

// One hand over the fan, or two sharing it; the four fans take two (one
// hand) or four (two hands) substyles each, in a row.
StyleHands FanHands(const StyleRequest& r, const Fan (&fans)[4], bool one_hand) {
  const int per = one_hand ? 2 : 4;
  const int s = std::clamp(r.substyle, 1, 4 * per) - 1;
  const Fan& fan = fans[s / per];
  // Within the fan's group, which way round the hands go.
  const int k = s % per;
  RadialHand base;
  base.pivot = fan.pivot;
  base.corners = fan.corners;
  base.sense = 1;
  StyleHands out;
  if (one_hand) {
    const bool forward = fan.clockwise_first ? k == 0 : k == 1;
    base.start = forward ? fan.first : fan.first + fan.n - 1;
    base.sense = forward ? 1 : -1;
    out.hands.push_back(base);
    out.frames = fan.n;
  } else {
    // "Both clockwise" or "both counter-clockwise" first, as the group
    // starts; then converging, diverging.
    const int kind = k >= 2 ? k : (fan.clockwise_first ? k : 1 - k);
    SplitFan(out.hands, base, fan.first, fan.n, kind, r.smooth);
    out.frames = r.smooth ? fan.n / 2 : fan.n;
  }
  return out;
}

// Styles 4 and 5: fans from a pivot in the middle of a side, one hand or
// two. No wedge passes the corners of the pivot's own side.
StyleHands EdgeFans(const StyleRequest& r) {
  const int a = r.ring.a(), b = r.ring.b(), P = r.ring.P();
  const Fan fans[] = {
      {{-1, a / 2}, 1, P - a, kTR | kBR, true},             // left side
      {{b, a / 2}, a + b + 3, P - a, kTL | kBL, false},     // right side
      {{b / 2, -1}, b + 2, P - b, kBR | kBL, false},        // top side
      {{b / 2, a}, a + 2 * b + 4, P - b, kTL | kTR, true},  // bottom side
  };
  return FanHands(r, fans, r.style == 4);
}

// Styles 6 and 7: fans from a corner pivot over half the ring, one hand or
// two. A wedge can pass only the opposite corner.
StyleHands CornerFans(const StyleRequest& r) {
  const int a = r.ring.a(), b = r.ring.b(), n = r.ring.P() / 2;
  const Fan fans[] = {
      {{-1, -1}, b + 2, n, kBR, true},        // top-left pivot
      {{b, -1}, a + b + 3, n, kBL, false},    // top-right pivot
      {{-1, a}, 1, n, kTR, true},             // bottom-left pivot
      {{b, a}, a + 2 * b + 4, n, kTL, true},  // bottom-right pivot
  };
  return FanHands(r, fans, r.style == 6);
}

// A style outside 1..7: one hand clockwise from up, as style 1's first.
StyleHands DefaultHand(const StyleRequest& r) { return {{FromCentre(r, {Up, 0, 1})}, r.ring.P()}; }

// The handler of each style, 1 to 7.
constexpr StyleHandler kStyleHandlers[] = {OneHand, TwoHands, FourHands, EdgeFans, EdgeFans, CornerFans, CornerFans};

}  // namespace

RadialShapes::RadialShapes(int width, int height, int style, int substyle, bool smooth)
    : width_(std::max(width, 1)), height_(std::max(height, 1)), ring_(width_, height_) {
  const int a = ring_.a(), b = ring_.b(), P = ring_.P();
  const int up = b / 2 + 2, right = up + P / 4, down = a + b + 3 + (b + 1) / 2, left = a + 2 * b + 4 + (a + 1) / 2;
  const StyleRequest request{ring_, style, substyle, smooth, up, right, down, left};
  const bool known = style >= 1 && style <= static_cast<int>(std::size(kStyleHandlers));
  StyleHands made = (known ? kStyleHandlers[style - 1] : DefaultHand)(request);
  hands_ = std::move(made.hands);
  t0_ = made.frames;
  for (RadialHand& h : hands_) h.start = ring_.Wrap(h.start);
}

int RadialShapes::HandIndex(const RadialHand& hand, int f) {
  if (f <= 0) return 0;
  switch (hand.speed) {
    case RadialHand::kHalfLarger: return (f + 1) / 2;
    case RadialHand::kHalfSmaller: return f / 2;
    default: return f;
  }
}

std::vector<MaskPoint> RadialShapes::Wedge(const RadialHand& hand, int e0, int e1) const {
  std::vector<MaskPoint> pts;
  const int P = ring_.P();
  auto position = [&](int e) { return ring_.Wrap(hand.start + hand.sense * (e - 1)); };
  // The wedge starts at the ray the hand reached last frame, so consecutive
  // wedges share that ray and leave no gap between them. A wedge from the
  // first new ray, drawn with its outline, covers the same pixels; this fill
  // draws no outline, so it takes in the thin triangle up to the old ray
  // instead.
  const int from = e0 >= 1 ? e0 : 1;
  const int p0 = position(from), p1 = position(e1);
  const int span = e1 - from;
  pts.push_back(hand.pivot);
  pts.push_back(ring_.Point(p0));
  struct At {
    int offset, corner;
  };
  std::vector<At> between;
  for (int i = 0; i < 4; ++i) {
    if (!(hand.corners & (1u << i))) continue;
    int off = (ring_.Corner(i) - p0) * hand.sense % P;
    if (off < 0) off += P;
    if (off > 0 && off < span) between.push_back({off, ring_.Corner(i)});
  }
  std::sort(between.begin(), between.end(), [](const At& x, const At& y) { return x.offset < y.offset; });
  for (const At& c : between) pts.push_back(ring_.Point(c.corner));
  if (span > 0) pts.push_back(ring_.Point(p1));
  return pts;
}

void RadialShapes::Paint(SpanSink& sink, int last, int current) {
  if (current <= last) return;
  const Clip clip(width_, height_);
  for (const RadialHand& h : hands_) {
    const int e0 = HandIndex(h, last), e1 = HandIndex(h, current);
    if (e1 <= e0) continue;
    const std::vector<MaskPoint> w = Wedge(h, e0, e1);
    if (w.size() >= 3) FillPolygon(sink, clip, w);
    if (e0 == 0 && w.size() > 2) DrawLine(sink, clip, h.pivot, w[1]);
    DrawLine(sink, clip, h.pivot, w.back());
  }
}

void RadialShapes::PaintRows(RowSink& sink, int last, int current) {
  PrepareRowBands(last, current);
  PaintRowBand(sink, 0, height_);
}

std::pair<int, int> RadialShapes::PrepareRowBands(int last, int current) {
  sweeps_.resize(hands_.size());
  int rows_top = height_, rows_bottom = 0;
  const Clip clip(width_, height_);
  const MaskBox& box = clip.box();
  for (size_t k = 0; k < hands_.size(); ++k) {
    const RadialHand& h = hands_[k];
    HandSweep& sweep = sweeps_[k];
    std::vector<EdgeRows>& edges = sweep.edges;
    edges.clear();
    sweep.triangles.clear();
    sweep.rays.clear();
    MaskPoint shared{};  // the ring point of the newest ray with an edge
    int shared_edge = -1;
    auto ray = [&](MaskPoint q) {
      if (q.y == h.pivot.y) return -1;
      if (shared_edge >= 0 && q == shared) return shared_edge;
      edges.emplace_back(h.pivot, q);
      shared = q;
      shared_edge = static_cast<int>(edges.size()) - 1;
      return shared_edge;
    };
    for (int i = last + 1; i <= current; ++i) {
      const int e0 = HandIndex(h, i - 1), e1 = HandIndex(h, i);
      if (e1 <= e0) continue;
      // Consecutive indexes are at most one ring position apart, so the
      // wedge is a triangle (or, for the first index, just its ray) and
      // never passes a corner.
      const std::vector<MaskPoint> w = Wedge(h, e0, e1);
      if (w.size() == 3) {
        Triangle t{{ray(w[1]), -1, ray(w[2])}, i};
        if (w[1].y != w[2].y) {
          t.edges[1] = static_cast<int>(edges.size());
          edges.emplace_back(w[1], w[2]);
        }
        sweep.triangles.push_back(t);
      }
      if (e0 == 0 && w.size() > 2) sweep.rays.push_back({h.pivot, w[1], i});
      sweep.rays.push_back({h.pivot, w.back(), i});
    }
    int top = box.bottom, bottom = box.top - 1;
    for (const EdgeRows& e : edges) {
      top = std::min(top, e.top());
      bottom = std::max(bottom, e.bottom() - 1);
    }
    for (const Ray& r : sweep.rays) {
      const LineRows rows(clip, r.a, r.b);
      if (rows.first() > rows.last()) continue;
      top = std::min(top, rows.first());
      bottom = std::max(bottom, rows.last());
    }
    sweep.top = std::max(top, box.top);
    sweep.bottom = std::min(bottom, box.bottom - 1);
    if (sweep.top <= sweep.bottom) {
      rows_top = std::min(rows_top, sweep.top);
      rows_bottom = std::max(rows_bottom, sweep.bottom + 1);
    }
  }
  return {rows_top, rows_bottom};
}

void RadialShapes::PaintRowBand(RowSink& sink, int top, int bottom) const {
  const MaskBox box{0, 0, width_, height_};
  // The rays are drawn from the band's first row on.
  const Clip band(MaskBox{0, top, width_, bottom});
  struct Line {
    LineRows rows;
    int index;
  };
  std::vector<EdgeRows> edges;
  std::vector<Line> lines;
  std::vector<const RowCrossing*> crossings;  // this row's, null where an edge is not crossed
  std::vector<IndexedRun> runs;
  for (const HandSweep& sweep : sweeps_) {
    const int y0 = std::max(sweep.top, top), y1 = std::min(sweep.bottom, bottom - 1);
    if (y0 > y1) continue;
    edges = sweep.edges;
    lines.clear();
    for (const Ray& r : sweep.rays) lines.push_back({LineRows(band, r.a, r.b), r.index});
    crossings.resize(edges.size());
    for (int y = y0; y <= y1; ++y) {
      runs.clear();
      // Each edge steps once a row, however many wedges share it.
      for (size_t k = 0; k < edges.size(); ++k) crossings[k] = edges[k].Crosses(y) ? &edges[k].At(y) : nullptr;
      for (const Triangle& t : sweep.triangles) {
        const RowCrossing* xs[3];
        size_t n = 0;
        for (int k : t.edges)
          if (k >= 0 && crossings[static_cast<size_t>(k)]) xs[n++] = crossings[static_cast<size_t>(k)];
        if (n != 2) continue;  // a triangle's row crosses two of its edges or none
        // From the left crossing's first pixel centre to the right one's
        // last: ceil and floor keep the order of the crossings, so neither
        // needs finding.
        const int64_t lo = std::min(xs[0]->q + (xs[0]->r != 0), xs[1]->q + (xs[1]->r != 0));
        const int64_t hi = std::max(xs[0]->q, xs[1]->q) + 1;
        const int l = static_cast<int>(std::max<int64_t>(lo, box.left));
        const int r = static_cast<int>(std::min<int64_t>(hi, box.right));
        if (l < r) runs.push_back({l, r, t.index});
      }
      for (Line& l : lines) {
        int x0, x1;
        if (y < l.rows.first() || y > l.rows.last() || !l.rows.Next(y, x0, x1)) continue;
        x0 = std::max(x0, box.left);
        x1 = std::min(x1, box.right);
        if (x0 < x1) runs.push_back({x0, x1, l.index});
      }
      if (!runs.empty()) sink.Row(y, runs.data(), runs.size());
    }
  }
}

std::string TRadialTransition::Description() const { return "Radial"; }

int TRadialTransition::SubStyleCount(int style) const {
  if (style < 1 || style > 7) return 0;
  return style == 5 || style == 7 ? 16 : 8;
}

std::unique_ptr<EffectShapes> TRadialTransition::MakeShapes(int width, int height, int style, int substyle,
                                                            bool smooth) const {
  return std::make_unique<RadialShapes>(width, height, style, substyle, smooth);
}

}  // namespace diascope
