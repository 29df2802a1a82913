#pragma once
// Push: the new picture pushes the old one out of the picture in the
// effect's direction.
#include "platform/graphics/bitmap.h"
#include "transitions/settings/transition.h"
#include "transitions/transition_effect.h"

namespace diascope {

// Frames of a push: one per line along the direction.
int PushFrameCount(TTEEffectDirection direction, int width, int height);

// Draws push frame `frame` (`step` lines after the previous one) onto
// `canvas`. With the old picture at hand both parts are drawn from the
// pictures; without it (`src` null) the canvas's own pixels are moved by
// `step` and only the lines of the new picture that have just entered are
// drawn, which gives the same picture. With a pool, a push drawn from both
// pictures shares out its rows, whichever its direction.
void DrawPushFrame(platform::Bitmap& canvas, const platform::Bitmap* src, const platform::Bitmap& dst,
                   TTEEffectDirection direction, int frame, int step, RowPool* pool = nullptr);

class TPushTransition : public TTimedTransitionEffect {
 public:
  TPushTransition();
  std::string Description() const override;
  // Frames are drawn on the surface from 32-bit pictures.
  platform::PixelFormat WorkPixelFormat() const override { return platform::PixelFormat::pf32bit; }
  void Initialize(TTETransitionData& Data, int& TotalFrames) override;
  void ExecuteFrame(TTETransitionData& Data, int CurrentFrame, int Step, int TotalFrames,
                    int LastExecutedFrame) override;

 private:
  TTEEffectDirection run_direction_ = TTEEffectDirection::tedDown;
};

}  // namespace diascope
