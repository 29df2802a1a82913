#pragma once
// Points, sizes and rectangles as the drawing code speaks of them. A rectangle
// covers the pixels Left..Right-1 and Top..Bottom-1: the right and bottom
// edges lie just outside it, so Right - Left is the width.
#include <algorithm>
#include <cstdint>

namespace diascope {

struct TPoint {
  int32_t X = 0;
  int32_t Y = 0;
  bool operator==(const TPoint&) const = default;
};

// A width and a height, in pixels.
struct TSize {
  int32_t Width = 0;
  int32_t Height = 0;
  // No pixel: zero or negative width or height.
  constexpr bool IsEmpty() const { return Width <= 0 || Height <= 0; }
  bool operator==(const TSize&) const = default;
};

struct TRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;

  constexpr int32_t Width() const { return Right - Left; }
  constexpr int32_t Height() const { return Bottom - Top; }
  // No pixel inside: zero or negative width or height.
  constexpr bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  constexpr bool Contains(int32_t x, int32_t y) const { return x >= Left && x < Right && y >= Top && y < Bottom; }
  constexpr TPoint TopLeft() const { return {Left, Top}; }
  constexpr TSize Size() const { return {Width(), Height()}; }
  bool operator==(const TRect&) const = default;
};

constexpr TPoint Point(int32_t x, int32_t y) { return {x, y}; }
constexpr TRect Rect(int32_t left, int32_t top, int32_t right, int32_t bottom) { return {left, top, right, bottom}; }
constexpr TRect Bounds(int32_t left, int32_t top, int32_t width, int32_t height) {
  return {left, top, left + width, top + height};
}

// The common part of two rectangles; an empty rectangle (all zero) when
// they do not overlap.
constexpr TRect IntersectRect(const TRect& a, const TRect& b) {
  TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right), std::min(a.Bottom, b.Bottom)};
  if (r.IsEmpty()) return {};
  return r;
}

// The smallest rectangle holding both; an empty one does not count.
constexpr TRect UnionRect(const TRect& a, const TRect& b) {
  if (a.IsEmpty()) return b.IsEmpty() ? TRect{} : b;
  if (b.IsEmpty()) return a;
  return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right), std::max(a.Bottom, b.Bottom)};
}

constexpr TRect OffsetRect(const TRect& r, int32_t dx, int32_t dy) {
  return {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
}

// Grows (positive) or shrinks (negative) a rectangle on every side.
constexpr TRect InflateRect(const TRect& r, int32_t dx, int32_t dy) {
  return {r.Left - dx, r.Top - dy, r.Right + dx, r.Bottom + dy};
}

}  // namespace diascope

namespace diascope::platform {
using diascope::Bounds;
using diascope::InflateRect;
using diascope::IntersectRect;
using diascope::OffsetRect;
using diascope::Point;
using diascope::Rect;
using diascope::TPoint;
using diascope::TRect;
using diascope::TSize;
using diascope::UnionRect;
}  // namespace diascope::platform
