/*
 * Draws each frame directly onto the surface by settling the newly due lines of the new picture
 * and smearing one of them over all that is still unsettled. Initialize fixes the direction and
 * sets one frame per line along it; ExecuteFrame then passes the current and the last executed
 * frame to DrawDripFrame. Lines settled earlier are not redrawn, so the surface must still hold
 * the last executed frame.
 */
#include "transitions/drip_transition.h"

#include <algorithm>
#include <cstring>

namespace diascope {

using platform::Bitmap;
using D = TTEEffectDirection;

int DripFrameCount(TTEEffectDirection d, int width, int height) {
  return d == D::tedRight || d == D::tedLeft ? width : height;
}

TRect DrawDripFrame(Bitmap& work, const Bitmap& dst, TTEEffectDirection d, int k, int last, RowPool* pool) {
  const int w = work.width(), h = work.height();
  TRect band, rest;
  switch (d) {
    case D::tedRight:
      // With w = 100, last = 1 and k = 3 the band is columns 97 and 98, and column 97 is then
      // spread over columns 0 to 96.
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
  // Clipping comes before band.Left and band.Top are used to pick the source line, which keeps
  // that line inside the work picture.
  band = IntersectRect(band, WholePicture(work));
  rest = IntersectRect(rest, WholePicture(work));
  // No line has become due since the last frame, so nothing is drawn or reported.
  if (band.IsEmpty()) return {};
  CopyArea(work, dst, band);
  if (!rest.IsEmpty()) {
    if ((d == D::tedRight || d == D::tedLeft) && BytesPerPixel(work) == 4 && BytesPerPixel(dst) == 4) {
      // The band's leftmost column spread over the rest: one value a row.
      ForRowBands(
          pool, rest.Height(),
          [&](int first, int last_row) {
            for (int y = rest.Top + first; y < rest.Top + last_row; ++y)
              std::fill(work.row32(y) + rest.Left, work.row32(y) + rest.Right, dst.row32(y)[band.Left]);
          },
          RowsABand(rest.Width()));
    } else if (d == D::tedRight || d == D::tedLeft) {
      StretchPixels(work, rest, dst, {band.Left, 0, band.Left + 1, h}, pool);
    } else {
      // The band's top row repeated into every remaining row.
      const uint8_t* line = dst.row(band.Top);
      // The rest spans the full width here, so whole rows are copied; the smaller stride bounds
      // the copy for both pictures.
      const size_t bytes = std::min(work.stride(), dst.stride());
      ForRowBands(
          pool, rest.Height(),
          [&](int first, int last_row) {
            for (int y = rest.Top + first; y < rest.Top + last_row; ++y) std::memcpy(work.row(y), line, bytes);
          },
          RowsABand(rest.Width()));
    }
  }
  // The smeared part changes along with the band, so both belong to the changed area.
  return UnionRect(band, rest);
}

// --- TDripTransition ---

TDripTransition::TDripTransition() { SetAllowedDirections(kAxisDirections, D::tedLeft); }

std::string TDripTransition::Description() const { return "Drip"; }

void TDripTransition::Initialize(TTETransitionData& Data, int& TotalFrames) {
  TTimedTransitionEffect::Initialize(Data, TotalFrames);
  // Kept for the whole run, so that the frame count and the frames drawn use the same direction.
  run_direction_ = EffectiveDirection();
  TotalFrames = DripFrameCount(run_direction_, Data.Width, Data.Height);
  FramesOnSurface = true;
}

void TDripTransition::ExecuteFrame(TTETransitionData& Data, int CurrentFrame, int /*Step*/, int /*TotalFrames*/,
                                   int LastExecutedFrame) {
  const TRect r =
      DrawDripFrame(Data.Surface->Pixels(), *Data.Dst, run_direction_, CurrentFrame, LastExecutedFrame, Data.Pool);
  UpdateRect = r;
}

}  // namespace diascope
