#pragma once
// Blocks: the picture is cut into a grid of cells that are revealed one (or,
// with two fronts, two) per frame in an order chosen by style and substyle;
// with Puzzle the cells are jigsaw pieces.
#include <vector>

#include "transitions/mask_shapes.h"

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

}  // namespace diascope
