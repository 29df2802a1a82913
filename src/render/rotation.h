#pragma once
// Quarter and half turns of a slide's picture, in place. The bitmap is
// 24-bit on exit (one in another format is converted first); new(x, y)
// below is the pixel after the call, old(c, r) before it, W and H the size
// before it.
#include "platform/graphics/bitmap.h"

namespace diascope {

// A quarter turn clockwise: new(x, y) = old(y, H - 1 - x); the result is
// H wide and W high.
void RotateBitmap90(platform::Bitmap& bitmap);
// A half turn: new(W - 1 - c, H - 1 - r) = old(c, r); the size stays.
void RotateBitmap180(platform::Bitmap& bitmap);
// A quarter turn counter-clockwise: new(x, y) = old(W - 1 - y, x); the
// result is H wide and W high.
void RotateBitmap270(platform::Bitmap& bitmap);

}  // namespace diascope
