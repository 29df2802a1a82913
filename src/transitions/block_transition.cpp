/*
 * Reveals a picture block by block, as plain rectangles or as interlocking puzzle pieces.
 * BlockShapes divides the picture into a grid, takes from BlockOrder the sequence in which the
 * cells appear, and paints the cells of the frames due as spans into a sink. A cell is known by
 * its index, row * cols + column, throughout. With two fronts, the sequence is consumed from both
 * ends at once. TBlockTransition holds the options and hands them to a new BlockShapes for a given
 * size, style and substyle.
 */
#include "transitions/block_transition.h"

#include <algorithm>
#include <cstdlib>

#include "common/numeric.h"
#include "common/random.h"

namespace diascope {

namespace {
// Puzzle pieces narrower than this lose their tabs in the noise.
constexpr int kMinPuzzleCell = 15;
}  // namespace

// Fits a whole number of blocks to the extent, so the real block size may differ from the one
// asked for: 640 pixels in blocks of 50 give 12.8, hence 13. In a puzzle, 100 pixels in blocks of
// 10 would make 10 cells of 10 pixels; that is below 15, so the count drops to 100 / 15 = 6. The
// result is at least 1 and, for a positive extent, never more than one cell per pixel.
int BlockGridCount(int extent, int block, bool puzzle) {
  if (extent <= 0) return 1;
  if (block <= 0) block = 1;
  int64_t n = Round(static_cast<long double>(extent) / block);
  if (n < 1) n = 1;
  if (puzzle && extent / n < kMinPuzzleCell) n = Trunc(static_cast<long double>(extent) / kMinPuzzleCell);
  if (n > extent) n = extent;
  if (n < 1) n = 1;
  return static_cast<int>(n);
}

// Returns each cell index once, in order of appearance; the swaps and reversals below only
// rearrange the list.
std::vector<int> BlockOrder(int style, int substyle, int cols, int rows) {
  const int n = cols * rows;
  std::vector<int> order;
  order.reserve(n);
  auto cell = [cols](int r, int c) { return r * cols + c; };
  auto reversed = [&order]() { std::reverse(order.begin(), order.end()); };
  switch (style) {
    case 1: {
      for (int i = 0; i < n; ++i) order.push_back(i);
      randomize();
      for (int i = 0; i < n; ++i) std::swap(order[i], order[random(n)]);
      break;
    }
    case 2: {
      // Substyles pair up: 1 and 2 take rows from the top, 3 and 4 rows from the bottom, 5 and 6
      // columns from the left, 7 and 8 columns from the right. The even one reverses the whole
      // list, so substyle 4 starts in the top row and runs from right to left.
      const int base = (substyle + 1) / 2;  // 1..4
      if (base == 1 || base == 2) {
        for (int i = 0; i < rows; ++i) {
          const int r = base == 1 ? i : rows - 1 - i;
          for (int c = 0; c < cols; ++c) order.push_back(cell(r, c));
        }
      } else {
        for (int i = 0; i < cols; ++i) {
          const int c = base == 3 ? i : cols - 1 - i;
          for (int r = 0; r < rows; ++r) order.push_back(cell(r, c));
        }
      }
      if (substyle % 2 == 0) reversed();
      break;
    }
    case 3: {
      // A serpentine, so that successive cells touch: 3 columns and 2 rows give 0, 1, 2, 5, 4, 3.
      // Substyles 3 and 4 do the same along columns.
      if (substyle <= 2) {
        for (int r = 0; r < rows; ++r)
          for (int i = 0; i < cols; ++i) order.push_back(cell(r, r % 2 == 0 ? i : cols - 1 - i));
      } else {
        for (int c = 0; c < cols; ++c)
          for (int i = 0; i < rows; ++i) order.push_back(cell(c % 2 == 0 ? i : rows - 1 - i, c));
      }
      if (substyle % 2 == 0) reversed();
      break;
    }
    case 4: {
      // Walk the outer ring of the remaining rectangle, then move inwards.
      const bool clockwise = substyle <= 2;
      int top = 0, bottom = rows - 1, left = 0, right = cols - 1;
      while (top <= bottom && left <= right) {
        if (clockwise) {
          for (int c = left; c <= right; ++c) order.push_back(cell(top, c));
          for (int r = top + 1; r <= bottom; ++r) order.push_back(cell(r, right));
          // In a ring of a single row the way back would list the cells of the top side again.
          if (top < bottom)
            for (int c = right - 1; c >= left; --c) order.push_back(cell(bottom, c));
          // Likewise for a ring of a single column. A 3 x 3 grid walked clockwise gives 0, 1, 2,
          // 5, 8, 7, 6, 3, 4.
          if (left < right)
            for (int r = bottom - 1; r > top; --r) order.push_back(cell(r, left));
        } else {
          for (int c = right; c >= left; --c) order.push_back(cell(top, c));
          for (int r = top + 1; r <= bottom; ++r) order.push_back(cell(r, left));
          if (top < bottom)
            for (int c = left + 1; c <= right; ++c) order.push_back(cell(bottom, c));
          if (left < right)
            for (int r = bottom - 1; r > top; --r) order.push_back(cell(r, right));
        }
        ++top, --bottom, ++left, --right;
      }
      // Reversed, the spiral runs from the middle outwards.
      if (substyle % 2 == 0) reversed();
      break;
    }
    default:
      for (int i = 0; i < n; ++i) order.push_back(i);
  }
  return order;
}

// Swaps the partners 1 and 2, 3 and 4 and so on, relying on BlockOrder making each even substyle
// the reverse of the odd one before it. The random style and unknown styles have no partner and
// keep their substyle.
int BlockReverseSubStyle(int style, int substyle) {
  if (style < 2 || style > 4 || substyle < 1) return substyle;
  return substyle % 2 == 1 ? substyle + 1 : substyle - 1;
}

BlockShapes::BlockShapes(int width, int height, int style, int substyle, const BlockOptions& options)
    : width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      style_(style),
      puzzle_(options.puzzle),
      dual_(options.dual && style != 1) {
  // A given count takes precedence over the block size. It is capped at one column per pixel.
  cols_ = options.cols > 0 ? std::min(options.cols, width_) : BlockGridCount(width_, options.block_width, puzzle_);
  rows_ = options.rows > 0 ? std::min(options.rows, height_) : BlockGridCount(height_, options.block_height, puzzle_);
  // Folding two fronts together makes an order and its reverse the same.
  if (dual_ && (style == 2 || style == 3) && substyle % 2 == 0) --substyle;
  order_ = BlockOrder(style, substyle, cols_, rows_);

  // Boundaries, one more than there are cells, with the two ends fixed so that the cells cover the
  // picture exactly. A width of 100 in 3 columns gives 0, 33, 67, 100.
  col_left_.resize(cols_ + 1);
  row_top_.resize(rows_ + 1);
  for (int k = 0; k <= cols_; ++k)
    col_left_[k] = k == 0       ? 0
                   : k == cols_ ? width_
                                : static_cast<int>(Round(static_cast<long double>(width_) / cols_ * k));
  for (int k = 0; k <= rows_; ++k)
    row_top_[k] = k == 0       ? 0
                  : k == rows_ ? height_
                               : static_cast<int>(Round(static_cast<long double>(height_) / rows_ * k));
  // Tables from pixel to column and row, which spare Owner a search for each pixel.
  col_of_.resize(width_);
  row_of_.resize(height_);
  for (int k = 0; k < cols_; ++k)
    for (int x = col_left_[k]; x < col_left_[k + 1]; ++x) col_of_[x] = k;
  for (int k = 0; k < rows_; ++k)
    for (int y = row_top_[k]; y < row_top_[k + 1]; ++y) row_of_[y] = k;
  // Sized by the smaller side of a cell: 35 pixels give a tab of 10. A given count can make cells
  // of 1 pixel, whose tab rounds to 0; they are then painted as plain rectangles.
  if (puzzle_) tab_ = static_cast<int>(Round(std::min(height_ / rows_, width_ / cols_) / 3.5L));
}

int BlockShapes::FrameCount() const {
  const int n = cols_ * rows_;
  // Two cells per frame, rounded up: of 5 cells the middle one has the third frame to itself.
  return dual_ ? (n + 1) / 2 : n;
}

// Right and bottom are exclusive, being the start of the next cell.
MaskBox BlockShapes::Cell(int index) const {
  const int r = index / cols_, c = index % cols_;
  return {col_left_[c], row_top_[r], col_left_[c + 1], row_top_[r + 1]};
}

// A knob on an edge at edge_pos (a column boundary when the edge is vertical),
// spanning lo..hi along the edge and reaching into the cell on the side
// into_sign: a disc of diameter T whose far rim lies T from the edge, joined
// to the edge by a neck half the tab wide. Doubled coordinates keep every
// test in integers.
bool BlockShapes::InKnob(int across, int along, int edge_pos, int lo, int hi, int into_sign) const {
  const int t = tab_;
  // Doubled distance of the pixel's centre from the edge: 1 for the pixel next to it on the side
  // in question, 2 more for each one further, and negative across the edge. With a tab of 10 the
  // last pixel within reach has u = 19, where the disc still admits v up to 4 either way.
  const int u = into_sign > 0 ? 2 * (across - edge_pos) + 1 : 2 * (edge_pos - across) - 1;
  if (u <= 0 || u > 2 * t) return false;
  const int v = 2 * along + 1 - (lo + hi);
  if (u <= t && 2 * std::abs(v) <= t) return true;
  return (u - t) * (u - t) + v * v <= t * t;
}

// Gives each pixel exactly one owner, so pieces neither overlap nor leave gaps. Neighbours differ
// in parity, hence one knob per shared edge; the outer border has none.
int BlockShapes::Owner(int x, int y) const {
  const int c = col_of_[x], r = row_of_[y];
  const int self = r * cols_ + c;
  if (tab_ <= 0) return self;
  const bool odd = (r + c) % 2 == 1;
  // Odd cells carry tabs on their left and right sides, even cells on their
  // top and bottom; a cell loses to a neighbour the pixels of that
  // neighbour's knob.
  if (!odd) {
    if (c > 0 && InKnob(x, y, col_left_[c], row_top_[r], row_top_[r + 1], +1)) return self - 1;
    if (c + 1 < cols_ && InKnob(x, y, col_left_[c + 1], row_top_[r], row_top_[r + 1], -1)) return self + 1;
  } else {
    // For a horizontal edge x and y change places, so the same knob test serves both directions.
    if (r > 0 && InKnob(y, x, row_top_[r], col_left_[c], col_left_[c + 1], +1)) return self - cols_;
    if (r + 1 < rows_ && InKnob(y, x, row_top_[r + 1], col_left_[c], col_left_[c + 1], -1)) return self + cols_;
  }
  return self;
}

void BlockShapes::PaintCell(SpanSink& sink, int index) const {
  const MaskBox cell = Cell(index);
  if (tab_ <= 0) {
    for (int y = cell.top; y < cell.bottom; ++y) sink.Span(y, cell.left, cell.right);
    return;
  }
  // A piece reaches at most one tab beyond its cell. Clipping to the picture keeps the lookups in
  // Owner within their tables.
  const MaskBox box =
      Intersect({cell.left - tab_, cell.top - tab_, cell.right + tab_, cell.bottom + tab_}, {0, 0, width_, height_});
  for (int y = box.top; y < box.bottom; ++y) {
    int x = box.left;
    // A row may consist of several runs, for example where a neighbour's knob cuts into the middle
    // of the piece.
    while (x < box.right) {
      while (x < box.right && Owner(x, y) != index) ++x;
      const int start = x;
      while (x < box.right && Owner(x, y) == index) ++x;
      if (x > start) sink.Span(y, start, x);
    }
  }
}

void BlockShapes::CellsOfFrame(int f, std::vector<int>& out) const {
  const int n = static_cast<int>(order_.size());
  if (f < 1 || f > n) return;
  out.push_back(order_[f - 1]);
  // Adds the cell equally far from the other end: of 5 cells, frame 1 shows places 0 and 4. Frame
  // 3 meets itself at place 2, which is added once.
  if (dual_ && n - f != f - 1 && n - f >= 0) out.push_back(order_[n - f]);
}

// Paints the frames after last up to and including current, so skipped frames are caught up. A
// negative last counts as 0.
void BlockShapes::Paint(SpanSink& sink, int last, int current) {
  std::vector<int> cells;
  for (int f = std::max(last, 0) + 1; f <= current; ++f) {
    cells.clear();
    CellsOfFrame(f, cells);
    for (int c : cells) PaintCell(sink, c);
  }
}

}  // namespace diascope

namespace diascope {

// These counts match the substyles that BlockOrder tells apart.
int TBlockTransition::SubStyleCount(int style) const {
  switch (style) {
    case 1: return 1;
    case 2: return 8;
    case 3:
    case 4: return 4;
    default: return 0;
  }
}

std::string TBlockTransition::Description() const { return "Blocks"; }

void TBlockTransition::SetBlockWidth(int value) {
  options_.block_width = value <= 0 ? 1 : value;
  // A count left in place would override the new width in BlockShapes; 0 means that it is derived
  // from the block size.
  options_.cols = 0;
}

void TBlockTransition::SetBlockHeight(int value) {
  options_.block_height = value <= 0 ? 1 : value;
  options_.rows = 0;
}

void TBlockTransition::ListSettings(EffectSettings& out) const {
  TMaskedTransition::ListSettings(out);
  out.push_back({"BlockWidth", int64_t{options_.block_width}});
  out.push_back({"BlockHeight", int64_t{options_.block_height}});
  out.push_back({"Cols", int64_t{options_.cols}});
  out.push_back({"Rows", int64_t{options_.rows}});
  out.push_back({"Puzzle", options_.puzzle});
  out.push_back({"Dual", options_.dual});
}

std::unique_ptr<EffectShapes> TBlockTransition::MakeShapes(int width, int height, int style, int substyle,
                                                           bool /*smooth*/) const {
  return std::make_unique<BlockShapes>(width, height, style, substyle, options_);
}

}  // namespace diascope
