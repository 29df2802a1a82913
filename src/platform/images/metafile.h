#pragma once
// Windows metafiles, kept as their drawing records and played into a
// rectangle when drawn, at that rectangle's size. Both the 16-bit form
// (with or without the placeable header) and the enhanced form are read.
//
// Played records: window origin and extent; pens (solid or null, with
// width), solid, hatched and null brushes, the stock objects, object
// selection and deletion; rectangles, ellipses, polygons, poly-polygons,
// polylines, move-to and line-to; device-independent bitmaps copied
// (stretched) into a rectangle. Text, regions, arcs, clipping and raster
// operations other than a plain copy are skipped: a metafile of only those
// draws nothing.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "common/color.h"
#include "common/result.h"
#include "platform/graphics/canvas.h"

namespace diascope::platform {

inline constexpr const char* kMetafileNotValid = "Metafile is not valid";
inline constexpr const char* kMetafileTooComplex = "Metafile has too many points to draw";

class Metafile {
 public:
  enum class Op : uint8_t { Pen, Brush, Rectangle, Ellipse, Polygon, Polyline, MoveTo, LineTo, Window, Image };
  struct Record {
    Op op;
    TPen pen;                        // Pen
    TBrush brush;                    // Brush
    std::vector<TPoint> points;      // shapes: corners or vertices; Window: origin, extent
    std::vector<int> polygon_sizes;  // Polygon: vertices of each part
    // Image: the picture and the part of it that is copied; points hold the
    // destination's corners.
    std::shared_ptr<const Bitmap> image;
    TRect source;
  };

  // Size in screen pixels (96 dots an inch), from the placeable header or
  // the enhanced header's frame; a plain 16-bit metafile, from its window
  // extent.
  int width() const { return width_; }
  int height() const { return height_; }
  bool enhanced() const { return enhanced_; }
  const std::vector<Record>& records() const { return records_; }
  // The logical rectangle the picture occupies.
  TRect bounds() const { return bounds_; }

  // Draws the records, mapped from the logical bounds onto `dest`.
  void Play(Canvas& canvas, const TRect& dest) const;

  // An Error (kMetafileNotValid) on a file it cannot read.
  static Result<Metafile> Read(std::span<const uint8_t> bytes);

 private:
  static Metafile ReadWmf(std::span<const uint8_t> bytes);
  static Metafile ReadEmf(std::span<const uint8_t> bytes);
  static Metafile Checked(Metafile m);

  int width_ = 0, height_ = 0;
  bool enhanced_ = false;
  TRect bounds_;
  std::vector<Record> records_;
};

}  // namespace diascope::platform
