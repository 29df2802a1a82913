/*
 * Settles the new picture band by band from one edge and smears one line of each band over the
 * area still to come. Initialize stores the direction and sets one frame per column or row;
 * ExecuteFrame then draws from the last executed frame to the current one and reports the changed
 * area in UpdateRect.
 */
#include "transitions/drip_transition.h"

#include <cstring>

namespace diascope {

using platform::Bitmap;
using D = TTEEffectDirection;

int DripFrameCount(TTEEffectDirection d, int width, int height) {
  return d == D::tedRight || d == D::tedLeft ? width : height;
}

TRect DrawDripFrame(Bitmap& work, const Bitmap& dst, TTEEffectDirection d, int k, int last) {
  const int w = work.width(), h = work.height();
  TRect band, rest;
  switch (d) {
    case D::tedRight:
      // The band spans all lines since the last drawn frame, so skipped frames leave no gap: width
      // 100, last 3 and k 5 settle columns 95 and 96, and the rest is 0..94.
      band = {w - k, 0, w - last, h};
      rest = {0, 0, w - k, h};
      break;
    case D::tedLeft:
      band = {last, 0, k, h};
      rest = {k, 0, w, h};
      break;
    case D::tedDown:
      band = {0, h - k, w, h - last};
      rest = {0, 0, w, h - k};
      break;
    default:
      band = {0, last, w, k};
      rest = {0, k, w, h};
      break;
  }
  band = IntersectRect(band, WholePicture(work));
  rest = IntersectRect(rest, WholePicture(work));
  // Without a new line, as when k equals last, nothing is drawn and the changed area is empty.
  if (band.IsEmpty()) return {};
  CopyArea(work, dst, band);
  if (!rest.IsEmpty()) {
    if (d == D::tedRight || d == D::tedLeft) {
      // The band's leftmost column stretched over the rest.
      StretchPixels(work, rest, dst, {band.Left, 0, band.Left + 1, h});
    } else {
      // The band's top row repeated into every remaining row.
      const uint8_t* line = dst.row(band.Top);
      // Copies a full stride, so both pictures need the same width and pixel format.
      for (int y = rest.Top; y < rest.Bottom; ++y) std::memcpy(work.row(y), line, work.stride());
    }
  }
  return UnionRect(band, rest);
}

// --- TDripTransition ---

TDripTransition::TDripTransition() { SetAllowedDirections(kAxisDirections, D::tedLeft); }

std::string TDripTransition::Description() const { return "Drip"; }

void TDripTransition::Initialize(TTETransitionData& Data, int& TotalFrames) {
  TTimedTransitionEffect::Initialize(Data, TotalFrames);
  // Kept for the whole run, because the frame count below and the bands of every frame must follow
  // the same direction.
  run_direction_ = EffectiveDirection();
  TotalFrames = DripFrameCount(run_direction_, Data.Width, Data.Height);
}

void TDripTransition::ExecuteFrame(TTETransitionData& Data, int CurrentFrame, int /*Step*/, int /*TotalFrames*/,
                                   int LastExecutedFrame) {
  const TRect r = DrawDripFrame(*Data.Bitmap, *Data.Dst, run_direction_, CurrentFrame, LastExecutedFrame);
  UpdateRect = r;
}

}  // namespace diascope
