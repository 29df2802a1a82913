#pragma once
// Metafiles built record by record: no tool on the machine writes them.
#include <cstdint>
#include <vector>

namespace diascope::testing {

// A placeable 16-bit metafile of 100 x 50 logical units at 96 an inch
// (100 x 50 pixels): a red rectangle over its left half with the null pen,
// a black line across the right half at y = 25.
std::vector<uint8_t> MakeWmf(bool placeable = true);
// An enhanced metafile of 100 x 50 pixels: a green rectangle over its right
// half, the stock null pen.
// With `margin` the drawing bounds cover only the green rectangle, not the
// whole frame, as a metafile recorded with a frame of its own has them.
std::vector<uint8_t> MakeEmf(bool margin = false);

// A placeable metafile of `records` polygons of `points` vertices each.
std::vector<uint8_t> MakeWmfWithPolygons(int records, int points);

// Metafiles of 14 x 10 pixels holding one device-independent bitmap, the
// 7 x 5 picture of the bitmap file `bmp`, stretched over the whole picture.
std::vector<uint8_t> MakeWmfWithBitmap(const std::vector<uint8_t>& bmp);
std::vector<uint8_t> MakeEmfWithBitmap(const std::vector<uint8_t>& bmp);

}  // namespace diascope::testing
