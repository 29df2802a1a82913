#pragma once
// Drawing on a bitmap, our stand-in for the framework's canvas. All drawing
// keeps to the canvas's clip rectangle (the whole bitmap unless set) and
// leaves out its exclusion rectangle, if one is set.
//
// Pixel rules, the same for every format:
// - A rectangle (Left, Top, Right, Bottom) covers columns Left..Right-1 and
//   rows Top..Bottom-1.
// - Colours are TColor (0x00BBGGRR, system colours resolved); on 8-bit
//   bitmaps they become the nearest gray level, on 1-bit bitmaps 1 (white)
//   or 0 (black), whichever is nearer.
// - Hatch brushes are the classic 8 x 8 patterns, aligned to the bitmap's
//   top-left corner, drawn in the brush colour with a transparent
//   background: only the pattern's set pixels are painted.
// - A line from A to B paints one pixel per step along its longer axis,
//   the other coordinate the one nearest the ideal line (a tie goes to the
//   one nearer A), and never B itself. A pen wider than 1 paints a square
//   of its width centred on each of those pixels.
#include <cstdint>
#include <span>

#include "common/color.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/font.h"
#include "platform/graphics/rect.h"

namespace diascope::platform {

enum class TPenStyle : uint8_t { psSolid = 0, psClear = 5 };

enum class TFillStyle : uint8_t { fsSurface = 0, fsBorder = 1 };

struct TPen {
  TColor Color = clBlack;
  int32_t Width = 1;
  TPenStyle Style = TPenStyle::psSolid;
};

struct TBrush {
  TColor Color = clWhite;
  TBrushStyle Style = TBrushStyle::bsSolid;
};

// The 8 x 8 pattern of a hatch style: row y (0 at the top), bit 7 - x set
// where the pattern paints column x. All zero for bsSolid and bsClear.
const uint8_t* hatch_pattern(TBrushStyle style);

class Canvas {
 public:
  // The canvas draws on `bitmap`, which must outlive it. A bitmap resized
  // after the canvas was made is drawn on at its new size.
  explicit Canvas(Bitmap& bitmap) : bitmap_(&bitmap) {}

  Bitmap& bitmap() { return *bitmap_; }
  const Bitmap& bitmap() const { return *bitmap_; }

  TPen Pen;
  TBrush Brush;
  // The font text is drawn with (text drawing itself is platform/text's).
  TFont Font;
  // The current position, moved by MoveTo and LineTo.
  TPoint PenPos;

  // --- clipping -----------------------------------------------------------
  // Drawing keeps inside this rectangle (and inside the bitmap).
  void SetClipRect(const TRect& rect);
  // Back to the whole bitmap; the exclusion rectangle is dropped too.
  void ResetClip();
  // The clip rectangle as drawing uses it: the set one (the whole bitmap
  // when none is set) cut to the bitmap.
  TRect ClipRect() const;
  // Nothing is drawn inside this rectangle until it is cleared. Only one
  // exclusion rectangle is kept; a new one replaces the previous one.
  void ExcludeClipRect(const TRect& rect);
  void ClearExclusion() { exclusion_ = {}; }
  TRect Exclusion() const { return exclusion_; }

  // --- pixels ---------------------------------------------------------------
  // Outside the bitmap the getter gives black; the setter keeps to the clip.
  TColor GetPixel(int32_t x, int32_t y) const;
  void SetPixel(int32_t x, int32_t y, TColor color);

  // --- areas ----------------------------------------------------------------
  // Fills the rectangle with the brush (nothing with bsClear).
  void FillRect(const TRect& rect);
  // A one-pixel frame just inside the rectangle, in the brush colour.
  void FrameRect(const TRect& rect);
  // Inverts every pixel of the rectangle (each channel v becomes 255 - v;
  // mask bits flip).
  void InvertRect(const TRect& rect);
  // The dotted focus frame: the pixels of the rectangle's outermost ring
  // whose x + y is even are inverted, so drawing it twice removes it.
  void DrawFocusRect(const TRect& rect);
  // Frame with the pen, inside with the brush. The frame of a solid pen of
  // width 1 is the outermost ring of pixels of the rectangle; wider pens
  // are centred on that ring. With a clear pen no frame is drawn and the
  // filled area is one pixel narrower and lower (Left..Right-2,
  // Top..Bottom-2), as the framework does it.
  void Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom);
  void Rectangle(const TRect& rect) { Rectangle(rect.Left, rect.Top, rect.Right, rect.Bottom); }
  // The ellipse inscribed in the box: pixels whose centres lie inside the
  // ellipse through the box's edges. The ring of its outermost pixels (as
  // wide as the pen) takes the pen, the inside the brush. With a clear pen
  // the box is one pixel narrower and lower, as for Rectangle.
  void Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom);
  void Ellipse(const TRect& rect) { Ellipse(rect.Left, rect.Top, rect.Right, rect.Bottom); }
  // A closed polygon: the inside (alternate rule: a pixel is inside when a
  // ray from its centre crosses the outline an odd number of times) with
  // the brush, then the outline, every vertex included, with the pen.
  void Polygon(std::span<const TPoint> points);
  // Lines from point to point, with the pen; the last point is not drawn.
  void Polyline(std::span<const TPoint> points);
  void MoveTo(int32_t x, int32_t y) { PenPos = {x, y}; }
  // A line from PenPos to (x, y), (x, y) itself not drawn; PenPos moves there.
  void LineTo(int32_t x, int32_t y);
  // fsSurface: fills with the brush the area of pixels that have `color`
  // and connect to (x, y) through their sides. fsBorder: fills the area
  // around (x, y) bounded by pixels of `color`. Nothing happens when the
  // start pixel does not qualify or lies outside the clip.
  void FloodFill(int32_t x, int32_t y, TColor color, TFillStyle style);

  // --- pictures -------------------------------------------------------------
  // The bitmap at (x, y), unscaled, converted to this canvas's format.
  void Draw(int32_t x, int32_t y, const Bitmap& source);
  // The bitmap stretched into the rectangle by nearest pixel: every target
  // pixel takes the source pixel under its centre, so whole rows and
  // columns are dropped or repeated. A rectangle of the source's own size
  // copies it pixel for pixel. A rectangle with Right < Left (or Bottom <
  // Top) mirrors the picture in that direction.
  void StretchDraw(const TRect& rect, const Bitmap& source);
  // The part `source_rect` of `source` into `dest` (stretched as
  // StretchDraw does when the sizes differ). Target pixels whose source
  // pixel lies outside `source` are left as they are.
  void CopyRect(const TRect& dest, const Bitmap& source, const TRect& source_rect);
  void CopyRect(const TRect& dest, const Canvas& source, const TRect& source_rect) {
    CopyRect(dest, source.bitmap(), source_rect);
  }

 private:
  // Paints [x0, x1) of row y with the brush or a solid value, cut to the
  // clip and the exclusion.
  void brush_span(int32_t y, int32_t x0, int32_t x1);
  void solid_span(int32_t y, int32_t x0, int32_t x1, TColor color);
  // Inverts [x0, x1) of row y where (x + y) % 2 == parity, or everywhere
  // when parity is -1; cut to the clip and the exclusion.
  void invert_span(int32_t y, int32_t x0, int32_t x1, int parity);
  void pen_dot(int32_t x, int32_t y);
  void line(TPoint a, TPoint b);
  // The parts of [x0, x1) on row y that drawing may touch: up to two.
  int visible_parts(int32_t y, int32_t x0, int32_t x1, int32_t out[4]) const;
  void copy_stretched(const TRect& dest, const Bitmap& source, const TRect& source_rect);
  void copy_within(const TRect& dest, const TRect& source_rect);

  Bitmap* bitmap_;
  TRect clip_{0, 0, INT32_MAX, INT32_MAX};
  bool has_clip_ = false;
  TRect exclusion_;
};

}  // namespace diascope::platform
