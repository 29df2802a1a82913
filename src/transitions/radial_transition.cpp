#include "transitions/radial_transition.h"

#include <algorithm>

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

}  // namespace

RadialShapes::RadialShapes(int width, int height, int style, int substyle, bool smooth)
    : width_(std::max(width, 1)), height_(std::max(height, 1)), ring_(width_, height_) {
  const int a = ring_.a(), b = ring_.b(), P = ring_.P();
  const MaskPoint c = ring_.Centre();
  const int U = b / 2 + 2, R = U + P / 4, D = a + b + 3 + (b + 1) / 2, L = a + 2 * b + 4 + (a + 1) / 2;
  auto hand = [&](int start, int sense, RadialHand::Speed speed = RadialHand::kFull) {
    RadialHand h;
    h.pivot = c;
    h.start = start;
    h.sense = sense;
    h.speed = speed;
    hands_.push_back(h);
  };
  const RadialHand::Speed half1 = smooth ? RadialHand::kFull : RadialHand::kHalfLarger;
  const RadialHand::Speed half2 = smooth ? RadialHand::kFull : RadialHand::kHalfSmaller;
  switch (style) {
    case 1: {
      static constexpr int kStarts[] = {0, 0, 1, 1, 2, 2, 3, 3};
      const int starts[] = {U, R, D, L};
      const int s = std::clamp(substyle, 1, 8) - 1;
      hand(starts[kStarts[s]], s % 2 == 0 ? 1 : -1);
      t0_ = P;
      break;
    }
    case 2: {
      switch (substyle) {
        case 2: hand(U, -1, half1), hand(D, -1, half2); break;
        case 3: hand(R, 1, half1), hand(L, 1, half2); break;
        case 4: hand(R, -1, half1), hand(L, -1, half2); break;
        // A clockwise and a counter-clockwise hand from one ray: the second
        // starts one position on, so that ray is painted once.
        case 5: hand(U, 1, half1), hand(U - 1, -1, half2); break;
        case 6: hand(D, 1, half1), hand(D - 1, -1, half2); break;
        case 7: hand(R, 1, half1), hand(R - 1, -1, half2); break;
        case 8: hand(L, 1, half1), hand(L - 1, -1, half2); break;
        default: hand(U, 1, half1), hand(D, 1, half2);
      }
      t0_ = smooth ? P / 2 : P;
      break;
    }
    case 3: {
      switch (substyle) {
        case 2: hand(U, -1), hand(R, -1), hand(D, -1), hand(L, -1); break;
        case 3: hand(U, 1), hand(U - 1, -1), hand(D, 1), hand(D - 1, -1); break;
        case 4: hand(R, 1), hand(R - 1, -1), hand(L, 1), hand(L - 1, -1); break;
        case 5: hand(U, 1), hand(D, -1), hand(L, 1), hand(L, -1); break;
        case 6: hand(U, -1), hand(R, 1), hand(R, -1), hand(D, 1); break;
        case 7: hand(U, 1), hand(U, -1), hand(R, 1), hand(L, -1); break;
        case 8: hand(L, 1), hand(R, -1), hand(D, 1), hand(D, -1); break;
        default: hand(U, 1), hand(R, 1), hand(D, 1), hand(L, 1);
      }
      t0_ = P / 4 + (smooth && substyle >= 5 ? 1 : 0);
      break;
    }
    case 4:
    case 5: {
      // Edge pivots: the fan's first position and length, and the corners of
      // the pivot's own side, which no wedge passes.
      struct Fan {
        MaskPoint pivot;
        int first, n;
        unsigned corners;
      };
      const Fan fans[] = {
          {{-1, a / 2}, 1, P - a, kTR | kBR},             // left side
          {{b, a / 2}, a + b + 3, P - a, kTL | kBL},      // right side
          {{b / 2, -1}, b + 2, P - b, kBR | kBL},         // top side
          {{b / 2, a}, a + 2 * b + 4, P - b, kTL | kTR},  // bottom side
      };
      const int count = style == 4 ? 8 : 16;
      const int s = std::clamp(substyle, 1, count) - 1;
      const int per = style == 4 ? 2 : 4;
      const Fan& fan = fans[s / per];
      RadialHand base;
      base.pivot = fan.pivot;
      base.corners = fan.corners;
      base.sense = 1;
      // Within each pivot's group, which way round the hands go.
      const int k = s % per;
      if (style == 4) {
        // Left: cw, ccw; right: ccw, cw; top: ccw, cw; bottom: cw, ccw.
        static constexpr bool kForward[4][2] = {{true, false}, {false, true}, {false, true}, {true, false}};
        base.start = kForward[s / 2][k] ? fan.first : fan.first + fan.n - 1;
        base.sense = kForward[s / 2][k] ? 1 : -1;
        hands_.push_back(base);
        t0_ = fan.n;
      } else {
        // Left and bottom start with "both clockwise", right and top with
        // "both counter-clockwise"; then converging, diverging.
        const bool cw_first = s / 4 == 0 || s / 4 == 3;
        const int kind = k >= 2 ? k : (cw_first ? k : 1 - k);
        SplitFan(hands_, base, fan.first, fan.n, kind, smooth);
        t0_ = smooth ? fan.n / 2 : fan.n;
      }
      break;
    }
    case 6:
    case 7: {
      struct Fan {
        MaskPoint pivot;
        int first;
        unsigned corners;
      };
      const Fan fans[] = {
          {{-1, -1}, b + 2, kBR},        // top-left pivot
          {{b, -1}, a + b + 3, kBL},     // top-right pivot
          {{-1, a}, 1, kTR},             // bottom-left pivot
          {{b, a}, a + 2 * b + 4, kTL},  // bottom-right pivot
      };
      const int n = P / 2;
      const int count = style == 6 ? 8 : 16;
      const int s = std::clamp(substyle, 1, count) - 1;
      const int per = style == 6 ? 2 : 4;
      const Fan& fan = fans[s / per];
      RadialHand base;
      base.pivot = fan.pivot;
      base.corners = fan.corners;
      const int k = s % per;
      // Top-left: cw first; top-right: ccw first; bottom-left and
      // bottom-right: cw first.
      const bool cw_first = s / per != 1;
      if (style == 6) {
        const bool forward = cw_first ? k == 0 : k == 1;
        base.start = forward ? fan.first : fan.first + n - 1;
        base.sense = forward ? 1 : -1;
        hands_.push_back(base);
        t0_ = n;
      } else {
        base.sense = 1;
        const int kind = k >= 2 ? k : (cw_first ? k : 1 - k);
        SplitFan(hands_, base, fan.first, n, kind, smooth);
        t0_ = smooth ? P / 4 : n;
      }
      break;
    }
    default: hand(U, 1); t0_ = P;
  }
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

}  // namespace diascope

namespace diascope {

std::string TRadialTransition::Description() const { return "Radial"; }

std::unique_ptr<EffectShapes> TRadialTransition::MakeShapes(int width, int height, int style, int substyle,
                                                            bool smooth) const {
  (void)smooth;
  return std::make_unique<RadialShapes>(width, height, style, substyle, smooth);
}

}  // namespace diascope

namespace diascope {

int TRadialTransition::SubStyleCount(int style) const {
  if (style < 1 || style > 7) return 0;
  return style == 5 || style == 7 ? 16 : 8;
}

}  // namespace diascope
