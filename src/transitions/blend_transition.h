#pragma once
// Blend: a cross-fade from the old picture to the new one; on palette
// displays an ordered dissolve in 64 steps.
#include "platform/graphics/bitmap.h"

namespace diascope {

// Frames of a blend for a display of `display_bits` per pixel.
int BlendFrameCount(int display_bits);

// Frame k (1..255) of the cross-fade on 24- or 32-bit pictures: every byte
// becomes src + ((dst - src) * k) div 256.
void BlendFrame(platform::Bitmap& work, const platform::Bitmap& src, const platform::Bitmap& dst, int k);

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

}  // namespace diascope
