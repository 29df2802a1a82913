#pragma once
// Drip: the new picture settles line by line from one edge while its
// leading line runs down over everything not yet settled.
#include "platform/graphics/bitmap.h"
#include "transitions/pixel_ops.h"
#include "transitions/settings/transition.h"
#include "transitions/transition_effect.h"

namespace diascope {

int DripFrameCount(TTEEffectDirection direction, int width, int height);

// Draws drip frame `frame` (previous frame `last`) into `work` (the
// surface, holding frame `last`): the lines settled in this frame from
// `dst` at their own place, and the rest up to the far edge filled with the
// settled band's first line. Returns the changed rectangle. With a pool,
// the fill shares out its rows.
TRect DrawDripFrame(platform::Bitmap& work, const platform::Bitmap& dst, TTEEffectDirection direction, int frame,
                    int last, RowPool* pool = nullptr);

class TDripTransition : public TTimedTransitionEffect {
 public:
  TDripTransition();
  std::string Description() const override;
  platform::PixelFormat WorkPixelFormat() const override { return platform::PixelFormat::pf32bit; }
  // Every pixel is drawn from the new picture from the first frame on, and
  // the frames are drawn straight onto the surface: what earlier frames
  // drew is what it shows.
  bool NeedsSourcePicture() const override { return false; }
  bool AllowsTwoPasses() const override { return false; }
  void Initialize(TTETransitionData& Data, int& TotalFrames) override;
  void ExecuteFrame(TTETransitionData& Data, int CurrentFrame, int Step, int TotalFrames,
                    int LastExecutedFrame) override;

 private:
  TTEEffectDirection run_direction_ = TTEEffectDirection::tedLeft;
};

}  // namespace diascope
