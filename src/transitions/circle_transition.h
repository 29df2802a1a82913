#pragma once
// Circle: an iris that opens from, or closes towards, the centre, a corner or
// the middle of a side.
#include "transitions/mask_shapes.h"

namespace diascope {

int CircleReverseSubStyle(int style, int substyle);

class CircleShapes : public EffectShapes {
 public:
  CircleShapes(int width, int height, int style, int substyle);
  int FrameCount() const override { return t0_; }
  // Each frame paints the ring between the previous disc and this one, so a
  // pixel is touched once.
  void Paint(SpanSink& sink, int last, int current) override;

  int cx() const { return cx_; }
  int cy() const { return cy_; }
  bool closing() const { return closing_; }
  // The radius of the disc after base frame f.
  int Radius(int f) const { return closing_ ? t0_ - f : f; }

 private:
  int width_, height_;
  int cx_ = 0, cy_ = 0, t0_ = 1;
  bool closing_ = false;
};

}  // namespace diascope
