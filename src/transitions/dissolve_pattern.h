#pragma once
// The 8 x 8 patterns that the blend (on palette displays) and the fuse
// effects dissolve through. The pattern tiles the picture from its origin;
// where a cell is 0 the work picture takes the new picture's pixel.
#include <array>
#include <cstdint>

#include "common/row_pool.h"
#include "platform/graphics/bitmap.h"

namespace diascope {

// Step (1..64) at which each cell turns to 0, indexed [y][x].
extern const std::array<std::array<uint8_t, 8>, 8> kDitherOrder;
extern const std::array<std::array<uint8_t, 8>, 8> kSpiralOrder;

// Cells of one 8 x 8 tile as one bit mask per row: bit x of rows[y].
using TileCells = std::array<uint8_t, 8>;

// The cells whose step in `order` lies in from..to.
TileCells CellsOfSteps(const std::array<std::array<uint8_t, 8>, 8>& order, int from, int to);

// A new 8 x 8 1-bit pattern with every cell 1.
platform::Bitmap NewDissolvePattern();
// Sets the given cells of the pattern to 0.
void ClearCells(platform::Bitmap& pattern, const TileCells& cells);
// The cells of the pattern that are 0.
TileCells ClearedCells(const platform::Bitmap& pattern);

// Every pixel of `work` lying on one of `cells` of its tile takes the pixel
// of `dst` (32-bit pictures of one size). With a pool, bands of rows are
// done side by side.
void CopyCells(platform::Bitmap& work, const platform::Bitmap& dst, const TileCells& cells, RowPool* pool = nullptr);

}  // namespace diascope
