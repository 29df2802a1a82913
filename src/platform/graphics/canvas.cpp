#include "platform/graphics/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/graphics/system_colors.h"

namespace diascope::platform {

namespace {

// Rows top to bottom; bit 7 is the leftmost column.
constexpr uint8_t kHatches[6][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00},  // bsHorizontal
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // bsVertical
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // bsFDiagonal
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // bsBDiagonal
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0xFF, 0x08},  // bsCross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // bsDiagCross
};
constexpr uint8_t kNoHatch[8] = {};

// The value a colour has once stored in a bitmap of this format, as a
// 32-bit pixel: what reading the pixel back gives.
uint32_t stored_bgrx(TColor color, PixelFormat format) {
  const uint32_t v = color_to_bgrx(color);
  switch (format) {
    case PixelFormat::pf8bit: return gray_to_bgrx(bgrx_to_gray(v));
    case PixelFormat::pf1bit: return bgrx_to_bit(v) ? 0x00FFFFFFu : 0u;
    default: return v;
  }
}

// Writes one value over columns [a, b) of row y.
void put_run(Bitmap& bm, int y, int a, int b, uint32_t v) {
  if (a >= b) return;
  uint8_t* r = bm.row(y);
  switch (bm.format()) {
    case PixelFormat::pf32bit: std::fill(bm.row32(y) + a, bm.row32(y) + b, v); break;
    case PixelFormat::pf24bit: {
      // Sixteen pixels make 48 bytes, a whole number of vector stores.
      uint8_t block[48];
      for (int i = 0; i < 16; ++i) {
        block[3 * i] = static_cast<uint8_t>(v);
        block[3 * i + 1] = static_cast<uint8_t>(v >> 8);
        block[3 * i + 2] = static_cast<uint8_t>(v >> 16);
      }
      uint8_t* d = r + 3 * static_cast<size_t>(a);
      size_t left = 3 * static_cast<size_t>(b - a);
      for (; left >= sizeof block; left -= sizeof block, d += sizeof block) std::memcpy(d, block, sizeof block);
      std::memcpy(d, block, left);
      break;
    }
    case PixelFormat::pf8bit: std::memset(r + a, bgrx_to_gray(v), static_cast<size_t>(b - a)); break;
    case PixelFormat::pf1bit: {
      const bool set = bgrx_to_bit(v) != 0;
      int x = a;
      // Leading bits up to a byte boundary, whole bytes, trailing bits.
      while (x < b && (x & 7)) {
        const uint8_t bit = static_cast<uint8_t>(0x80u >> (x & 7));
        r[x >> 3] = set ? (r[x >> 3] | bit) : (r[x >> 3] & static_cast<uint8_t>(~bit));
        ++x;
      }
      if (b - x >= 8) {
        const int bytes = (b - x) / 8;
        std::memset(r + (x >> 3), set ? 0xFF : 0x00, static_cast<size_t>(bytes));
        x += bytes * 8;
      }
      while (x < b) {
        const uint8_t bit = static_cast<uint8_t>(0x80u >> (x & 7));
        r[x >> 3] = set ? (r[x >> 3] | bit) : (r[x >> 3] & static_cast<uint8_t>(~bit));
        ++x;
      }
      break;
    }
  }
}

// Writes the value over the columns of [a, b) where the pattern row has a
// set bit (column x uses bit 7 - x mod 8).
void put_pattern_run(Bitmap& bm, int y, int a, int b, uint32_t v, uint8_t pattern) {
  if (a >= b || pattern == 0) return;
  if (pattern == 0xFF) {
    put_run(bm, y, a, b, v);
    return;
  }
  auto hit = [pattern](int x) { return ((pattern >> (7 - (x & 7))) & 1) != 0; };
  uint8_t* r = bm.row(y);
  switch (bm.format()) {
    case PixelFormat::pf32bit: {
      uint32_t* d = bm.row32(y);
      for (int x = a; x < b; ++x)
        if (hit(x)) d[x] = v;
      break;
    }
    case PixelFormat::pf24bit:
      for (int x = a; x < b; ++x) {
        if (!hit(x)) continue;
        r[3 * x] = static_cast<uint8_t>(v);
        r[3 * x + 1] = static_cast<uint8_t>(v >> 8);
        r[3 * x + 2] = static_cast<uint8_t>(v >> 16);
      }
      break;
    case PixelFormat::pf8bit: {
      const uint8_t g = bgrx_to_gray(v);
      for (int x = a; x < b; ++x)
        if (hit(x)) r[x] = g;
      break;
    }
    case PixelFormat::pf1bit:
      for (int x = a; x < b; ++x)
        if (hit(x)) put_run(bm, y, x, x + 1, v);
      break;
  }
}

// Coordinates far beyond any bitmap are brought into this range before
// shapes are worked out, so that no arithmetic on them can overflow; a
// shape that large is cut by the clip long before.
constexpr int32_t kFar = 1 << 28;
int32_t near(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, -kFar, kFar)); }

// A shape's box with its corners in order and brought into range; false
// for a box of no width or height, which draws nothing.
bool normalise_box(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) {
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  if (right == left || bottom == top) return false;
  left = near(left), top = near(top), right = near(right), bottom = near(bottom);
  return true;
}

int64_t floor_div(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Columns [x0, x1) of row y inside the ellipse inscribed in the box, or
// false when the row misses it. Exact integer test on doubled coordinates:
// a pixel is inside when its centre is on or inside the ellipse.
bool ellipse_row(int32_t l, int32_t t, int32_t r, int32_t b, int32_t y, int32_t& x0, int32_t& x1) {
  if (r <= l || b <= t || y < t || y >= b) return false;
  using i128 = __int128;
  const int64_t d = static_cast<int64_t>(r) - l;  // doubled semi-axis
  const int64_t e = static_cast<int64_t>(b) - t;
  const int64_t yy = 2 * static_cast<int64_t>(y) + 1 - (static_cast<int64_t>(t) + b);
  // X^2 e^2 + Y^2 d^2 <= d^2 e^2
  const i128 rest = static_cast<i128>(d) * d * e * e - static_cast<i128>(yy) * yy * d * d;
  if (rest < 0) return false;
  const i128 e2 = static_cast<i128>(e) * e;
  auto fits = [&](int64_t xx) { return static_cast<i128>(xx) * xx * e2 <= rest; };
  int64_t xm = static_cast<int64_t>(std::sqrt(static_cast<double>(rest) / static_cast<double>(e2)));
  while (xm > 0 && !fits(xm)) --xm;
  while (fits(xm + 1)) ++xm;
  // |2x + 1 - (l + r)| <= xm
  const int64_t s = static_cast<int64_t>(l) + r - 1;
  const int64_t lo = -floor_div(-(s - xm), 2);  // ceil((s - xm) / 2)
  const int64_t hi = floor_div(s + xm, 2);
  if (lo > hi) return false;
  x0 = static_cast<int32_t>(lo);
  x1 = static_cast<int32_t>(hi + 1);
  return true;
}

}  // namespace

const uint8_t* hatch_pattern(TBrushStyle style) {
  const int i = static_cast<int>(style) - static_cast<int>(TBrushStyle::bsHorizontal);
  if (i < 0 || i >= 6) return kNoHatch;
  return kHatches[i];
}

// --- clipping ---------------------------------------------------------------

void Canvas::SetClipRect(const TRect& rect) {
  clip_ = rect;
  has_clip_ = true;
}

void Canvas::ResetClip() {
  has_clip_ = false;
  clip_ = {0, 0, INT32_MAX, INT32_MAX};
  exclusion_ = {};
}

TRect Canvas::ClipRect() const {
  const TRect whole = bitmap_->bounds();
  return has_clip_ ? IntersectRect(clip_, whole) : whole;
}

void Canvas::ExcludeClipRect(const TRect& rect) { exclusion_ = rect.IsEmpty() ? TRect{} : rect; }

int Canvas::visible_parts(int32_t y, int32_t x0, int32_t x1, int32_t out[4]) const {
  const TRect c = ClipRect();
  if (y < c.Top || y >= c.Bottom) return 0;
  const int32_t a = std::max(x0, c.Left), b = std::min(x1, c.Right);
  if (a >= b) return 0;
  const TRect& e = exclusion_;
  if (e.IsEmpty() || y < e.Top || y >= e.Bottom || e.Right <= a || e.Left >= b) {
    out[0] = a;
    out[1] = b;
    return 1;
  }
  int n = 0;
  if (a < e.Left) {
    out[0] = a;
    out[1] = e.Left;
    n = 1;
  }
  if (e.Right < b) {
    out[2 * n] = e.Right;
    out[2 * n + 1] = b;
    ++n;
  }
  return n;
}

// --- pixels -------------------------------------------------------------------

TColor Canvas::GetPixel(int32_t x, int32_t y) const { return bitmap_->pixel(x, y); }

void Canvas::SetPixel(int32_t x, int32_t y, TColor color) { solid_span(y, x, x + 1, color); }

void Canvas::solid_span(int32_t y, int32_t x0, int32_t x1, TColor color) {
  int32_t parts[4];
  const int n = visible_parts(y, x0, x1, parts);
  if (n == 0) return;
  const uint32_t v = color_to_bgrx(color);
  for (int i = 0; i < n; ++i) put_run(*bitmap_, y, parts[2 * i], parts[2 * i + 1], v);
}

void Canvas::brush_span(int32_t y, int32_t x0, int32_t x1) {
  if (Brush.Style == TBrushStyle::bsClear) return;
  if (Brush.Style == TBrushStyle::bsSolid) {
    solid_span(y, x0, x1, Brush.Color);
    return;
  }
  int32_t parts[4];
  const int n = visible_parts(y, x0, x1, parts);
  if (n == 0) return;
  const uint32_t v = color_to_bgrx(Brush.Color);
  const uint8_t pattern = hatch_pattern(Brush.Style)[y & 7];
  for (int i = 0; i < n; ++i) put_pattern_run(*bitmap_, y, parts[2 * i], parts[2 * i + 1], v, pattern);
}

void Canvas::pen_dot(int32_t x, int32_t y) {
  if (Pen.Style == TPenStyle::psClear) return;
  const int32_t w = std::max(Pen.Width, 1);
  if (w == 1) {
    solid_span(y, x, x + 1, Pen.Color);
    return;
  }
  const TRect c = ClipRect();
  const int64_t top = static_cast<int64_t>(y) - w / 2, left = static_cast<int64_t>(x) - w / 2;
  const int32_t x0 = near(std::max<int64_t>(left, c.Left)), x1 = near(std::min<int64_t>(left + w, c.Right));
  const int64_t y1 = std::min<int64_t>(top + w, c.Bottom);
  for (int64_t yy = std::max<int64_t>(top, c.Top); yy < y1; ++yy)
    solid_span(static_cast<int32_t>(yy), x0, x1, Pen.Color);
}

// --- areas ----------------------------------------------------------------------

void Canvas::FillRect(const TRect& rect) {
  if (Brush.Style == TBrushStyle::bsClear) return;
  const TRect r = IntersectRect(rect, ClipRect());
  for (int32_t y = r.Top; y < r.Bottom; ++y) brush_span(y, r.Left, r.Right);
}

void Canvas::FrameRect(const TRect& r) {
  if (r.IsEmpty()) return;
  const TRect rect{near(r.Left), near(r.Top), near(r.Right), near(r.Bottom)};
  const TColor c = Brush.Color;
  solid_span(rect.Top, rect.Left, rect.Right, c);
  if (rect.Bottom - 1 > rect.Top) solid_span(rect.Bottom - 1, rect.Left, rect.Right, c);
  const TRect clip = ClipRect();
  for (int32_t y = std::max(rect.Top + 1, clip.Top); y < std::min(rect.Bottom - 1, clip.Bottom); ++y) {
    solid_span(y, rect.Left, rect.Left + 1, c);
    if (rect.Right - 1 > rect.Left) solid_span(y, rect.Right - 1, rect.Right, c);
  }
}

void Canvas::invert_span(int32_t y, int32_t x0, int32_t x1, int parity) {
  int32_t parts[4];
  const int n = visible_parts(y, x0, x1, parts);
  Bitmap& bm = *bitmap_;
  for (int i = 0; i < n; ++i) {
    const int32_t a = parts[2 * i], b = parts[2 * i + 1];
    if (bm.format() == PixelFormat::pf1bit) {
      uint8_t* r = bm.row(y);
      for (int32_t x = a; x < b; ++x)
        if (parity < 0 || ((x + y) & 1) == parity) r[x >> 3] ^= static_cast<uint8_t>(0x80u >> (x & 7));
      continue;
    }
    const int bytes = bits_per_pixel(bm.format()) / 8;
    uint8_t* r = bm.row(y);
    for (int32_t x = a; x < b; ++x) {
      if (parity >= 0 && ((x + y) & 1) != parity) continue;
      // The fourth byte of 32-bit pixels stays 0.
      for (int k = 0; k < std::min(bytes, 3); ++k) r[static_cast<size_t>(x) * bytes + k] ^= 0xFF;
    }
  }
}

void Canvas::InvertRect(const TRect& rect) {
  const TRect r = IntersectRect(rect, ClipRect());
  for (int32_t y = r.Top; y < r.Bottom; ++y) invert_span(y, r.Left, r.Right, -1);
}

void Canvas::DrawFocusRect(const TRect& r) {
  if (r.IsEmpty()) return;
  const TRect rect{near(r.Left), near(r.Top), near(r.Right), near(r.Bottom)};
  const TRect clip = ClipRect();
  // Top and bottom rows whole, then the two side columns between them.
  const int even = 0;
  invert_span(rect.Top, rect.Left, rect.Right, even);
  if (rect.Bottom - 1 > rect.Top) invert_span(rect.Bottom - 1, rect.Left, rect.Right, even);
  for (int32_t y = std::max(rect.Top + 1, clip.Top); y < std::min(rect.Bottom - 1, clip.Bottom); ++y) {
    invert_span(y, rect.Left, rect.Left + 1, even);
    if (rect.Right - 1 > rect.Left) invert_span(y, rect.Right - 1, rect.Right, even);
  }
}

void Canvas::Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (!normalise_box(left, top, right, bottom)) return;
  const TRect c = ClipRect();
  if (Pen.Style == TPenStyle::psClear) {
    const TRect inside = IntersectRect(Rect(left, top, right - 1, bottom - 1), c);
    for (int32_t y = inside.Top; y < inside.Bottom; ++y) brush_span(y, inside.Left, inside.Right);
    return;
  }
  if (Brush.Style != TBrushStyle::bsClear) {
    const TRect inside = IntersectRect(Rect(left + 1, top + 1, right - 1, bottom - 1), c);
    for (int32_t y = inside.Top; y < inside.Bottom; ++y) brush_span(y, inside.Left, inside.Right);
  }
  // The frame: four bands as wide as the pen, centred on the outermost ring.
  const int32_t w = std::min(std::max(Pen.Width, 1), kFar);
  const int32_t off = w / 2;
  const int32_t l0 = left - off, t0 = top - off;
  const int32_t r0 = right - 1 - off, b0 = bottom - 1 - off;  // where the right and bottom bands start
  const int32_t r1 = r0 + w, b1 = b0 + w;
  for (int32_t y = std::max(t0, c.Top); y < std::min(b1, c.Bottom); ++y) {
    if (y < t0 + w || y >= b0) {
      solid_span(y, l0, r1, Pen.Color);
    } else {
      solid_span(y, l0, std::min(l0 + w, r1), Pen.Color);
      solid_span(y, std::max(r0, l0), r1, Pen.Color);
    }
  }
}

void Canvas::Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (!normalise_box(left, top, right, bottom)) return;
  const TRect c = ClipRect();
  if (Pen.Style == TPenStyle::psClear) {
    --right;
    --bottom;
    if (Brush.Style == TBrushStyle::bsClear) return;
    for (int32_t y = std::max(top, c.Top); y < std::min(bottom, c.Bottom); ++y) {
      int32_t x0, x1;
      if (ellipse_row(left, top, right, bottom, y, x0, x1)) brush_span(y, x0, x1);
    }
    return;
  }
  const int32_t w = std::min(std::max(Pen.Width, 1), kFar);
  const int32_t grow = w / 2, shrink = w - w / 2;
  const int32_t ol = left - grow, ot = top - grow, orr = right + grow, ob = bottom + grow;
  const int32_t il = left + shrink, it = top + shrink, ir = right - shrink, ib = bottom - shrink;
  for (int32_t y = std::max(ot, c.Top); y < std::min(ob, c.Bottom); ++y) {
    int32_t x0, x1;
    if (!ellipse_row(ol, ot, orr, ob, y, x0, x1)) continue;
    int32_t i0, i1;
    if (ellipse_row(il, it, ir, ib, y, i0, i1) && i0 < i1) {
      solid_span(y, x0, i0, Pen.Color);
      brush_span(y, i0, i1);
      solid_span(y, i1, x1, Pen.Color);
    } else {
      solid_span(y, x0, x1, Pen.Color);
    }
  }
}

void Canvas::Polygon(std::span<const TPoint> points) {
  if (points.empty()) return;
  if (Brush.Style != TBrushStyle::bsClear && points.size() >= 3) {
    int32_t ymin = points[0].Y, ymax = points[0].Y;
    for (const TPoint& p : points) {
      ymin = std::min(ymin, p.Y);
      ymax = std::max(ymax, p.Y);
    }
    const TRect c = ClipRect();
    std::vector<double> xs;
    const size_t n = points.size();
    for (int32_t y = std::max(ymin, c.Top); y < std::min(ymax, c.Bottom); ++y) {
      // Crossings of the outline with the line through the row's pixel
      // centres; vertices have whole coordinates, so none lies on it.
      const double yc = y + 0.5;
      xs.clear();
      for (size_t i = 0; i < n; ++i) {
        const TPoint& a = points[i];
        const TPoint& b = points[(i + 1) % n];
        if (a.Y == b.Y) continue;
        const double lo = std::min(a.Y, b.Y), hi = std::max(a.Y, b.Y);
        if (yc < lo || yc > hi) continue;
        xs.push_back(a.X + (yc - a.Y) * (static_cast<double>(b.X) - a.X) / (static_cast<double>(b.Y) - a.Y));
      }
      std::sort(xs.begin(), xs.end());
      for (size_t i = 0; i + 1 < xs.size(); i += 2) {
        // Pixels whose centre lies in [xs[i], xs[i+1]).
        const double a = std::ceil(xs[i] - 0.5), b = std::ceil(xs[i + 1] - 0.5);
        const double lo = std::max(a, static_cast<double>(c.Left)), hi = std::min(b, static_cast<double>(c.Right));
        if (lo < hi) brush_span(y, static_cast<int32_t>(lo), static_cast<int32_t>(hi));
      }
    }
  }
  if (Pen.Style == TPenStyle::psClear) return;
  if (points.size() == 1) {
    pen_dot(points[0].X, points[0].Y);
    return;
  }
  for (size_t i = 0; i < points.size(); ++i) line(points[i], points[(i + 1) % points.size()]);
}

void Canvas::Polyline(std::span<const TPoint> points) {
  if (points.empty()) return;
  PenPos = points[0];
  for (size_t i = 1; i < points.size(); ++i) LineTo(points[i].X, points[i].Y);
}

void Canvas::LineTo(int32_t x, int32_t y) {
  line(PenPos, {x, y});
  PenPos = {x, y};
}

void Canvas::line(TPoint a, TPoint b) {
  if (Pen.Style == TPenStyle::psClear) return;
  // One step per pixel along the longer axis; the other coordinate is the
  // one nearest the ideal line, a tie going to the one nearer the start
  // (the pixels of Bresenham's walk). Only the steps that can reach the
  // clip are taken, so a line's cost is bounded by the clip, not its length.
  const int64_t dx = static_cast<int64_t>(b.X) - a.X, dy = static_cast<int64_t>(b.Y) - a.Y;
  const int64_t adx = std::llabs(dx), ady = std::llabs(dy);
  const int64_t steps = std::max(adx, ady);
  if (steps == 0) return;
  const int64_t sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
  const int64_t reach = std::min<int64_t>(std::max(Pen.Width, 1), kFar);
  const TRect c = ClipRect();
  if (c.IsEmpty()) return;
  const int64_t lo_x = c.Left - reach, hi_x = static_cast<int64_t>(c.Right) + reach;
  const int64_t lo_y = c.Top - reach, hi_y = static_cast<int64_t>(c.Bottom) + reach;
  const bool x_major = adx >= ady;
  // Steps whose coordinate along the longer axis lies in [lo, hi).
  int64_t first = 0, last = steps;  // [first, last)
  {
    const int64_t start = x_major ? a.X : a.Y, s = x_major ? sx : sy;
    const int64_t lo = x_major ? lo_x : lo_y, hi = x_major ? hi_x : hi_y;
    int64_t i0, i1;  // start + s * i in [lo, hi)
    if (s > 0) {
      i0 = lo - start;
      i1 = hi - start;
    } else {
      i0 = start - hi + 1;
      i1 = start - lo + 1;
    }
    first = std::max(first, i0);
    last = std::min(last, i1);
  }
  const int64_t minor_span = x_major ? ady : adx;
  if (first >= last) return;
  const auto at = [&](int64_t i, int64_t& x, int64_t& y) {
    const int64_t m = static_cast<int64_t>((static_cast<__int128>(2) * i * minor_span + steps - 1) / (2 * steps));
    x = x_major ? a.X + sx * i : a.X + sx * m;
    y = x_major ? a.Y + sy * m : a.Y + sy * i;
  };
  const int64_t w = reach;
  if (w > 1) {
    // A wide pen stamps a w x w square at each step. Walking the steps
    // would cost w rows a step, and a long line of a wide pen would take
    // minutes; instead each row is filled once with the union of the
    // squares that cross it. The steps' rows and columns both move
    // monotonically and by at most one pixel a step, so the squares
    // crossing a row are a run of consecutive steps and their union is one
    // span, from the first of them to the last.
    const int64_t half = w / 2;
    int64_t x_first, y_first, x_last, y_last;
    at(first, x_first, y_first);
    at(last - 1, x_last, y_last);
    const int64_t row0 = std::max<int64_t>(c.Top, std::min(y_first, y_last) - half);
    const int64_t row1 = std::min<int64_t>(c.Bottom, std::max(y_first, y_last) - half + w);
    // The first step in [first, last) for which `past` holds; `past` turns
    // from false to true once along the steps.
    const auto search = [&](auto past) {
      int64_t lo = first, hi = last;
      while (lo < hi) {
        const int64_t mid = lo + (hi - lo) / 2;
        int64_t x, y;
        at(mid, x, y);
        if (past(y))
          hi = mid;
        else
          lo = mid + 1;
      }
      return lo;
    };
    for (int64_t row = row0; row < row1; ++row) {
      // Squares at step rows y with y - half <= row < y - half + w.
      const int64_t y_lo = row + half - w + 1, y_hi = row + half;
      int64_t i0, i1;  // the run of steps [i0, i1)
      if (sy > 0) {
        i0 = search([&](int64_t y) { return y >= y_lo; });
        i1 = search([&](int64_t y) { return y > y_hi; });
      } else {
        i0 = search([&](int64_t y) { return y <= y_hi; });
        i1 = search([&](int64_t y) { return y < y_lo; });
      }
      if (i0 >= i1) continue;
      int64_t x0, x1, y;
      at(i0, x0, y);
      at(i1 - 1, x1, y);
      const int64_t left = std::min(x0, x1) - half, right = std::max(x0, x1) - half + w;
      solid_span(static_cast<int32_t>(row), near(std::max<int64_t>(left, c.Left)),
                 near(std::min<int64_t>(right, c.Right)), Pen.Color);
    }
    return;
  }
  for (int64_t i = first; i < last; ++i) {
    int64_t x, y;
    at(i, x, y);
    if (x < lo_x || x >= hi_x || y < lo_y || y >= hi_y) continue;
    pen_dot(static_cast<int32_t>(x), static_cast<int32_t>(y));
  }
}

void Canvas::FloodFill(int32_t x, int32_t y, TColor color, TFillStyle style) {
  const TRect c = ClipRect();
  if (!c.Contains(x, y) || exclusion_.Contains(x, y)) return;
  const Bitmap& bm = *bitmap_;
  const uint32_t target = stored_bgrx(color, bm.format());
  auto allowed = [&](int32_t px, int32_t py) {
    if (exclusion_.Contains(px, py)) return false;
    const bool same = bm.pixel_bgrx(px, py) == target;
    return style == TFillStyle::fsSurface ? same : !same;
  };
  if (!allowed(x, y)) return;
  const int32_t cw = c.Width();
  std::vector<uint8_t> seen(static_cast<size_t>(cw) * static_cast<size_t>(c.Height()), 0);
  auto at = [&](int32_t px, int32_t py) -> uint8_t& {
    return seen[static_cast<size_t>(py - c.Top) * static_cast<size_t>(cw) + static_cast<size_t>(px - c.Left)];
  };
  struct Span {
    int32_t y, x0, x1;
  };
  std::vector<Span> spans;
  std::vector<TPoint> stack{{x, y}};
  while (!stack.empty()) {
    const TPoint p = stack.back();
    stack.pop_back();
    if (at(p.X, p.Y) || !allowed(p.X, p.Y)) continue;
    int32_t l = p.X, r = p.X;
    while (l - 1 >= c.Left && !at(l - 1, p.Y) && allowed(l - 1, p.Y)) --l;
    while (r + 1 < c.Right && !at(r + 1, p.Y) && allowed(r + 1, p.Y)) ++r;
    for (int32_t i = l; i <= r; ++i) at(i, p.Y) = 1;
    spans.push_back({p.Y, l, r + 1});
    for (const int32_t ny : {p.Y - 1, p.Y + 1}) {
      if (ny < c.Top || ny >= c.Bottom) continue;
      bool in_run = false;
      for (int32_t i = l; i <= r; ++i) {
        const bool ok = !at(i, ny) && allowed(i, ny);
        if (ok && !in_run) stack.push_back({i, ny});
        in_run = ok;
      }
    }
  }
  // Painted only once the whole area is known, so that a brush of the
  // area's own colour (or a hatch) cannot change what counts as inside.
  for (const Span& s : spans) brush_span(s.y, s.x0, s.x1);
}

// --- pictures -----------------------------------------------------------------------

void Canvas::Draw(int32_t x, int32_t y, const Bitmap& source) {
  CopyRect(Bounds(x, y, source.width(), source.height()), source, source.bounds());
}

void Canvas::StretchDraw(const TRect& rect, const Bitmap& source) { CopyRect(rect, source, source.bounds()); }

void Canvas::CopyRect(const TRect& dest, const Bitmap& source, const TRect& source_rect) {
  if (source.empty()) return;
  if (&source == bitmap_) {
    const int64_t dw = static_cast<int64_t>(dest.Right) - dest.Left, dh = static_cast<int64_t>(dest.Bottom) - dest.Top;
    if (dw > 0 && dh > 0 && dw == source_rect.Width() && dh == source_rect.Height()) {
      copy_within(dest, source_rect);
      return;
    }
    // A stretched copy within one bitmap reads from a snapshot so that
    // overlapping parts are not read after they were written.
    const Bitmap snapshot = source;
    copy_stretched(dest, snapshot, source_rect);
    return;
  }
  copy_stretched(dest, source, source_rect);
}

void Canvas::copy_within(const TRect& dest, const TRect& srect) {
  // Same size, same bitmap (scrolling): rows are taken in the order that
  // reads each source row before it is overwritten, and each row part is
  // moved with memmove, which allows the overlap.
  Bitmap& bm = *bitmap_;
  const int64_t ox = static_cast<int64_t>(srect.Left) - dest.Left, oy = static_cast<int64_t>(srect.Top) - dest.Top;
  // Target pixels whose source pixel lies inside the bitmap and that are visible.
  const TRect clip = ClipRect();
  const int64_t x0 = std::max({static_cast<int64_t>(dest.Left), static_cast<int64_t>(clip.Left), -ox});
  const int64_t x1 = std::min({static_cast<int64_t>(dest.Right), static_cast<int64_t>(clip.Right), bm.width() - ox});
  const int64_t y0 = std::max({static_cast<int64_t>(dest.Top), static_cast<int64_t>(clip.Top), -oy});
  const int64_t y1 = std::min({static_cast<int64_t>(dest.Bottom), static_cast<int64_t>(clip.Bottom), bm.height() - oy});
  if (x0 >= x1 || y0 >= y1) return;
  const int bpp = bits_per_pixel(bm.format()) / 8;
  std::vector<uint32_t> line;
  auto one_row = [&](int32_t y) {
    int32_t parts[4];
    const int n = visible_parts(y, static_cast<int32_t>(x0), static_cast<int32_t>(x1), parts);
    const int32_t sy = static_cast<int32_t>(y + oy);
    for (int i = 0; i < n; ++i) {
      const int32_t a = parts[2 * i], count = parts[2 * i + 1] - parts[2 * i];
      const int32_t sa = static_cast<int32_t>(a + ox);
      if (bpp > 0) {
        std::memmove(bm.row(y) + static_cast<size_t>(a) * bpp, bm.row(sy) + static_cast<size_t>(sa) * bpp,
                     static_cast<size_t>(count) * bpp);
      } else {
        line.resize(static_cast<size_t>(count));
        bm.read_row_bgrx(sy, sa, count, line.data());
        bm.write_row_bgrx(y, a, count, line.data());
      }
    }
  };
  if (oy >= 0) {
    for (int64_t y = y0; y < y1; ++y) one_row(static_cast<int32_t>(y));
  } else {
    for (int64_t y = y1 - 1; y >= y0; --y) one_row(static_cast<int32_t>(y));
  }
}

void Canvas::copy_stretched(const TRect& dest, const Bitmap& src, const TRect& srect) {
  const int64_t dw = static_cast<int64_t>(dest.Right) - dest.Left, dh = static_cast<int64_t>(dest.Bottom) - dest.Top;
  const int64_t sw = static_cast<int64_t>(srect.Right) - srect.Left,
                sh = static_cast<int64_t>(srect.Bottom) - srect.Top;
  if (dw == 0 || dh == 0 || sw == 0 || sh == 0) return;
  const bool mirror_x = (dw < 0) != (sw < 0), mirror_y = (dh < 0) != (sh < 0);
  const int64_t adw = std::llabs(dw), adh = std::llabs(dh), asw = std::llabs(sw), ash = std::llabs(sh);
  const int64_t dl = std::min<int64_t>(dest.Left, dest.Right), dt = std::min<int64_t>(dest.Top, dest.Bottom);
  const int64_t sl = std::min<int64_t>(srect.Left, srect.Right), st = std::min<int64_t>(srect.Top, srect.Bottom);
  // The source pixel under the centre of target pixel i (0-based in the
  // target), as a column or row of the source bitmap.
  auto map = [](int64_t i, int64_t n_dst, int64_t n_src, bool mirror, int64_t origin) {
    int64_t k = static_cast<int64_t>((static_cast<__int128>(2 * i + 1) * n_src) / (2 * n_dst));
    if (mirror) k = n_src - 1 - k;
    return origin + k;
  };
  const TRect clip = ClipRect();
  // Target columns and rows that are visible and whose source pixel exists;
  // the mapping is monotone, so both are one unbroken range.
  int64_t x0 = std::max<int64_t>(dl, clip.Left), x1 = std::min<int64_t>(dl + adw, clip.Right);
  int64_t y0 = std::max<int64_t>(dt, clip.Top), y1 = std::min<int64_t>(dt + adh, clip.Bottom);
  if (x0 >= x1 || y0 >= y1) return;
  std::vector<int32_t> cols(static_cast<size_t>(x1 - x0));
  for (int64_t x = x0; x < x1; ++x)
    cols[static_cast<size_t>(x - x0)] = static_cast<int32_t>(map(x - dl, adw, asw, mirror_x, sl));
  auto col_ok = [&](int64_t x) {
    const int32_t s = cols[static_cast<size_t>(x - x0)];
    return s >= 0 && s < src.width();
  };
  int64_t cx0 = x0, cx1 = x1;
  while (cx0 < cx1 && !col_ok(cx0)) ++cx0;
  while (cx1 > cx0 && !col_ok(cx1 - 1)) --cx1;
  if (cx0 >= cx1) return;
  const int32_t* col = cols.data() + (cx0 - x0);
  x0 = cx0;
  x1 = cx1;

  Bitmap& dst = *bitmap_;
  const PixelFormat df = dst.format(), sf = src.format();
  const bool same = df == sf && df != PixelFormat::pf1bit;
  const bool straight = !mirror_x && adw == asw;  // columns map one to one
  const int bpp = bits_per_pixel(df) / 8;         // 0 for 1-bit
  const int32_t smin = std::min(col[0], col[x1 - x0 - 1]), smax = std::max(col[0], col[x1 - x0 - 1]);
  std::vector<uint32_t> line, out;
  if (!same) {
    line.resize(static_cast<size_t>(smax - smin + 1));
    out.resize(static_cast<size_t>(x1 - x0));
  }
  int64_t prev_src_row = -1, prev_y = -1;
  int32_t prev_parts[4] = {};
  int prev_n = 0;
  for (int64_t y = y0; y < y1; ++y) {
    const int64_t sy = map(y - dt, adh, ash, mirror_y, st);
    if (sy < 0 || sy >= src.height()) continue;
    int32_t parts[4];
    const int n = visible_parts(static_cast<int32_t>(y), static_cast<int32_t>(x0), static_cast<int32_t>(x1), parts);
    if (n == 0) continue;
    const int32_t yy = static_cast<int32_t>(y);
    // A repeated source row: copy the target row just written.
    if (bpp > 0 && sy == prev_src_row && prev_y == y - 1 && n == prev_n &&
        std::equal(parts, parts + 2 * n, prev_parts)) {
      for (int i = 0; i < n; ++i) {
        const size_t off = static_cast<size_t>(parts[2 * i]) * static_cast<size_t>(bpp);
        std::memcpy(dst.row(yy) + off, dst.row(yy - 1) + off,
                    static_cast<size_t>(parts[2 * i + 1] - parts[2 * i]) * bpp);
      }
      prev_y = y;
      continue;
    }
    const int32_t syy = static_cast<int32_t>(sy);
    if (same) {
      const uint8_t* s = src.row(syy);
      uint8_t* d = dst.row(yy);
      for (int i = 0; i < n; ++i) {
        const int32_t a = parts[2 * i], b = parts[2 * i + 1];
        const int32_t* c = col + (a - x0);
        const int count = b - a;
        if (straight) {
          std::memcpy(d + static_cast<size_t>(a) * bpp, s + static_cast<size_t>(c[0]) * bpp,
                      static_cast<size_t>(count) * bpp);
        } else if (df == PixelFormat::pf32bit) {
          const uint32_t* s32 = reinterpret_cast<const uint32_t*>(s);
          uint32_t* d32 = reinterpret_cast<uint32_t*>(d) + a;
          for (int k = 0; k < count; ++k) d32[k] = s32[c[k]];
        } else if (df == PixelFormat::pf24bit) {
          uint8_t* d24 = d + 3 * static_cast<size_t>(a);
          for (int k = 0; k < count; ++k) {
            const uint8_t* p = s + 3 * static_cast<size_t>(c[k]);
            d24[3 * k] = p[0];
            d24[3 * k + 1] = p[1];
            d24[3 * k + 2] = p[2];
          }
        } else {
          uint8_t* d8 = d + a;
          for (int k = 0; k < count; ++k) d8[k] = s[c[k]];
        }
      }
    } else {
      // Different formats: through 32-bit pixels, one source row at a time.
      if (sy != prev_src_row) src.read_row_bgrx(syy, smin, smax - smin + 1, line.data());
      for (int i = 0; i < n; ++i) {
        const int32_t a = parts[2 * i], b = parts[2 * i + 1];
        const int32_t* c = col + (a - x0);
        const int count = b - a;
        for (int k = 0; k < count; ++k) out[static_cast<size_t>(k)] = line[static_cast<size_t>(c[k] - smin)];
        dst.write_row_bgrx(yy, a, count, out.data());
      }
    }
    prev_src_row = sy;
    prev_y = y;
    prev_n = n;
    std::copy(parts, parts + 4, prev_parts);
  }
}

}  // namespace diascope::platform
