#pragma once
// Interlaced: combs of full-width rows or full-height columns (style 1), or
// concentric rectangle outlines (style 2).
#include "transitions/mask_shapes.h"
#include "transitions/masked_transition.h"

namespace diascope {

int InterlacedReverseSubStyle(int style, int substyle);

class InterlacedShapes : public EffectShapes {
 public:
  InterlacedShapes(int width, int height, int style, int substyle, bool smooth);
  int FrameCount() const override;
  void Paint(SpanSink& sink, int last, int current) override;
  // Lines across go out as rows, lines down as columns (a frame's columns
  // in order across): a column a pixel at a time would be a run a row.
  void PaintRows(RowSink& sink, int last, int current) override;
  // The line (style 1) or inset (style 2) the base frame f draws; -1 for none.
  int LineOfFrame(int f) const;

 private:
  bool Rows() const;
  void PaintFrameIndex(SpanSink& sink, int f) const;

  int width_, height_, style_, substyle_;
  bool smooth_;
  bool two_per_frame_;
  int n_;  // lines
  struct Column {
    int x, y0, y1, index;
  };
  std::vector<Column> columns_;  // PaintRows' columns of a frame
};

class TInterlacedTransition : public TMaskedTransition {
 public:
  TInterlacedTransition() = default;
  int StyleCount() const override { return 2; }
  int SubStyleCount(int style) const override { return style == 1 ? 10 : style == 2 ? 1 : 0; }
  int ReverseSubStyle(int style, int substyle) const override { return InterlacedReverseSubStyle(style, substyle); }
  std::string Description() const override;

 protected:
  std::unique_ptr<EffectShapes> MakeShapes(int width, int height, int style, int substyle, bool smooth) const override;
};

}  // namespace diascope
