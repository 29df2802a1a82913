/*
 * Slides the incoming picture in from one edge while the outgoing one leaves at the opposite edge,
 * one pixel per frame. Initialize fixes the direction and takes the frame count from the picture's
 * extent along it; ExecuteFrame then draws each frame into the canvas through CopyArea.
 */
#include "transitions/push_transition.h"

#include "transitions/pixel_ops.h"

namespace diascope {

using platform::Bitmap;
using D = TTEEffectDirection;

int PushFrameCount(TTEEffectDirection direction, int width, int height) {
  return direction == D::tedRight || direction == D::tedLeft ? width : height;
}

// With src the frame is composed from both pictures and the old canvas does not matter. Without it
// the canvas must still hold the frame drawn step frames earlier, as it is scrolled and only the
// uncovered strip is filled.
void DrawPushFrame(Bitmap& canvas, const Bitmap* src, const Bitmap& dst, TTEEffectDirection direction, int frame,
                   int step) {
  const int w = canvas.width(), h = canvas.height(), k = frame, s = step;
  if (src) {
    switch (direction) {
      case D::tedDown:
        // At height 100 and frame 30, source rows 0..69 land on rows 30..99 and dst rows 70..99
        // fill the top.
        CopyArea(canvas, 0, k, *src, 0, 0, w, h - k);
        CopyArea(canvas, 0, 0, dst, 0, h - k, w, k);
        break;
      case D::tedUp:
        CopyArea(canvas, 0, 0, *src, 0, k, w, h - k);
        CopyArea(canvas, 0, h - k, dst, 0, 0, w, k);
        break;
      case D::tedRight:
        CopyArea(canvas, k, 0, *src, 0, 0, w - k, h);
        CopyArea(canvas, 0, 0, dst, w - k, 0, k, h);
        break;
      default:
        CopyArea(canvas, 0, 0, *src, k, 0, w - k, h);
        CopyArea(canvas, w - k, 0, dst, 0, 0, k, h);
        break;
    }
    return;
  }
  switch (direction) {
    case D::tedDown:
      // The scroll must come first, or the new strip would overwrite rows that still have to move.
      CopyArea(canvas, 0, s, canvas, 0, 0, w, h - s);
      CopyArea(canvas, 0, 0, dst, 0, h - k, w, s);
      break;
    case D::tedUp:
      CopyArea(canvas, 0, 0, canvas, 0, s, w, h - s);
      CopyArea(canvas, 0, h - s, dst, 0, k - s, w, s);
      break;
    case D::tedRight:
      CopyArea(canvas, s, 0, canvas, 0, 0, w - s, h);
      CopyArea(canvas, 0, 0, dst, w - k, 0, s, h);
      break;
    default:
      CopyArea(canvas, 0, 0, canvas, s, 0, w - s, h);
      CopyArea(canvas, w - s, 0, dst, k - s, 0, s, h);
      break;
  }
}

// --- TPushTransition ---

TPushTransition::TPushTransition() { SetAllowedDirections(kAxisDirections, D::tedDown); }

std::string TPushTransition::Description() const { return "Push"; }

void TPushTransition::Initialize(TTETransitionData& Data, int& TotalFrames) {
  TTimedTransitionEffect::Initialize(Data, TotalFrames);
  run_direction_ = EffectiveDirection();
  TotalFrames = PushFrameCount(run_direction_, Data.Width, Data.Height);
}

void TPushTransition::ExecuteFrame(TTETransitionData& Data, int CurrentFrame, int Step, int /*TotalFrames*/,
                                   int /*LastExecutedFrame*/) {
  DrawPushFrame(Data.Canvas->bitmap(), Data.Src, *Data.Dst, run_direction_, CurrentFrame, Step);
}

}  // namespace diascope
