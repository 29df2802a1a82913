#pragma once
// Runs an effect on a bitmap-backed control from one picture to another,
// every frame untimed, and hands the surface to the test after each frame.
#include <functional>

#include "platform/graphics/bitmap.h"
#include "transitions/effect_surface.h"
#include "transitions/transition_effect.h"

namespace diascope::testing {

// Frame numbers count the painted frames from 1; the last one is the
// closing destination picture. Returns the number of painted frames.
inline int RunEffect(TTransitionEffect& effect, const platform::Bitmap& from, const platform::Bitmap& to,
                     const std::function<void(int frame, const platform::Bitmap& surface)>& on_frame = {}) {
  BitmapControl control(from.width(), from.height());
  control.Picture() = from;
  int frames = 0;
  control.on_frame = [&](const TTERenderWindow& surface) {
    ++frames;
    if (on_frame) on_frame(frames, surface.Pixels());
  };
  if (auto* timed = dynamic_cast<TTimedTransitionEffect*>(&effect)) timed->SetMilliseconds(0);
  if (!effect.Prepare(control, control.ClientRect())) return -1;
  control.Picture() = to;
  effect.Execute();
  return frames;
}

// The surface after painted frame `k` of a run.
inline platform::Bitmap SurfaceAtFrame(TTransitionEffect& effect, const platform::Bitmap& from,
                                       const platform::Bitmap& to, int k) {
  platform::Bitmap shot;
  RunEffect(effect, from, to, [&](int frame, const platform::Bitmap& surface) {
    if (frame == k) shot = surface;
  });
  return shot;
}

}  // namespace diascope::testing
