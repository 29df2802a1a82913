#pragma once
// Diagonal: the picture is revealed line by line along its diagonals, from one
// corner (style 1) or with two fronts at half speed (style 2).
#include "transitions/mask_shapes.h"
#include "transitions/masked_transition.h"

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

class TDiagonalTransition : public TMaskedTransition {
 public:
  TDiagonalTransition() = default;
  int StyleCount() const override { return 2; }
  int SubStyleCount(int style) const override { return style == 1 || style == 2 ? 4 : 0; }
  int ReverseSubStyle(int style, int substyle) const override { return DiagonalReverseSubStyle(style, substyle); }
  // Only the single sweep is smooth.
  bool IsSmooth() const override { return TMaskedTransition::IsSmooth() && EffectiveStyle() == 1; }
  std::string Description() const override;

 protected:
  std::unique_ptr<EffectShapes> MakeShapes(int width, int height, int style, int substyle, bool smooth) const override;
};

}  // namespace diascope
