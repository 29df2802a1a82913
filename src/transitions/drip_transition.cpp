#include "transitions/drip_transition.h"

#include <cstring>

namespace diascope {

using platform::Bitmap;
using D = TTEEffectDirection;

int DripFrameCount(TTEEffectDirection d, int width, int height) {
  return d == D::tedRight || d == D::tedLeft ? width : height;
}

PixelRect DrawDripFrame(Bitmap& work, const Bitmap& dst, TTEEffectDirection d, int k, int last) {
  const int w = work.width(), h = work.height();
  PixelRect band, rest;
  switch (d) {
    case D::tedRight:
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
  band = Intersect(band, WholePicture(work));
  rest = Intersect(rest, WholePicture(work));
  if (band.empty()) return {};
  CopyArea(work, dst, band);
  if (!rest.empty()) {
    if (d == D::tedRight || d == D::tedLeft) {
      // The band's leftmost column stretched over the rest.
      StretchPixels(work, rest, dst, {band.left, 0, band.left + 1, h});
    } else {
      // The band's top row repeated into every remaining row.
      const uint8_t* line = dst.row(band.top);
      for (int y = rest.top; y < rest.bottom; ++y) std::memcpy(work.row(y), line, work.stride());
    }
  }
  return Union(band, rest);
}

// --- TDripTransition ---

TDripTransition::TDripTransition() { SetAllowedDirections(kAxisDirections, D::tedLeft); }

std::string TDripTransition::Description() const { return "Drip"; }

void TDripTransition::Initialize(TTETransitionData& Data, int& TotalFrames) {
  TTimedTransitionEffect::Initialize(Data, TotalFrames);
  run_direction_ = EffectiveDirection();
  TotalFrames = DripFrameCount(run_direction_, Data.Width, Data.Height);
}

void TDripTransition::ExecuteFrame(TTETransitionData& Data, int CurrentFrame, int /*Step*/, int /*TotalFrames*/,
                                   int LastExecutedFrame) {
  const PixelRect r = DrawDripFrame(*Data.Bitmap, *Data.Dst, run_direction_, CurrentFrame, LastExecutedFrame);
  UpdateRect = TRect{r.left, r.top, r.right, r.bottom};
}

}  // namespace diascope
