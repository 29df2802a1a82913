#pragma once
// Fuse: the new picture dissolves in through an 8 x 8 pattern that tiles
// the picture, one pattern step per frame, in one of 13 orders.
#include <memory>

#include "transitions/dissolve_pattern.h"
#include "transitions/transition_effect.h"

namespace diascope {

inline constexpr int kFuseStyleCount = 13;

int FuseFrameCount(int style);
// The style that runs the same pattern backwards (style 1 has none).
int FuseReversedStyle(int style);
// The cells that step i (1..FuseFrameCount(style)) of a style turns to 0.
TileCells FuseStepCells(int style, int step);

class TFuseTransition : public TTimedTransitionEffect {
 public:
  std::string Description() const override;
  platform::PixelFormat WorkPixelFormat() const override { return platform::PixelFormat::pf32bit; }
  bool CanCaptureFromControl() const override { return false; }
  // Each frame changes only its own cells, straight on the surface: a
  // work picture would cost a copy of the whole picture every frame.
  bool NeedsWorkPicture() const override { return false; }
  void ListSettings(EffectSettings& out) const override;
  void Initialize(TTETransitionData& Data, int& TotalFrames) override;
  void Finalize(TTETransitionData& Data) override;
  void ExecuteFrame(TTETransitionData& Data, int CurrentFrame, int Step, int TotalFrames,
                    int LastExecutedFrame) override;

  // 0 picks a style at random for the run; values above 13 are ignored.
  uint16_t Style() const { return style_; }
  void SetStyle(uint16_t value);
  // The style the pass runs, after the random choice and the reversal.
  int RunStyle() const { return run_style_; }

 private:
  uint16_t style_ = 1;
  int random_style_ = 0;
  int run_style_ = 0;
  std::unique_ptr<platform::Bitmap> pattern_;
};

}  // namespace diascope
