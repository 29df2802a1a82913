#pragma once
// Waterfall: every line along the direction (a column going down or up, a
// row going right or left) grows by a random multiple of the frame's step,
// so the front is ragged.
#include <cstdint>
#include <functional>
#include <vector>

#include "transitions/mask_shapes.h"
#include "transitions/masked_transition.h"

namespace diascope {

// The four directions the waterfall runs in.
enum class WaterfallFlow : uint8_t { down, up, right, left };

class WaterfallShapes : public EffectShapes {
 public:
  WaterfallShapes(int width, int height, WaterfallFlow flow);
  int FrameCount() const override { return (80 * length_) / 100; }
  void Paint(SpanSink& sink, int last, int current) override;
  // A frame draws once per line whatever its step; a line's growth of
  // step x r pixels is split into step pieces of r, one per index.
  void PaintIndexes(SpanSink& sink, int last, int current, const std::function<void(int)>& next) override;
  // The same pieces a row at a time (a line across) or as columns (a line
  // down). A frame draws its random growth once, in order; the bands then
  // paint their rows' part of the pieces.
  void PaintRows(RowSink& sink, int last, int current) override;
  bool PaintsRowBands() const override { return true; }
  std::pair<int, int> PrepareRowBands(int last, int current) override;
  void PaintRowBand(RowSink& sink, int top, int bottom) const override;
  // Columns growing at random leave their fading pixels scattered along
  // the rows: wider gaps spare a run for every few of them.
  int FadingGap() const override;

  int length() const { return length_; }
  const std::vector<uint16_t>& progress() const { return progress_; }
  // The span of the frame just painted along the direction, from the least
  // progress before it to the greatest after it.
  int changed_from() const { return changed_from_; }
  int changed_to() const { return changed_to_; }

 private:
  int width_, height_;
  WaterfallFlow flow_;
  int length_;
  // Draws for every line and extends it by step x r; `piece` receives the
  // new part of each line, whole or (split) as step pieces of r (piece
  // 1..step, from, to).
  // (A template, so that each caller's `piece` is inlined in the loop.)
  template <typename OnPiece>
  void Grow(int step, bool split, OnPiece&& piece);
  void Span(SpanSink& sink, int line, int from, int to) const;
  bool LinesAreRows() const;

  std::vector<uint16_t> progress_;
  int changed_from_ = 0, changed_to_ = 0;
  // The pieces of the frame the bands paint, in order of their lines: a
  // run of line `line` (a row) or a piece of column `line` from run.x0 to
  // run.x1 down it.
  struct Piece {
    int line;
    IndexedRun run;
  };
  std::vector<Piece> pieces_;
};

class TWaterfallTransition : public TMaskedTransition {
 public:
  TWaterfallTransition();
  int SubStyleCount(int style) const override { return style == 1 ? 1 : 0; }
  std::string Description() const override;

 protected:
  std::unique_ptr<EffectShapes> MakeShapes(int width, int height, int style, int substyle, bool smooth) const override;
};

}  // namespace diascope
