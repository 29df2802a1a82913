#include "transitions/radial_transition.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

bool RadialSweepPathRuns(RadialSweepPath path) {
  if (path == RadialSweepPath::plain) return true;
#if defined(__x86_64__)
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
#else
  return false;
#endif
}

void RadialShapes::UseSweepPath(RadialSweepPath path) {
  // The vector sweep keeps crossings in 32 bits, which pictures of this
  // size leave room for.
  const bool fits = width_ <= 16384 && height_ <= 16384;
  if (RadialSweepPathRuns(path) && (path == RadialSweepPath::plain || fits)) path_ = path;
}

RadialShapes::RadialShapes(int width, int height, int style, int substyle, bool smooth)
    : width_(std::max(width, 1)), height_(std::max(height, 1)), ring_(width_, height_) {
  UseSweepPath(RadialSweepPath::avx512);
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

RadialShapes::Edge RadialShapes::MakeEdge(MaskPoint a, MaskPoint b) {
  // One direction per edge, so that wedges sharing a ray find the same
  // crossings.
  if (a.y > b.y) std::swap(a, b);
  return {a, b};
}

std::pair<int, int> RadialShapes::PrepareRowBands(int last, int current) {
  sweeps_.resize(hands_.size());
  int rows_top = height_, rows_bottom = 0;
  const Clip clip(width_, height_);
  const MaskBox& box = clip.box();
  for (size_t k = 0; k < hands_.size(); ++k) {
    const RadialHand& h = hands_[k];
    HandSweep& sweep = sweeps_[k];
    std::vector<Edge>& edges = sweep.edges;
    edges.clear();
    sweep.rays.clear();
    sweep.lanes.clear();
    MaskPoint shared{};  // the ring point of the newest ray with an edge
    int shared_edge = -1;
    auto ray = [&](MaskPoint q) {
      if (q.y == h.pivot.y) return -1;
      if (shared_edge >= 0 && q == shared) return shared_edge;
      edges.push_back(MakeEdge(h.pivot, q));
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
      Lane lane{{-1, -1, -1}, -1, i};
      if (w.size() == 3) {
        lane.edges[0] = ray(w[1]);
        lane.edges[2] = ray(w[2]);
        if (w[1].y != w[2].y) {
          lane.edges[1] = static_cast<int>(edges.size());
          edges.push_back(MakeEdge(w[1], w[2]));
        }
      }
      if (e0 == 0 && w.size() > 2) {
        sweep.lanes.push_back({{-1, -1, -1}, static_cast<int>(sweep.rays.size()), i});
        sweep.rays.push_back({h.pivot, w[1], i});
      }
      lane.ray = static_cast<int>(sweep.rays.size());
      sweep.rays.push_back({h.pivot, w.back(), i});
      sweep.lanes.push_back(lane);
    }
    int top = box.bottom, bottom = box.top - 1;
    for (const Edge& e : edges) {
      top = std::min(top, e.a.y);
      bottom = std::max(bottom, e.b.y - 1);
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
  for (const HandSweep& sweep : sweeps_) {
    const int y0 = std::max(sweep.top, top), y1 = std::min(sweep.bottom, bottom - 1);
    if (y0 > y1) continue;
#if defined(__x86_64__)
    if (path_ == RadialSweepPath::avx512 && SweepsInLanes(sweep)) {
      SweepAvx512(sink, sweep, y0, y1, top, bottom);
      continue;
    }
#endif
    SweepPlain(sink, sweep, y0, y1, top, bottom);
  }
}

void RadialShapes::SweepPlain(RowSink& sink, const HandSweep& sweep, int y0, int y1, int top, int bottom) const {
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
  for (const Edge& e : sweep.edges) edges.emplace_back(e.a, e.b);
  for (const Ray& r : sweep.rays) lines.push_back({LineRows(band, r.a, r.b), r.index});
  crossings.resize(edges.size());
  for (int y = y0; y <= y1; ++y) {
    runs.clear();
    // Each edge steps once a row, however many wedges share it.
    for (size_t k = 0; k < edges.size(); ++k) crossings[k] = edges[k].Crosses(y) ? &edges[k].At(y) : nullptr;
    for (const Lane& t : sweep.lanes) {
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

// GCC 12 takes the undefined lanes its AVX-512 intrinsics start from for
// uninitialised values; every lane here is written.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#if defined(__x86_64__)
namespace {

// The fields of each part of a lane, and where each part starts.
// A ray of its triangle: rows from <= y < to cross it at x = q + r / den for
// the row the lanes stand at, stepped by dq + dr / den a row.
enum RayField : int { kFrom, kTo, kQ, kR, kDen, kDq, kDr, kRayFields };
// Its side along the ring, upright: rows from <= y < to cross it at x.
enum SideField : int { kSideFrom, kSideTo, kSideX, kSideFields };
// The line of its ray: rows first..last, pixels k0..k1 across a row counted
// from the upper end (ax, ay), going back (left) or not; a steep line has
// one pixel a row, found by the stepper q + r / d, stepped by iq + ir / d.
enum LineField : int { kFirst, kLast, kAx, kAy, kDx, kDy, kBack, kSteep, kLq, kLr, kLd, kLiq, kLir, kLineFields };
// This row's runs: the triangle's and the line's, empty where none.
enum RunField : int { kTlo, kThi, kLlo, kLhi, kRunFields };
constexpr int kRay0 = 0, kRay1 = kRay0 + kRayFields, kSide = kRay1 + kRayFields, kLine = kSide + kSideFields,
              kIndex = kLine + kLineFields, kRuns = kIndex + 1, kFields = kRuns + kRunFields;

// A block of sixteen lanes is a row of fields, sixteen values each, so that
// a sweep reads every field of a block from one base.
struct LaneBlock {
  int32_t* base;
  int32_t* at(int field) const { return base + 16 * field; }
  int32_t& at(int field, size_t lane) const { return base[16 * field + static_cast<int>(lane)]; }
};

__attribute__((target("avx512f"))) inline __m512i Load(const LaneBlock& b, int field) {
  return _mm512_loadu_si512(b.at(field));
}
__attribute__((target("avx512f"))) inline void Store(const LaneBlock& b, int field, __m512i x) {
  _mm512_storeu_si512(b.at(field), x);
}

// A block's crossings of one ray with row y: the first pixel centre at or
// right of each and the last at or left of it, and the lanes the row
// crosses; then the ray steps to the next row.
__attribute__((target("avx512f"))) inline __mmask16 CrossRay(const LaneBlock& b, int ray, __m512i y, __m512i& ceil_x,
                                                             __m512i& floor_x) {
  const __m512i one = _mm512_set1_epi32(1);
  const __m512i den = Load(b, ray + kDen);
  __m512i q = Load(b, ray + kQ), r = Load(b, ray + kR);
  const __mmask16 crossed =
      _mm512_cmple_epi32_mask(Load(b, ray + kFrom), y) & _mm512_cmpgt_epi32_mask(Load(b, ray + kTo), y);
  ceil_x = _mm512_mask_add_epi32(q, _mm512_test_epi32_mask(r, r), q, one);
  floor_x = q;
  q = _mm512_add_epi32(q, Load(b, ray + kDq));
  r = _mm512_add_epi32(r, Load(b, ray + kDr));
  const __mmask16 wrap = _mm512_cmpge_epi32_mask(r, den);
  Store(b, ray + kQ, _mm512_mask_add_epi32(q, wrap, q, one));
  Store(b, ray + kR, _mm512_mask_sub_epi32(r, wrap, r, den));
  return crossed;
}

}  // namespace

bool RadialShapes::SweepsInLanes(const HandSweep& sweep) {
  // A triangle's side along the ring is upright (the ring runs along the
  // picture's sides, a position apart).
  for (const Lane& t : sweep.lanes)
    if (t.edges[1] >= 0 &&
        sweep.edges[static_cast<size_t>(t.edges[1])].a.x != sweep.edges[static_cast<size_t>(t.edges[1])].b.x)
      return false;
  return true;
}

// Each lane holds one index's triangle and ray, lanes in rising index
// order: a row's crossings, the triangles' runs and the rays' runs come
// sixteen lanes at a time, and each pixel of the row takes the lowest lane
// that covers it, found from a mask of the lanes.
__attribute__((target("avx512f,avx512bw,avx512vl"))) void RadialShapes::SweepAvx512(RowSink& sink,
                                                                                    const HandSweep& sweep, int y0,
                                                                                    int y1, int top, int bottom) const {
  const Clip band(MaskBox{0, top, width_, bottom});
  const size_t count = sweep.lanes.size();
  const size_t blocks = (count + 15) / 16;
  std::vector<int32_t> state(blocks * kFields * 16, 0);
  auto block = [&](size_t b) { return LaneBlock{state.data() + b * kFields * 16}; };
  for (size_t b = 0; b < blocks; ++b) {
    // Lanes without an edge or a line have ones no row crosses.
    const LaneBlock k = block(b);
    for (int field : {kRay0 + kFrom, kRay1 + kFrom, kSide + kSideFrom, kLine + kFirst})
      std::fill(k.at(field), k.at(field) + 16, 1);
    for (int field : {kRay0 + kDen, kRay1 + kDen, kLine + kLd}) std::fill(k.at(field), k.at(field) + 16, 1);
    std::fill(k.at(kIndex), k.at(kIndex) + 16, RowSink::kNoIndex);
  }
  for (size_t i = 0; i < count; ++i) {
    const Lane& lane = sweep.lanes[i];
    const LaneBlock k = block(i / 16);
    const size_t l = i % 16;
    k.at(kIndex, l) = lane.index;
    for (int ray : {kRay0, kRay1}) {
      const int edge = lane.edges[ray == kRay0 ? 0 : 2];
      if (edge < 0) continue;
      const Edge& e = sweep.edges[static_cast<size_t>(edge)];
      // Started at the band's first row: rows before the edge's first step
      // along the same line.
      const int64_t dy = e.b.y - e.a.y, dx = e.b.x - e.a.x;
      const int64_t num = int64_t{e.a.x} * dy + int64_t{y0 - e.a.y} * dx;
      const int64_t q = FloorDiv(num, dy), dq = FloorDiv(dx, dy);
      k.at(ray + kFrom, l) = e.a.y;
      k.at(ray + kTo, l) = e.b.y;
      k.at(ray + kQ, l) = static_cast<int32_t>(q);
      k.at(ray + kR, l) = static_cast<int32_t>(num - q * dy);
      k.at(ray + kDen, l) = static_cast<int32_t>(dy);
      k.at(ray + kDq, l) = static_cast<int32_t>(dq);
      k.at(ray + kDr, l) = static_cast<int32_t>(dx - dq * dy);
    }
    if (lane.edges[1] >= 0) {
      const Edge& e = sweep.edges[static_cast<size_t>(lane.edges[1])];
      k.at(kSide + kSideFrom, l) = e.a.y;
      k.at(kSide + kSideTo, l) = e.b.y;
      k.at(kSide + kSideX, l) = e.a.x;
    }
    if (lane.ray < 0) continue;
    const Ray& ray = sweep.rays[static_cast<size_t>(lane.ray)];
    const LineRows line(band, ray.a, ray.b);
    if (line.first() > line.last()) continue;
    const FloorStepper& st = line.stepper();
    const int32_t values[] = {line.first(),
                              line.last(),
                              line.start().x,
                              line.start().y,
                              line.dx(),
                              line.dy(),
                              line.sx() < 0,
                              line.dx() <= line.dy(),
                              static_cast<int32_t>(st.q),
                              static_cast<int32_t>(st.r),
                              static_cast<int32_t>(st.d),
                              static_cast<int32_t>(st.iq),
                              static_cast<int32_t>(st.ir)};
    for (int f = 0; f < static_cast<int>(std::size(values)); ++f) k.at(kLine + f, l) = values[f];
  }
  std::vector<int> lowest;
  const __m512i one = _mm512_set1_epi32(1);
  const __m512i zero = _mm512_setzero_si512();
  const __m512i width = _mm512_set1_epi32(width_);
  const __m512i near = _mm512_set1_epi32(INT32_MAX), far = _mm512_set1_epi32(INT32_MIN);
  for (int y = y0; y <= y1; ++y) {
    const __m512i vy = _mm512_set1_epi32(y);
    __m512i span0 = width, span1 = zero;
    for (size_t b = 0; b < blocks; ++b) {
      const LaneBlock k = block(b);
      // The triangles: a row crosses two of a triangle's edges or none; the
      // run goes from the left crossing's first pixel centre to the right
      // one's last, and ceil and floor keep the crossings' order.
      __m512i c0, f0, c2, f2;
      const __mmask16 x0 = CrossRay(k, kRay0, vy, c0, f0);
      const __mmask16 x2 = CrossRay(k, kRay1, vy, c2, f2);
      const __mmask16 x1 = _mm512_cmple_epi32_mask(Load(k, kSide + kSideFrom), vy) &
                           _mm512_cmpgt_epi32_mask(Load(k, kSide + kSideTo), vy);
      const __m512i side = Load(k, kSide + kSideX);
      const __mmask16 two = static_cast<__mmask16>(((x0 & x1) | (x0 & x2) | (x1 & x2)) & ~(x0 & x1 & x2));
      __m512i lo = _mm512_min_epi32(_mm512_mask_mov_epi32(near, x0, c0), _mm512_mask_mov_epi32(near, x1, side));
      lo = _mm512_max_epi32(_mm512_min_epi32(lo, _mm512_mask_mov_epi32(near, x2, c2)), zero);
      __m512i hi = _mm512_max_epi32(_mm512_mask_mov_epi32(far, x0, f0), _mm512_mask_mov_epi32(far, x1, side));
      hi = _mm512_max_epi32(hi, _mm512_mask_mov_epi32(far, x2, f2));
      hi = _mm512_min_epi32(_mm512_add_epi32(_mm512_mask_mov_epi32(zero, two, hi), one), width);
      const __mmask16 has_t = two & _mm512_cmplt_epi32_mask(lo, hi);
      // The rays: a steep line has one pixel a row; a shallow one those that
      // round to the row, from its first pixel on its first row to its last
      // on its last; a flat one all of them on its only row.
      const __mmask16 on =
          _mm512_cmple_epi32_mask(Load(k, kLine + kFirst), vy) & _mm512_cmpge_epi32_mask(Load(k, kLine + kLast), vy);
      const __m512i dx = Load(k, kLine + kDx), dy = Load(k, kLine + kDy), d = Load(k, kLine + kLd);
      const __mmask16 flat = _mm512_cmpeq_epi32_mask(dy, zero);
      const __mmask16 steep = _mm512_test_epi32_mask(Load(k, kLine + kSteep), Load(k, kLine + kSteep));
      const __mmask16 stepping = on & static_cast<__mmask16>(~flat);
      const __m512i before = Load(k, kLine + kLq);
      __m512i q = _mm512_mask_add_epi32(before, stepping, before, Load(k, kLine + kLiq));
      __m512i r = Load(k, kLine + kLr);
      r = _mm512_mask_add_epi32(r, stepping, r, Load(k, kLine + kLir));
      const __mmask16 wrap = stepping & _mm512_cmpge_epi32_mask(r, d);
      q = _mm512_mask_add_epi32(q, wrap, q, one);
      Store(k, kLine + kLq, q);
      Store(k, kLine + kLr, _mm512_mask_sub_epi32(r, wrap, r, d));
      const __m512i t = _mm512_sub_epi32(vy, Load(k, kLine + kAy));
      __m512i k0 = _mm512_mask_mov_epi32(before, _mm512_cmpeq_epi32_mask(t, zero), zero);
      __m512i k1 = _mm512_mask_mov_epi32(_mm512_sub_epi32(q, one), _mm512_cmpeq_epi32_mask(t, dy), dx);
      k1 = _mm512_min_epi32(k1, dx);
      k0 = _mm512_mask_mov_epi32(k0, steep, before);
      k1 = _mm512_mask_mov_epi32(k1, steep, before);
      k0 = _mm512_mask_mov_epi32(k0, flat, zero);
      k1 = _mm512_mask_mov_epi32(k1, flat, dx);
      const __m512i start = Load(k, kLine + kAx);
      const __mmask16 back = _mm512_test_epi32_mask(Load(k, kLine + kBack), Load(k, kLine + kBack));
      const __m512i xa = _mm512_mask_sub_epi32(_mm512_add_epi32(start, k0), back, start, k0);
      const __m512i xb = _mm512_mask_sub_epi32(_mm512_add_epi32(start, k1), back, start, k1);
      const __m512i rlo = _mm512_max_epi32(_mm512_min_epi32(xa, xb), zero);
      const __m512i rhi = _mm512_min_epi32(_mm512_add_epi32(_mm512_max_epi32(xa, xb), one), width);
      const __mmask16 has_l = on & _mm512_cmple_epi32_mask(k0, k1) & _mm512_cmplt_epi32_mask(rlo, rhi);
      // Lanes without a run get an empty one, so a pixel test needs no mask.
      Store(k, kRuns + kTlo, _mm512_mask_mov_epi32(width, has_t, lo));
      Store(k, kRuns + kThi, _mm512_mask_mov_epi32(zero, has_t, hi));
      Store(k, kRuns + kLlo, _mm512_mask_mov_epi32(width, has_l, rlo));
      Store(k, kRuns + kLhi, _mm512_mask_mov_epi32(zero, has_l, rhi));
      span0 = _mm512_mask_min_epi32(span0, has_t, span0, lo);
      span0 = _mm512_mask_min_epi32(span0, has_l, span0, rlo);
      span1 = _mm512_mask_max_epi32(span1, has_t, span1, hi);
      span1 = _mm512_mask_max_epi32(span1, has_l, span1, rhi);
    }
    const int s0 = _mm512_reduce_min_epi32(span0), s1 = _mm512_reduce_max_epi32(span1);
    if (s0 >= s1) continue;
    lowest.resize(static_cast<size_t>(s1 - s0));
    for (int x = s0; x < s1; ++x) {
      const __m512i vx = _mm512_set1_epi32(x);
      int found = RowSink::kNoIndex;
      for (size_t b = 0; b < blocks; ++b) {
        const LaneBlock k = block(b);
        const __mmask16 in =
            (_mm512_cmple_epi32_mask(Load(k, kRuns + kTlo), vx) & _mm512_cmpgt_epi32_mask(Load(k, kRuns + kThi), vx)) |
            (_mm512_cmple_epi32_mask(Load(k, kRuns + kLlo), vx) & _mm512_cmpgt_epi32_mask(Load(k, kRuns + kLhi), vx));
        if (in) {
          found = k.at(kIndex, static_cast<size_t>(__builtin_ctz(in)));
          break;
        }
      }
      lowest[static_cast<size_t>(x - s0)] = found;
    }
    sink.Lowest(y, s0, s1, lowest.data());
  }
}
#endif
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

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
