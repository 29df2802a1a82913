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
  // A frame's lines are laid out once; each band of rows then gives the
  // lines across that lie on it as rows and its part of the lines down as
  // columns, in order across (a column a pixel at a time would be a run a
  // row).
  void PaintRows(RowSink& sink, int last, int current) override;
  bool PaintsRowBands() const override { return true; }
  std::pair<int, int> PrepareRowBands(int last, int current) override;
  void PaintRowBand(RowSink& sink, int top, int bottom) const override;
  // The line (style 1) or inset (style 2) the base frame f draws; -1 for none.
  int LineOfFrame(int f) const;

 private:
  bool Rows() const;
  void PaintFrameIndex(SpanSink& sink, int f) const;

  int width_, height_, style_, substyle_;
  bool smooth_;
  bool two_per_frame_;
  int n_;  // lines
  // The lines of the frame the bands paint: across, in order down, and
  // down, in order across.
  struct Across {
    int y;
    IndexedRun run;
  };
  struct Down {
    int x, y0, y1, index;
  };
  std::vector<Across> across_;
  std::vector<Down> down_;
  int down_top_ = 0, down_bottom_ = 0;  // the rows the lines down cross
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
