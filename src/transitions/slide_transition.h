#pragma once
// Slide: one picture slides over or off the other, either rigid or
// stretched into the space it has.
#include "platform/graphics/bitmap.h"
#include "transitions/pixel_ops.h"
#include "transitions/settings/transition.h"
#include "transitions/transition_effect.h"

namespace diascope {

// The run's reading of the options: the incoming picture is stretched (In),
// the outgoing one is stretched (Out), the old picture leaves instead of the
// new one arriving (SO).
struct SlideFlags {
  bool in = false, out = false, slide_out = false;
};

// Which of the mutually exclusive behaviours a run takes, decided once.
enum class SlideCase : uint8_t {
  BothElastic,  // axis: both pictures stretched
  SlideIn,      // axis: the new picture enters
  SlideOut,     // axis: the old picture leaves
  CornerIn,     // diagonal: the new picture stretched into the growing corner
  CornerOut,    // diagonal: the old picture stretched into the shrinking corner
  CornerLeave,  // diagonal: the old picture moves off rigidly
  CornerEnter,  // diagonal: the new picture moves in rigidly
  Grow,         // tedOut: the new picture grows from the centre
  Shrink,       // tedIn: the old picture shrinks to the centre
};

SlideFlags SlideFlagsFor(bool elastic_src, bool elastic_dst, bool slide_out, bool reversed);
SlideCase SlideCaseFor(TTEEffectDirection direction, const SlideFlags& flags);
int SlideFrameCount(TTEEffectDirection direction, int width, int height);

// The rectangle a diagonal slide or wipe has grown to at `frame` of
// `total`, anchored at the direction's entry corner.
TRect CornerRect(TTEEffectDirection direction, int width, int height, int frame, int total);
// Its complement, anchored at the opposite corner.
TRect OppositeCornerRect(TTEEffectDirection direction, int width, int height, int frame, int total);
// The centred rectangle that grows out of the centre (tedOut).
TRect GrowingCentre(int width, int height, int frame, int total);
// The centred rectangle that shrinks into the centre (tedIn).
TRect ShrinkingCentre(int width, int height, int frame, int total);

// Draws slide frame `frame` onto `canvas`, which shows frame `last` (0: the
// old picture). `src` may be null when the old picture could not be
// captured; rigid moves of the old picture then move the canvas's pixels.
// With a pool, the stretches share out their rows.
void DrawSlideFrame(platform::Bitmap& canvas, const platform::Bitmap* src, const platform::Bitmap& dst,
                    TTEEffectDirection direction, const SlideFlags& flags, int frame, int last, int total,
                    RowPool* pool = nullptr);

class TSlideTransition : public TTimedTransitionEffect {
 public:
  TSlideTransition();
  std::string Description() const override;
  platform::PixelFormat WorkPixelFormat() const override { return platform::PixelFormat::pf32bit; }
  void ListSettings(EffectSettings& out) const override;
  void Initialize(TTETransitionData& Data, int& TotalFrames) override;
  void ExecuteFrame(TTETransitionData& Data, int CurrentFrame, int Step, int TotalFrames,
                    int LastExecutedFrame) override;

  bool ElasticSrc = false;
  bool ElasticDst = false;
  bool SlideOut = false;

 private:
  TTEEffectDirection run_direction_ = TTEEffectDirection::tedDown;
  SlideFlags flags_;
};

}  // namespace diascope
