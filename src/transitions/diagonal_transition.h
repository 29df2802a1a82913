#pragma once
// Diagonal: the picture is revealed line by line along its diagonals, from one
// corner (style 1) or with two fronts at half speed (style 2).
#include "transitions/mask_shapes.h"

namespace diascope {

int DiagonalReverseSubStyle(int style, int substyle);

class DiagonalShapes : public EffectShapes {
 public:
  DiagonalShapes(int width, int height, int style, int substyle);
  int FrameCount() const override { return width_ + height_ - 1; }
  void Paint(SpanSink& sink, int last, int current) override;

 private:
  // Paints lines first..last (1-based, inclusive) of one sweep.
  void Lines(SpanSink& sink, bool from_bottom_left, int first, int last) const;

  int width_, height_, style_, substyle_;
};

}  // namespace diascope
