#pragma once
// Wipe: a straight edge or a growing rectangle uncovers the new picture; on
// the four axis directions a soft band of noise may run ahead of the edge.
#include <memory>

#include "platform/graphics/bitmap.h"
#include "transitions/pixel_ops.h"
#include "transitions/settings/transition.h"
#include "transitions/transition_effect.h"

namespace diascope {

// The seed the band pattern is built from, so that every run shows the same
// noise.
inline constexpr uint32_t kWipeBandSeed = 1642000;
// The band pattern is longer than the band by this much, and each frame
// reads it at a random offset below it.
inline constexpr int kWipeBandSlack = 75;

bool IsWipeBandDirection(TTEEffectDirection direction);
int WipeFrameCount(TTEEffectDirection direction, int width, int height, int band_width);

// Reseeds the program's generator and builds the band's 1-bit pattern (set
// = new picture): for tedRight/tedLeft `band_width` columns by height + 75
// rows, for tedDown/tedUp width + 75 columns by `band_width` rows.
platform::Bitmap BuildWipeBandPattern(TTEEffectDirection direction, int width, int height, int band_width);

// Draws banded wipe frame `frame` (previous frame `last`) into the work
// picture: the newly revealed lines from `dst`, the band mixing `dst` and
// `src` through the pattern read at `offset` along the band. Returns the
// changed rectangle. With a pool, the band's rows are mixed side by side.
TRect DrawWipeBandFrame(platform::Bitmap& work, const platform::Bitmap& src, const platform::Bitmap& dst,
                        const platform::Bitmap& pattern, TTEEffectDirection direction, int band_width, int frame,
                        int last, int offset, RowPool* pool = nullptr);

// Draws wipe frame `frame` without a band straight onto `canvas`, which
// shows frame `last`: only the newly uncovered area is copied.
void DrawWipeFrame(platform::Bitmap& canvas, const platform::Bitmap& dst, TTEEffectDirection direction, int frame,
                   int last, int total);

class TWipeTransition : public TTimedTransitionEffect {
 public:
  TWipeTransition();
  std::string Description() const override;
  platform::PixelFormat WorkPixelFormat() const override { return platform::PixelFormat::pf32bit; }
  // The outgoing picture is copied from the screen.
  bool CanCaptureFromControl() const override { return false; }
  // Only the band needs a work picture; a plain wipe draws on the surface.
  bool NeedsWorkPicture() const override { return BandWidth() > 0; }
  void ListSettings(EffectSettings& out) const override;
  void Initialize(TTETransitionData& Data, int& TotalFrames) override;
  void Finalize(TTETransitionData& Data) override;
  void ExecuteFrame(TTETransitionData& Data, int CurrentFrame, int Step, int TotalFrames,
                    int LastExecutedFrame) override;

  // The band width; 0 in any direction but the four axis ones.
  int32_t BandWidth() const;
  void SetBandWidth(int32_t value) { band_width_ = value; }
  // The band pattern of the run, while there is one.
  const platform::Bitmap* BandPattern() const { return pattern_.get(); }

 private:
  int32_t band_width_ = 50;
  TTEEffectDirection run_direction_ = TTEEffectDirection::tedRight;
  int run_band_ = 0;
  std::unique_ptr<platform::Bitmap> pattern_;
  TTEEffectDirection pattern_direction_ = TTEEffectDirection::tedNone;
};

}  // namespace diascope
