/*
 * Draws a roll in place on one work picture. Initialize settles direction, mode and shading, makes
 * the mirrored copy the roll is painted from and puts the old picture into the work picture.
 * ExecuteFrame then repaints only the lines between the previous frame and this one, so a frame
 * builds on the pixels the previous one left.
 */
#include "transitions/roll_transition.h"

#include <algorithm>

#include "common/numeric.h"
#include "platform/graphics/display_settings.h"

namespace diascope {

using platform::Bitmap;
using D = TTEEffectDirection;

namespace {
constexpr int kShadeRim = -110;
constexpr int kShadeMiddle = 110;
}  // namespace

int RollFrameCount(TTEEffectDirection d, int width, int height) {
  return (d == D::tedRight || d == D::tedLeft ? width : height) + 1;
}

std::vector<int> RollShadeTable(int width) {
  std::vector<int> shades(static_cast<size_t>(std::max(width, 0)));
  if (width == 1) {
    shades[0] = kShadeMiddle;
  } else if (width == 2) {
    shades[0] = kShadeRim;
    shades[1] = kShadeMiddle;
  } else if (width > 2) {
    // Widths above 2 keep this at 1 or more, so the division below cannot be by zero. Width 5
    // gives -110, 0, 110, 0, -110.
    const int half = (width - 1) / 2;
    const long double step = static_cast<long double>(kShadeMiddle - kShadeRim) / half;
    for (int i = 1; i <= width; ++i) {
      const int from_rim = std::min(i - 1, width - i);
      shades[static_cast<size_t>(i - 1)] = static_cast<int>(Round(kShadeRim + step * from_rim));
    }
  }
  return shades;
}

int RollBandWidth(bool unroll, int size, int k, int total) {
  // Unrolling, the roll shrinks to nothing at the far edge: with 100 lines (total 101) and size
  // 60, k = 70 gives 30 and k = 100 gives 0.
  return std::max(0, unroll ? std::min(size, total - k - 1) : std::min(k, size));
}

TRect DrawRollFrame(Bitmap& work, const Bitmap& dst, const Bitmap& mirrored, TTEEffectDirection d, bool unroll,
                    int size, bool shade, int k, int last) {
  const int w = work.width(), h = work.height();
  const bool columns = d == D::tedRight || d == D::tedLeft;
  const bool backwards = d == D::tedLeft || d == D::tedUp;
  const int len = columns ? w : h;
  const int total = len + 1;
  // Entry-side ranges [from, to) mapped to picture lines.
  auto span = [&](int from, int to) {
    const int lo = backwards ? len - to : from, hi = backwards ? len - from : to;
    return columns ? TRect{lo, 0, hi, h} : TRect{0, lo, w, hi};
  };
  const TRect whole = WholePicture(work);
  const int bw = RollBandWidth(unroll, size, k, total);
  const int bw_last = RollBandWidth(unroll, size, last, total);
  TRect flat, band, changed;
  if (!unroll) {
    flat = span(last, k);
    band = span(k, k + bw);
    changed = span(last, k + bw);
  } else {
    // Lines under the previous roll must now turn into flat picture, so the range starts where
    // that roll started, not at last.
    flat = span(std::max(0, last - bw_last), k - bw);
    band = span(k - bw, k);
    changed = span(std::max(0, last - bw_last), k);
  }
  CopyArea(work, dst, IntersectRect(flat, whole));
  // The roll shows the sheet's back, mirrored about the fold: picture line
  // x takes line 2 * fold - 1 - x, which is line x + len - 2 * fold of the
  // mirrored copy.
  const int fold = backwards ? len - k : k;
  const int shift = len - 2 * fold;
  const TRect shown = IntersectRect(band, whole);
  if (!shown.IsEmpty()) {
    if (columns) {
      CopyArea(work, shown.Left, 0, mirrored, shown.Left + shift, 0, shown.Width(), h);
    } else {
      CopyArea(work, 0, shown.Top, mirrored, 0, shown.Top + shift, w, shown.Height());
    }
    if (shade) {
      const std::vector<int> shades = RollShadeTable(bw);
      // The unclipped band goes in because the table has one entry for each of its bw lines.
      AddShade(work, band, shades.data(), columns);
    }
  }
  return IntersectRect(changed, whole);
}

// --- TRollTransition ---

TRollTransition::TRollTransition() { SetAllowedDirections(kAxisDirections, D::tedDown); }

std::string TRollTransition::Description() const { return "Roll"; }

void TRollTransition::ListSettings(EffectSettings& out) const {
  TTimedTransitionEffect::ListSettings(out);
  out.push_back({"Size", int64_t{Size}});
  out.push_back({"Use3D", Use3D});
  out.push_back({"Unroll", Unroll});
}

void TRollTransition::Initialize(TTETransitionData& Data, int& TotalFrames) {
  TTimedTransitionEffect::Initialize(Data, TotalFrames);
  run_direction_ = EffectiveDirection();
  // Reversed swaps the two modes; this must be settled before the picture to mirror is chosen
  // below.
  run_unroll_ = Unroll != EffectiveReversed();
  const int bits = platform::display_bits_per_pixel();
  run_shade_ = Use3D && bits >= 15 && platform::has_packed_integers();
  TotalFrames = RollFrameCount(run_direction_, Data.Width, Data.Height);
  const bool columns = run_direction_ == D::tedRight || run_direction_ == D::tedLeft;
  // The sheet's back side: the rolling picture mirrored across the roll.
  mirrored_ = Mirrored(run_unroll_ ? *Data.Dst : *Data.Src, columns);
  // Frames leave the lines ahead of the roll untouched, so the old picture must already be there.
  if (Data.Bitmap != Data.Src) CopyArea(*Data.Bitmap, *Data.Src, WholePicture(*Data.Src));
}

void TRollTransition::Finalize(TTETransitionData& Data) {
  mirrored_ = Bitmap();
  TTimedTransitionEffect::Finalize(Data);
}

void TRollTransition::ExecuteFrame(TTETransitionData& Data, int CurrentFrame, int /*Step*/, int /*TotalFrames*/,
                                   int LastExecutedFrame) {
  // A negative Size counts as 0, which leaves no roll, just a moving edge between the pictures.
  const TRect r = DrawRollFrame(*Data.Bitmap, *Data.Dst, mirrored_, run_direction_, run_unroll_, std::max(Size, 0),
                                run_shade_, CurrentFrame, LastExecutedFrame);
  UpdateRect = r;
}

}  // namespace diascope
