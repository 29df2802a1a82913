#include "transitions/wipe_transition.h"

#include <algorithm>

#include "common/random.h"
#include "transitions/slide_transition.h"

namespace diascope {

using platform::Bitmap;
using D = TTEEffectDirection;

bool IsWipeBandDirection(TTEEffectDirection d) {
  return d == D::tedRight || d == D::tedLeft || d == D::tedDown || d == D::tedUp;
}

int WipeFrameCount(TTEEffectDirection d, int width, int height, int band_width) {
  const int b = IsWipeBandDirection(d) ? std::max(band_width, 0) : 0;
  switch (d) {
    case D::tedRight:
    case D::tedLeft: return width + b;
    case D::tedDown:
    case D::tedUp: return height + b;
    case D::tedDownRight: return width + height;
    case D::tedIn:
    case D::tedOut: return std::max(width, height) / 2;
    default: return std::max(width, height);
  }
}

Bitmap BuildWipeBandPattern(TTEEffectDirection d, int width, int height, int band_width) {
  set_rand_seed(kWipeBandSeed);
  const bool columns = d == D::tedRight || d == D::tedLeft;
  const bool towards_low = d == D::tedLeft || d == D::tedUp;
  const int length = (columns ? height : width) + kWipeBandSlack;
  Bitmap pattern(columns ? band_width : length, columns ? length : band_width, platform::PixelFormat::pf1bit);
  for (int c = 0; c < band_width; ++c) {
    const int d100 = (100 * c) / band_width;
    const int threshold = towards_low ? std::max(d100, 1) : 100 - d100;
    for (int i = 0; i < length; ++i) {
      const bool set = threshold >= random(100);
      if (columns) {
        SetBit(pattern, c, i, set);
      } else {
        SetBit(pattern, i, c, set);
      }
    }
  }
  return pattern;
}

namespace {

// The edge of a banded wipe at frame k, counted from the entry side: the
// revealed lines are those up to and including it, the band the next B.
// Moving right or down the edge starts at line -B; moving left or up it
// starts at line W + B (H + B) of the picture, one line further out than a
// mirror image would put it: the band enters one line later, and line 0 is
// still inside the band at the last frame the effect draws.
int BandEdge(int frame, int band_width, bool backwards) { return frame - band_width - (backwards ? 1 : 0); }

}  // namespace

TRect DrawWipeBandFrame(Bitmap& work, const Bitmap& src, const Bitmap& dst, const Bitmap& pattern, TTEEffectDirection d,
                        int b, int frame, int last, int offset, RowPool* pool) {
  const int w = work.width(), h = work.height();
  const bool columns = d == D::tedRight || d == D::tedLeft;
  const bool backwards = d == D::tedLeft || d == D::tedUp;
  const int len = columns ? w : h;
  const int e = BandEdge(frame, b, backwards), ep = BandEdge(last, b, backwards);
  // Lines along the motion, from the entry side, mapped to picture lines.
  auto span = [&](int from, int to) {  // inclusive range, entry-side counting
    int lo = backwards ? len - 1 - to : from, hi = backwards ? len - 1 - from : to;
    return columns ? TRect{lo, 0, hi + 1, h} : TRect{0, lo, w, hi + 1};
  };
  const TRect whole = WholePicture(work);
  const TRect strip = IntersectRect(span(ep, e), whole);
  const TRect band_full = span(e + 1, e + b);
  const TRect band = IntersectRect(band_full, whole);
  if (!strip.IsEmpty()) CopyArea(work, dst, strip);
  if (!band.IsEmpty()) {
    // Each row reads one row of the pattern, bit after bit.
    ForRowBands(
        pool, band.Height(),
        [&](int first, int last_row) {
          for (int y = band.Top + first; y < band.Top + last_row; ++y) {
            uint32_t* out = work.row32(y);
            const uint32_t* s = src.row32(y);
            const uint32_t* n = dst.row32(y);
            const uint8_t* bits = pattern.row(columns ? y + offset : y - band_full.Top);
            const int shift = columns ? -band_full.Left : offset;  // pattern bit of column x: x + shift
            for (int x = band.Left; x < band.Right; ++x) {
              const int i = x + shift;
              const uint32_t set = 0u - ((bits[i >> 3] >> (7 - (i & 7))) & 1u);
              out[x] = (n[x] & set) | (s[x] & ~set);
            }
          }
        },
        RowsABand(band.Width()));
  }
  return UnionRect(strip, band);
}

void DrawWipeFrame(Bitmap& canvas, const Bitmap& dst, TTEEffectDirection d, int k, int last, int total) {
  const int w = canvas.width(), h = canvas.height();
  TRect now, before;
  switch (d) {
    case D::tedRight:
      now = {0, 0, k, h};
      before = {0, 0, last, h};
      break;
    case D::tedLeft:
      now = {w - k, 0, w, h};
      before = {w - last, 0, w, h};
      break;
    case D::tedDown:
      now = {0, 0, w, k};
      before = {0, 0, w, last};
      break;
    case D::tedUp:
      now = {0, h - k, w, h};
      before = {0, h - last, w, h};
      break;
    case D::tedOut:
      now = GrowingCentre(w, h, k, total);
      before = GrowingCentre(w, h, last, total);
      break;
    case D::tedIn: {
      // The ring between the old picture's previous and present rectangle.
      const TRect outer = ShrinkingCentre(w, h, last, total);
      const TRect inner = ShrinkingCentre(w, h, k, total);
      TRect parts[4];
      const int n = Subtract(outer, inner, parts);
      for (int i = 0; i < n; ++i) CopyArea(canvas, dst, parts[i]);
      return;
    }
    default:
      now = CornerRect(d, w, h, k, total);
      before = CornerRect(d, w, h, last, total);
      break;
  }
  TRect parts[4];
  const int n = Subtract(IntersectRect(now, WholePicture(canvas)), before, parts);
  for (int i = 0; i < n; ++i) CopyArea(canvas, dst, parts[i]);
}

// --- TWipeTransition ---

TWipeTransition::TWipeTransition() { SetAllowedDirections(kAllDirections, D::tedRight); }

std::string TWipeTransition::Description() const { return "Wipe"; }

int32_t TWipeTransition::BandWidth() const { return IsWipeBandDirection(Direction()) ? band_width_ : 0; }

void TWipeTransition::ListSettings(EffectSettings& out) const {
  TTimedTransitionEffect::ListSettings(out);
  out.push_back({"BandWidth", int64_t{BandWidth()}});
}

void TWipeTransition::Initialize(TTETransitionData& Data, int& TotalFrames) {
  TTimedTransitionEffect::Initialize(Data, TotalFrames);
  run_direction_ = EffectiveDirection();
  // The band is drawn in the work picture; without one the wipe is plain.
  // The width comes from the show: a band wider than the picture along its
  // motion is kept to that extent, so a bad value can neither make the
  // pattern picture huge nor stretch the run over millions of frames.
  const bool columns = run_direction_ == D::tedRight || run_direction_ == D::tedLeft;
  run_band_ = Data.Bitmap ? std::clamp(BandWidth(), 0, columns ? Data.Width : Data.Height) : 0;
  TotalFrames = WipeFrameCount(run_direction_, Data.Width, Data.Height, run_band_);
  if (run_band_ > 0) {
    // The pattern is built once per run (again only if a reversed first
    // pass needs the other direction's pattern).
    if (!pattern_ || pattern_direction_ != run_direction_) {
      pattern_ = std::make_unique<Bitmap>(BuildWipeBandPattern(run_direction_, Data.Width, Data.Height, run_band_));
      pattern_direction_ = run_direction_;
    }
    if (Data.Bitmap != Data.Src) CopyArea(*Data.Bitmap, *Data.Src, WholePicture(*Data.Src));
  }
}

void TWipeTransition::Finalize(TTETransitionData& Data) {
  if (LastPass()) {
    pattern_.reset();
    pattern_direction_ = D::tedNone;
  }
  TTimedTransitionEffect::Finalize(Data);
}

void TWipeTransition::ExecuteFrame(TTETransitionData& Data, int CurrentFrame, int /*Step*/, int TotalFrames,
                                   int LastExecutedFrame) {
  if (run_band_ > 0) {
    const int offset = random(kWipeBandSlack);
    const TRect r = DrawWipeBandFrame(*Data.Bitmap, *Data.Src, *Data.Dst, *pattern_, run_direction_, run_band_,
                                      CurrentFrame, LastExecutedFrame, offset, Data.Pool);
    UpdateRect = r;
  } else {
    DrawWipeFrame(Data.Canvas->bitmap(), *Data.Dst, run_direction_, CurrentFrame, LastExecutedFrame, TotalFrames);
  }
}

}  // namespace diascope
