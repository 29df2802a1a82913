/*
 * Turns frame numbers into disc radii and paints the ring by which the disc grew or shrank since
 * the last painted frame. The constructor settles centre, direction and frame count from style and
 * substyle, and Paint works from these without keeping progress of its own. MakeShapes hands such
 * an object to the masked transition.
 */
#include "transitions/circle_transition.h"

#include <algorithm>
#include <cmath>

#include "common/numeric.h"

namespace diascope {

int CircleReverseSubStyle(int style, int substyle) {
  if (style == 1 && (substyle == 1 || substyle == 2)) return 3 - substyle;
  // Keeps the centre and flips the direction: 3 becomes 7, and 7 becomes 3.
  if ((style == 2 || style == 3) && substyle >= 1 && substyle <= 8) return substyle <= 4 ? substyle + 4 : substyle - 4;
  return substyle;
}

CircleShapes::CircleShapes(int width, int height, int style, int substyle)
    : width_(std::max(width, 1)), height_(std::max(height, 1)) {
  const int w = width_, h = height_;
  const int corner = (substyle - 1) % 4;  // substyles n and n + 4 share a centre
  int dx = w / 2, dy = h / 2;
  switch (style) {
    case 2: {
      static constexpr int kx[] = {0, 1, 0, 1}, ky[] = {0, 1, 1, 0};
      cx_ = kx[corner] * w;
      cy_ = ky[corner] * h;
      dx = w;
      dy = h;
      closing_ = substyle >= 5;
      break;
    }
    case 3: {
      if (corner < 2) {
        cx_ = corner == 0 ? 0 : w;
        cy_ = h / 2;
        dx = w;
        dy = h / 2;
      } else {
        cx_ = w / 2;
        cy_ = corner == 2 ? 0 : h;
        dx = w / 2;
        dy = h;
      }
      closing_ = substyle >= 5;
      break;
    }
    default:
      cx_ = w / 2;
      cy_ = h / 2;
      closing_ = substyle == 2;
  }
  // Rounded distance from the centre to the farthest corner, plus one so that the full disc
  // reaches past it: style 1 at 100 x 60 has dx 50 and dy 30, giving 58 + 1 = 59.
  t0_ = static_cast<int>(Round(std::sqrt(static_cast<long double>(dx) * dx + static_cast<long double>(dy) * dy))) + 1;
}

void CircleShapes::Paint(SpanSink& sink, int last, int current) {
  if (current <= last) return;
  const Clip clip(width_, height_);
  const int a = Radius(std::max(last, 0)), b = Radius(current);
  // The larger radius goes first: a exceeds b while closing, b exceeds a while opening.
  if (closing_)
    FillRing(sink, clip, cx_, cy_, a, b);  // everything outside the shrinking disc
  else
    FillRing(sink, clip, cx_, cy_, b, a);
}

}  // namespace diascope

namespace diascope {

std::string TCircleTransition::Description() const { return "Circle"; }

std::unique_ptr<EffectShapes> TCircleTransition::MakeShapes(int width, int height, int style, int substyle,
                                                            bool smooth) const {
  (void)smooth;
  return std::make_unique<CircleShapes>(width, height, style, substyle);
}

}  // namespace diascope
