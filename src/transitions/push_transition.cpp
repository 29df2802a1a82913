#include "transitions/push_transition.h"

#include "transitions/pixel_ops.h"

namespace diascope {

using platform::Bitmap;
using D = TTEEffectDirection;

int PushFrameCount(TTEEffectDirection direction, int width, int height) {
  return direction == D::tedRight || direction == D::tedLeft ? width : height;
}

void DrawPushFrame(Bitmap& canvas, const Bitmap* src, const Bitmap& dst, TTEEffectDirection direction, int frame,
                   int step) {
  const int w = canvas.width(), h = canvas.height(), k = frame, s = step;
  if (src) {
    switch (direction) {
      case D::tedDown:
        CopyPixels(canvas, 0, k, *src, 0, 0, w, h - k);
        CopyPixels(canvas, 0, 0, dst, 0, h - k, w, k);
        break;
      case D::tedUp:
        CopyPixels(canvas, 0, 0, *src, 0, k, w, h - k);
        CopyPixels(canvas, 0, h - k, dst, 0, 0, w, k);
        break;
      case D::tedRight:
        CopyPixels(canvas, k, 0, *src, 0, 0, w - k, h);
        CopyPixels(canvas, 0, 0, dst, w - k, 0, k, h);
        break;
      default:
        CopyPixels(canvas, 0, 0, *src, k, 0, w - k, h);
        CopyPixels(canvas, w - k, 0, dst, 0, 0, k, h);
        break;
    }
    return;
  }
  switch (direction) {
    case D::tedDown:
      CopyPixels(canvas, 0, s, canvas, 0, 0, w, h - s);
      CopyPixels(canvas, 0, 0, dst, 0, h - k, w, s);
      break;
    case D::tedUp:
      CopyPixels(canvas, 0, 0, canvas, 0, s, w, h - s);
      CopyPixels(canvas, 0, h - s, dst, 0, k - s, w, s);
      break;
    case D::tedRight:
      CopyPixels(canvas, s, 0, canvas, 0, 0, w - s, h);
      CopyPixels(canvas, 0, 0, dst, w - k, 0, s, h);
      break;
    default:
      CopyPixels(canvas, 0, 0, canvas, s, 0, w - s, h);
      CopyPixels(canvas, w - s, 0, dst, k - s, 0, s, h);
      break;
  }
}

}  // namespace diascope
