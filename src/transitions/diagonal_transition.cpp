#include "transitions/diagonal_transition.h"

#include <algorithm>

namespace diascope {

int DiagonalReverseSubStyle(int style, int substyle) {
  if (style == 1) {
    if (substyle >= 1 && substyle <= 4) return substyle % 2 == 1 ? substyle + 1 : substyle - 1;
  } else if (style == 2) {
    if (substyle >= 1 && substyle <= 4) return substyle <= 2 ? substyle + 2 : substyle - 2;
  }
  return substyle;
}

DiagonalShapes::DiagonalShapes(int width, int height, int style, int substyle)
    : width_(std::max(width, 1)), height_(std::max(height, 1)), style_(style), substyle_(substyle) {}

// Line k of the top-left sweep holds the pixels with x + y = k - 1; line k of
// the bottom-left sweep those with x - y = k - height.
void DiagonalShapes::Lines(SpanSink& sink, bool from_bottom_left, int first, int last) const {
  const int n = FrameCount();
  first = std::max(first, 1);
  last = std::min(last, n);
  if (first > last) return;
  const Clip clip(width_, height_);
  for (int y = 0; y < height_; ++y) {
    if (from_bottom_left)
      clip.Run(sink, y, y + first - height_, y + last - height_ + 1);
    else
      clip.Run(sink, y, first - 1 - y, last - y);
  }
}

void DiagonalShapes::Paint(SpanSink& sink, int last, int current) {
  if (current <= last) return;
  const int n = FrameCount();
  if (style_ != 2) {
    const bool bl = substyle_ == 3 || substyle_ == 4;
    if (substyle_ % 2 == 1)
      Lines(sink, bl, last + 1, current);
    else
      Lines(sink, bl, n + 1 - current, n - last);
    return;
  }
  // Two fronts, each at half speed: front A takes the larger half of odd
  // steps on even frames, front B on odd ones.
  auto a = [](int f) { return (f + 1) / 2; };
  auto b = [](int f) { return f / 2; };
  const bool bl = substyle_ == 2 || substyle_ == 4;
  if (substyle_ <= 2) {  // from two corners towards the centre diagonal
    Lines(sink, bl, a(last) + 1, a(current));
    Lines(sink, bl, n + 1 - b(current), n - b(last));
  } else {  // from the centre diagonal out to the corners
    const int m = (n + 1) / 2;
    Lines(sink, bl, m + 1 - a(current), m - a(last));
    Lines(sink, bl, m + b(last) + 1, m + b(current));
  }
}

}  // namespace diascope

namespace diascope {

std::string TDiagonalTransition::Description() const { return "Diagonal"; }

std::unique_ptr<EffectShapes> TDiagonalTransition::MakeShapes(int width, int height, int style, int substyle,
                                                              bool smooth) const {
  (void)smooth;
  return std::make_unique<DiagonalShapes>(width, height, style, substyle);
}

}  // namespace diascope
