#pragma once
// Blend: a cross-fade from the old picture to the new one; on palette
// displays an ordered dissolve in 64 steps.
#include <memory>

#include "platform/graphics/bitmap.h"
#include "transitions/transition_effect.h"

namespace diascope {

// Frames of a blend for a display of `display_bits` per pixel.
int BlendFrameCount(int display_bits);

// Frame k (1..255) of the cross-fade on 24- or 32-bit pictures: every byte
// becomes src + ((dst - src) * k) div 256. With a pool, bands of rows are
// blended side by side.
void BlendFrame(platform::Bitmap& work, const platform::Bitmap& src, const platform::Bitmap& dst, int k,
                RowPool* pool = nullptr);

// Frame k (1..31) on a 15- or 16-bit display: the same blend with factor
// 8k / 256 on the display's 5- and 6-bit channels. The pictures are 32-bit
// and hold what that display shows.
void BlendFrame16(platform::Bitmap& work, const platform::Bitmap& src, const platform::Bitmap& dst, int k,
                  int display_bits);

// Percentage of the 32-bit words that are equal in both pictures.
int EqualWordPercentage(const platform::Bitmap& src, const platform::Bitmap& dst);

// Frame k (1..64) of the ordered dissolve: the cells of dither step 1..k
// are 0 in the pattern, and there the work picture takes `dst`.
void DissolveFrame(platform::Bitmap& work, const platform::Bitmap& dst, platform::Bitmap& pattern, int k);

class TBlendTransition : public TTimedTransitionEffect {
 public:
  std::string Description() const override;
  // A 32-bit display without packed-integer instructions blends in 24 bits.
  platform::PixelFormat WorkPixelFormat() const override;
  bool CanCaptureFromControl() const override { return false; }
  // A blend frame is computed afresh from the two pictures and changes the
  // whole picture, so in 32-bit memory it is computed straight into the
  // surface: a work picture would only add a full copy per frame. Palette
  // displays dissolve in the source picture, and a 24-bit blend needs its own
  // picture.
  bool NeedsWorkPicture() const override;
  // On palette displays the dissolve works in the source picture itself.
  bool WorkIsSourcePicture() const override;
  void Initialize(TTETransitionData& Data, int& TotalFrames) override;
  void Finalize(TTETransitionData& Data) override;
  void ExecuteFrame(TTETransitionData& Data, int CurrentFrame, int Step, int TotalFrames,
                    int LastExecutedFrame) override;

  // The run's share of equal words in the two pictures (-1: not measured).
  int EqualPercentage() const { return equal_percentage_; }

 private:
  int display_bits_ = 32;
  int equal_percentage_ = -1;
  std::unique_ptr<platform::Bitmap> pattern_;
};

}  // namespace diascope
