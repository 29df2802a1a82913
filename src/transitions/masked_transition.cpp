#include "transitions/masked_transition.h"

#include <algorithm>
#include <string>

#include "common/random.h"
#include "platform/graphics/display_settings.h"

namespace diascope {

void TMaskedTransition::SetStyle(uint16_t value) {
  if (value == style_ || value > StyleCount()) return;
  style_ = value;
  // style_ must already hold the new value, because SetSubStyle checks against the substyle count
  // of the current style.
  SetSubStyle(value == 0 ? 0 : 1);
}

void TMaskedTransition::SetSubStyle(uint16_t value) {
  if (value == substyle_ || value > SubStyleCount(style_)) return;
  substyle_ = value;
}

void TMaskedTransition::SetSmoothingLevel(uint16_t value) {
  if (value > 6) return;
  smoothing_level_ = value;
}

int TMaskedTransition::SubStyleCount(int style) const { return style == 1 ? 1 : 0; }

// Builds a throwaway geometry just to count its frames. With a random style or substyle this
// already draws the choice, which the next run then uses.
int TMaskedTransition::FrameCount(TTETransitionData& Data) { return Shapes(Data.Width, Data.Height)->FrameCount(); }

bool TMaskedTransition::IsSmooth() const {
  if (smoothing_level_ == 0 || !platform::has_packed_integers()) return false;
  switch (platform::display_bits_per_pixel()) {
    case 15:
    case 16:
    case 24:
    case 32: return true;
    default: return false;
  }
}

int TMaskedTransition::EffectiveStyle() const {
  if (style_ != 0) return style_;
  if (random_style_ == 0) random_style_ = random(StyleCount()) + 1;
  return random_style_;
}

int TMaskedTransition::EffectiveSubStyle() const {
  const int style = EffectiveStyle();
  int sub = substyle_;
  if (sub == 0) {
    if (random_substyle_ == 0) random_substyle_ = random(SubStyleCount(style)) + 1;
    sub = random_substyle_;
  }
  // Reversal is applied to the result and never stored, so two passes can share one random draw
  // even if only one of them is reversed.
  if (EffectiveReversed()) sub = ReverseSubStyle(style, sub);
  return sub;
}

int TMaskedTransition::AdjustWidth(int width) const {
  const int unit = IsSmooth() ? 8 : 32;
  // Rounds up to a multiple of the unit: a width of 100 becomes 104 when smooth and 128 when hard.
  return (width + unit - 1) / unit * unit;
}

platform::PixelFormat TMaskedTransition::WorkPixelFormat() const {
  return IsSmooth() ? platform::PixelFormat::pf32bit : TTimedTransitionEffect::WorkPixelFormat();
}

void TMaskedTransition::ListSettings(EffectSettings& out) const {
  TTimedTransitionEffect::ListSettings(out);
  out.push_back({"Style", int64_t{style_}});
  out.push_back({"SubStyle", int64_t{substyle_}});
  out.push_back({"SmoothingLevel", int64_t{smoothing_level_}});
  out.push_back({"Smooth", IsSmooth()});
  // Outside a pass the getters below would draw a random choice merely because the settings were
  // listed.
  if (shapes_) {
    // Inside a pass: what the pass runs with.
    out.push_back({"RunStyle", int64_t{EffectiveStyle()}});
    out.push_back({"RunSubStyle", int64_t{EffectiveSubStyle()}});
    out.push_back({"BaseFrames", int64_t{t0_}});
  }
}

std::unique_ptr<EffectShapes> TMaskedTransition::Shapes(int width, int height) const {
  return MakeShapes(width, height, EffectiveStyle(), EffectiveSubStyle(), IsSmooth());
}

void TMaskedTransition::Initialize(TTETransitionData& Data, int& TotalFrames) {
  TTimedTransitionEffect::Initialize(Data, TotalFrames);
  ran_smooth_ = IsSmooth();
  shapes_ = Shapes(Data.Width, Data.Height);
  t0_ = shapes_->FrameCount();
  TotalFrames = t0_;
  const int mask_width = AdjustWidth(Data.Width);
  if (ran_smooth_) {
    const SmoothLevels levels = SmoothingValues(smoothing_level_);
    TotalFrames = t0_ + levels.c - 1;
    renderer_.BeginSmooth(Data.Width, Data.Height, mask_width, levels, shapes_->FadingGap());
    // A smooth frame blends the two pictures straight into the surface,
    // which shows the source picture when the pass starts: copying the
    // fading pixels from a work picture afterwards would move them twice.
    FramesOnSurface = Data.Surface != nullptr;
  } else {
    renderer_.BeginHard(Data.Width, Data.Height, mask_width);
  }
  if (!FramesOnSurface && Data.Bitmap && Data.Src && Data.Bitmap != Data.Src)
    CopyPixels(*Data.Src, TRect{0, 0, Data.Src->width(), Data.Src->height()}, *Data.Bitmap, 0, 0);
}

void TMaskedTransition::Finalize(TTETransitionData& Data) {
  TTimedTransitionEffect::Finalize(Data);
  // From here ExecuteFrame does nothing and ListSettings omits the run values, while t0_ and
  // ran_smooth_ remain readable.
  shapes_.reset();
  renderer_ = MaskRenderer();  // frees the masks
  // Both passes of a two-pass run share the random choice; a new run draws
  // again. An aborted first pass ends the run too: its second pass does not
  // start.
  if (LastPass() || Aborted()) random_style_ = random_substyle_ = 0;
}

void TMaskedTransition::ExecuteFrame(TTETransitionData& Data, int CurrentFrame, int /*Step*/, int /*TotalFrames*/,
                                     int LastExecutedFrame) {
  if (!shapes_ || !Data.Bitmap || !Data.Dst || (ran_smooth_ && !Data.Src)) return;
  if (ran_smooth_) {
    platform::Bitmap& target = FramesOnSurface ? Data.Surface->Pixels() : *Data.Bitmap;
    renderer_.SmoothFrame(*shapes_, t0_, LastExecutedFrame, CurrentFrame, target, *Data.Src, *Data.Dst, Data.Pool);
  } else {
    renderer_.HardFrame(*shapes_, LastExecutedFrame, std::min(CurrentFrame, t0_), *Data.Bitmap, *Data.Dst);
  }
  const MaskBox b = renderer_.dirty().Bounds();
  if (b.empty()) {
    // Nothing changed. An empty update rectangle would repaint the whole
    // picture, so name a single pixel instead.
    UpdateRect = TRect{0, 0, 1, 1};
    return;
  }
  UpdateRect = TRect{b.left, b.top, b.right, b.bottom};
  const std::vector<MaskBox> rects = renderer_.dirty().Rects();
  if (rects.size() > 1)
    for (const MaskBox& r : rects) DirtyRects->Add(TRect{r.left, r.top, r.right, r.bottom});
}

}  // namespace diascope
