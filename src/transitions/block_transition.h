#pragma once
// Blocks: the picture is cut into a grid of cells that are revealed one (or,
// with two fronts, two) per frame in an order chosen by style and substyle;
// with Puzzle the cells are jigsaw pieces.
#include <algorithm>
#include <string>
#include <vector>

#include "transitions/mask_shapes.h"
#include "transitions/masked_transition.h"

namespace diascope {

struct BlockOptions {
  int block_width = 50;
  int block_height = 50;
  int cols = 0;  // 0: derived from the block width
  int rows = 0;  // 0: derived from the block height
  bool puzzle = false;
  bool dual = false;
};

// Columns (or rows) for `extent` pixels cut into blocks of `block` pixels.
int BlockGridCount(int extent, int block, bool puzzle);
// The cell order of a style and substyle: position i (0-based) holds the cell
// index row * cols + col. Style 1 shuffles with the program's generator,
// reseeded from the clock.
std::vector<int> BlockOrder(int style, int substyle, int cols, int rows);
int BlockReverseSubStyle(int style, int substyle);

class BlockShapes : public EffectShapes {
 public:
  BlockShapes(int width, int height, int style, int substyle, const BlockOptions& options);

  int FrameCount() const override;
  void Paint(SpanSink& sink, int last, int current) override;

  int cols() const { return cols_; }
  int rows() const { return rows_; }
  int tab() const { return tab_; }
  const std::vector<int>& order() const { return order_; }
  // The rectangle of a cell (index row * cols + col).
  MaskBox Cell(int index) const;
  // The cell a pixel belongs to, jigsaw tabs included.
  int Owner(int x, int y) const;
  // Paints one cell (or jigsaw piece).
  void PaintCell(SpanSink& sink, int index) const;
  // Cells revealed by frame index f (one, or two with dual fronts).
  void CellsOfFrame(int f, std::vector<int>& out) const;

 private:
  bool InKnob(int x, int y, int edge_pos, int lo, int hi, int into_sign) const;

  int width_, height_, style_;
  int cols_, rows_, tab_ = 0;
  bool puzzle_, dual_;
  std::vector<int> order_;
  std::vector<int> col_left_, row_top_;  // cols + 1 / rows + 1 boundaries
  std::vector<int> col_of_, row_of_;     // per pixel
};

class TBlockTransition : public TMaskedTransition {
 public:
  TBlockTransition() = default;
  int StyleCount() const override { return 4; }
  int SubStyleCount(int style) const override;
  int ReverseSubStyle(int style, int substyle) const override { return BlockReverseSubStyle(style, substyle); }
  // Blocks are never smooth.
  bool IsSmooth() const override { return false; }
  std::string Description() const override;
  void ListSettings(EffectSettings& out) const override;

  int BlockWidth() const { return options_.block_width; }
  // A value of 0 or less becomes 1; the column count is derived again.
  void SetBlockWidth(int value);
  int BlockHeight() const { return options_.block_height; }
  void SetBlockHeight(int value);
  // 0: derived from the block size.
  int Cols() const { return options_.cols; }
  void SetCols(int value) { options_.cols = std::max(value, 0); }
  int Rows() const { return options_.rows; }
  void SetRows(int value) { options_.rows = std::max(value, 0); }
  bool Puzzle() const { return options_.puzzle; }
  void SetPuzzle(bool value) { options_.puzzle = value; }
  bool Dual() const { return options_.dual; }
  void SetDual(bool value) { options_.dual = value; }

 protected:
  std::unique_ptr<EffectShapes> MakeShapes(int width, int height, int style, int substyle, bool smooth) const override;

 private:
  BlockOptions options_;
};

}  // namespace diascope
