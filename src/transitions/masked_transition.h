#pragma once
// The masked effects: each frame adds shapes to a mask, and wherever the
// mask says so the picture takes the incoming slide's pixel. TMaskedTransition
// holds what they share: style and substyle with the random choice, the hard
// and the smoothed (soft-edged) frame, and the report of changed areas. Its
// subclasses say how many frames they have and which shapes a frame adds
// (their EffectShapes).
#include <cstdint>
#include <memory>

#include "transitions/mask_renderer.h"
#include "transitions/mask_shapes.h"
#include "transitions/transition_effect.h"

namespace diascope {

class TMaskedTransition : public TTimedTransitionEffect {
 public:
  // 0 means random, chosen once per run.
  uint16_t Style() const { return style_; }
  // Ignored when equal to the current style or beyond the style count; else
  // the substyle becomes 1 (0 with the random style).
  void SetStyle(uint16_t value);
  uint16_t SubStyle() const { return substyle_; }
  // Ignored when equal to the current substyle or beyond the style's count.
  void SetSubStyle(uint16_t value);
  uint16_t SmoothingLevel() const { return smoothing_level_; }
  // 0..6; larger values are ignored.
  void SetSmoothingLevel(uint16_t value);

  virtual int StyleCount() const { return 1; }

  // --- virtual operations added here, in slot order ---
  virtual int ReverseSubStyle(int /*style*/, int substyle) const { return substyle; }
  // T0, the base frame count of the run.
  virtual int FrameCount(TTETransitionData& Data);
  // True with a smoothing level on a display of more than 8 bits per pixel
  // whose processor has packed-integer instructions.
  virtual bool IsSmooth() const;
  virtual int SubStyleCount(int style) const;

  // The style and substyle this pass runs with (random ones drawn once per
  // run; the substyle reversed while the effective Reversed is on).
  int EffectiveStyle() const;
  int EffectiveSubStyle() const;

  // TTransitionEffect
  int AdjustWidth(int width) const override;
  platform::PixelFormat WorkPixelFormat() const override;
  bool CanCaptureFromControl() const override { return false; }
  bool NeedsWorkPicture() const override { return true; }
  bool WorkIsSourcePicture() const override { return !IsSmooth(); }
  void ListSettings(EffectSettings& out) const override;

  // TTimedTransitionEffect
  void Initialize(TTETransitionData& Data, int& TotalFrames) override;
  void Finalize(TTETransitionData& Data) override;
  void ExecuteFrame(TTETransitionData& Data, int CurrentFrame, int Step, int TotalFrames,
                    int LastExecutedFrame) override;

  // The mask of the pass now running (hard: 0 revealed, 1 not; smooth: 255
  // old picture down to 0 new picture). Empty outside a pass.
  const platform::Bitmap& Mask() const { return renderer_.mask(); }
  // The base frame count of the pass now running or last run.
  int BaseFrames() const { return t0_; }
  // Whether the pass now running or last run was smooth.
  bool RanSmooth() const { return ran_smooth_; }
  // The geometry of a run on a picture of the given size, with the effective
  // style and substyle; what Initialize builds. Public for the toolkit, which
  // reports frame counts without running.
  std::unique_ptr<EffectShapes> Shapes(int width, int height) const;

 protected:
  TMaskedTransition() = default;
  // The geometry for one run.
  virtual std::unique_ptr<EffectShapes> MakeShapes(int width, int height, int style, int substyle,
                                                   bool smooth) const = 0;

 private:
  uint16_t style_ = 1;
  uint16_t substyle_ = 1;
  uint16_t smoothing_level_ = 0;
  mutable int random_style_ = 0;     // 0: not drawn yet
  mutable int random_substyle_ = 0;  // 0: not drawn yet

  std::unique_ptr<EffectShapes> shapes_;
  MaskRenderer renderer_;
  int t0_ = 0;
  bool ran_smooth_ = false;
};

}  // namespace diascope
