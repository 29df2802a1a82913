/*
 * Slides two pictures across the canvas as one, the frame number being how many lines of the new
 * picture are in view. The direction is settled once at initialization and sets the frame count,
 * then every frame is drawn with it. Drawing from both pictures depends on the frame number alone,
 * while moving the canvas's own pixels needs the previous frame still on it.
 */
#include "transitions/push_transition.h"

#include <algorithm>

#include "transitions/pixel_ops.h"

namespace diascope {

using platform::Bitmap;
using D = TTEEffectDirection;

int PushFrameCount(TTEEffectDirection direction, int width, int height) {
  return direction == D::tedRight || direction == D::tedLeft ? width : height;
}

void DrawPushFrame(Bitmap& canvas, const Bitmap* src, const Bitmap& dst, TTEEffectDirection direction, int frame,
                   int step, RowPool* pool) {
  const int w = canvas.width(), h = canvas.height(), k = frame, s = step;
  if (src) {
    // A band of rows at a time, each picture's part of the band in a sweep
    // of its own: measured faster on one thread than both parts row by row.
    ForRowBands(
        pool, h,
        [&](int first, int last) {
          // A band wholly on one side of the seam gives the other picture a zero or negative
          // height, which CopyArea has to take as nothing to copy.
          switch (direction) {
            // With h = 100, k = 30 and band 0 to 50, old rows 0-19 land on 30-49 and new rows
            // 70-99 on 0-29.
            case D::tedDown:
              CopyArea(canvas, 0, std::max(first, k), *src, 0, std::max(first, k) - k, w, last - std::max(first, k));
              CopyArea(canvas, 0, first, dst, 0, first + h - k, w, std::min(last, k) - first);
              break;
            case D::tedUp:
              CopyArea(canvas, 0, first, *src, 0, first + k, w, std::min(last, h - k) - first);
              CopyArea(canvas, 0, std::max(first, h - k), dst, 0, std::max(first, h - k) - (h - k), w,
                       last - std::max(first, h - k));
              break;
            case D::tedRight:
              CopyArea(canvas, k, first, *src, 0, first, w - k, last - first);
              CopyArea(canvas, 0, first, dst, w - k, first, k, last - first);
              break;
            default:
              CopyArea(canvas, 0, first, *src, k, first, w - k, last - first);
              CopyArea(canvas, w - k, first, dst, 0, first, k, last - first);
              break;
          }
        },
        RowsABand(w));
    return;
  }
  // The move comes first: the entering strip covers pixels the move still has to read. With h =
  // 100, k = 30 and s = 10 going down, rows 0-89 move to 10-99, then new rows 70-79 fill 0-9.
  switch (direction) {
    case D::tedDown:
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
  // Set after the base call, which takes TotalFrames by reference too, so that this count stands.
  TotalFrames = PushFrameCount(run_direction_, Data.Width, Data.Height);
}

void TPushTransition::ExecuteFrame(TTETransitionData& Data, int CurrentFrame, int Step, int /*TotalFrames*/,
                                   int /*LastExecutedFrame*/) {
  DrawPushFrame(Data.Canvas->bitmap(), Data.Src, *Data.Dst, run_direction_, CurrentFrame, Step, Data.Pool);
}

}  // namespace diascope
