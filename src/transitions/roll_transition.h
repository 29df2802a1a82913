#pragma once
// Roll: the old picture rolls up like a sheet, uncovering the new one, or
// the new picture unrolls over the old one; the roll is shaded to look
// round.
#include <vector>

#include "platform/graphics/bitmap.h"
#include "transitions/pixel_ops.h"
#include "transitions/settings/transition.h"
#include "transitions/transition_effect.h"

namespace diascope {

int RollFrameCount(TTEEffectDirection direction, int width, int height);

// The shade added to each channel across a roll of `width` pixels, from its
// first to its last line: dark at both rims, bright in the middle.
std::vector<int> RollShadeTable(int width);

// Draws roll frame `frame` (previous frame `last`) into the work picture.
// `mirrored` is the rolling picture (old when rolling up, new when
// unrolling) mirrored across the direction's axis; `shades` (may be null)
// shades the roll. Returns the changed rectangle.
TRect DrawRollFrame(platform::Bitmap& work, const platform::Bitmap& dst, const platform::Bitmap& mirrored,
                    TTEEffectDirection direction, bool unroll, int size, bool shade, int frame, int last);

// The roll's width at a frame.
int RollBandWidth(bool unroll, int size, int frame, int total);

class TRollTransition : public TTimedTransitionEffect {
 public:
  TRollTransition();
  std::string Description() const override;
  platform::PixelFormat WorkPixelFormat() const override { return platform::PixelFormat::pf32bit; }
  bool NeedsWorkPicture() const override { return true; }
  void ListSettings(EffectSettings& out) const override;
  void Initialize(TTETransitionData& Data, int& TotalFrames) override;
  void Finalize(TTETransitionData& Data) override;
  void ExecuteFrame(TTETransitionData& Data, int CurrentFrame, int Step, int TotalFrames,
                    int LastExecutedFrame) override;

  int32_t Size = 60;
  bool Use3D = true;
  bool Unroll = true;

  // The run's choices, for the toolkit and the tests.
  bool RunUnrolls() const { return run_unroll_; }
  bool RunShades() const { return run_shade_; }

 private:
  TTEEffectDirection run_direction_ = TTEEffectDirection::tedDown;
  bool run_unroll_ = false;
  bool run_shade_ = false;
  platform::Bitmap mirrored_;
};

}  // namespace diascope
