#pragma once
// Roll: the old picture rolls up like a sheet, uncovering the new one, or
// the new picture unrolls over the old one; the roll is shaded to look
// round.
#include <vector>

#include "platform/graphics/bitmap.h"
#include "transitions/settings/transition.h"
#include "transitions/pixel_ops.h"

namespace diascope {

int RollFrameCount(TTEEffectDirection direction, int width, int height);

// The shade added to each channel across a roll of `width` pixels, from its
// first to its last line: dark at both rims, bright in the middle.
std::vector<int> RollShadeTable(int width);

// Draws roll frame `frame` (previous frame `last`) into the work picture.
// `mirrored` is the rolling picture (old when rolling up, new when
// unrolling) mirrored across the direction's axis; `shades` (may be null)
// shades the roll. Returns the changed rectangle.
PixelRect DrawRollFrame(platform::Bitmap& work, const platform::Bitmap& dst, const platform::Bitmap& mirrored,
                        TTEEffectDirection direction, bool unroll, int size, bool shade, int frame, int last);

// The roll's width at a frame.
int RollBandWidth(bool unroll, int size, int frame, int total);

}  // namespace diascope
