#pragma once
// Fuse: the new picture dissolves in through an 8 x 8 pattern that tiles
// the picture, one pattern step per frame, in one of 13 orders.
#include "transitions/dissolve_pattern.h"

namespace diascope {

inline constexpr int kFuseStyleCount = 13;

int FuseFrameCount(int style);
// The style that runs the same pattern backwards (style 1 has none).
int FuseReversedStyle(int style);
// The cells that step i (1..FuseFrameCount(style)) of a style turns to 0.
TileCells FuseStepCells(int style, int step);

}  // namespace diascope
