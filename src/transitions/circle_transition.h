#pragma once
// Circle: an iris that opens from, or closes towards, the centre, a corner or
// the middle of a side.
#include "transitions/mask_shapes.h"
#include "transitions/masked_transition.h"

namespace diascope {

int CircleReverseSubStyle(int style, int substyle);

class CircleShapes : public EffectShapes {
 public:
  CircleShapes(int width, int height, int style, int substyle);
  int FrameCount() const override { return t0_; }
  // Each frame paints the ring between the previous disc and this one, so a
  // pixel is touched once.
  void Paint(SpanSink& sink, int last, int current) override;
  // The same rings, a row at a time: each row's disc is found once per
  // radius, and the row's runs of every index go out together.
  void PaintRows(RowSink& sink, int last, int current) override;
  bool PaintsRowBands() const override { return true; }
  std::pair<int, int> PrepareRowBands(int last, int current) override;
  void PaintRowBand(RowSink& sink, int top, int bottom) const override;
  int BandRowWork() const override { return width_; }

  int cx() const { return cx_; }
  int cy() const { return cy_; }
  bool closing() const { return closing_; }
  // The radius of the disc after base frame f.
  int Radius(int f) const { return closing_ ? t0_ - f : f; }

 private:
  int width_, height_;
  int cx_ = 0, cy_ = 0, t0_ = 1;
  bool closing_ = false;
  int band_last_ = 0, band_current_ = 0;  // the indexes the bands paint
};

class TCircleTransition : public TMaskedTransition {
 public:
  TCircleTransition() = default;
  int StyleCount() const override { return 3; }
  int SubStyleCount(int style) const override { return style == 1 ? 2 : style == 2 || style == 3 ? 8 : 0; }
  int ReverseSubStyle(int style, int substyle) const override { return CircleReverseSubStyle(style, substyle); }
  std::string Description() const override;

 protected:
  std::unique_ptr<EffectShapes> MakeShapes(int width, int height, int style, int substyle, bool smooth) const override;
};

}  // namespace diascope
