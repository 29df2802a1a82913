/*
 * Turns each kind of graphic into pixels, either in a rectangle of a canvas or in a new bitmap.
 * Bitmaps and JPEGs hand their decoded pixels to the canvas to stretch, while icons are blended
 * pixel by pixel at their own size. Icons and metafiles get their bitmap form by drawing
 * themselves onto a white 32-bit bitmap.
 */
#include "render/picture.h"

#include <cstring>

namespace diascope {

using platform::Bitmap;
using platform::Canvas;
using platform::TRect;

const char* GraphicKindName(GraphicKind kind) {
  switch (kind) {
    case GraphicKind::None: return "none";
    case GraphicKind::Bitmap: return "bitmap";
    case GraphicKind::Metafile: return "metafile";
    case GraphicKind::Icon: return "icon";
    case GraphicKind::Jpeg: return "jpeg";
    case GraphicKind::Pack: return "pack";
  }
  return "none";
}

void TBitmapGraphic::StretchDraw(Canvas& canvas, const TRect& rect) const {
  // A movie that yields no frame is held as an empty bitmap, so this draws nothing.
  if (!bitmap_.empty()) canvas.StretchDraw(rect, bitmap_);
}

void TJPEGImage::StretchDraw(Canvas& canvas, const TRect& rect) const {
  if (!decoded_.empty()) canvas.StretchDraw(rect, decoded_);
}

namespace {
// Mixes each channel by alpha, rounding to nearest: 200 over 100 at alpha 128 gives (25600 + 12700
// + 127) / 255 = 150. A channel's result never exceeds 255, so none spills into its neighbour.
uint32_t Blend(uint32_t under, uint32_t over, unsigned alpha) {
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const unsigned a = (over >> shift) & 0xFF, b = (under >> shift) & 0xFF;
    out |= ((a * alpha + b * (255 - alpha) + 127) / 255) << shift;
  }
  return out;
}
// 0x00RRGGBB pixels and TColor (0x00BBGGRR) swap red and blue.
TColor ToColor(uint32_t rgb) { return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF); }
uint32_t FromColor(TColor c) { return ToColor(c); }
}  // namespace

void TIcon::StretchDraw(Canvas& canvas, const TRect& rect) const {
  const Bitmap& px = icon_.pixels;
  for (int y = 0; y < px.height(); ++y) {
    const uint32_t* row = px.row32(y);
    // Alpha rows are width bytes long, without padding.
    const uint8_t* alpha = icon_.alpha.data() + static_cast<size_t>(y) * px.width();
    for (int x = 0; x < px.width(); ++x) {
      if (alpha[x] == 0) continue;
      const int32_t cx = rect.Left + x, cy = rect.Top + y;
      const uint32_t colour = row[x] & 0xFFFFFF;
      const uint32_t out = alpha[x] == 255 ? colour : Blend(FromColor(canvas.GetPixel(cx, cy)), colour, alpha[x]);
      canvas.SetPixel(cx, cy, ToColor(out));
    }
  }
}

Bitmap TIcon::ToBitmap() const {
  Bitmap out = Bitmap::uninitialized(Width(), Height(), platform::PixelFormat::pf32bit);
  // The new bitmap's memory is uninitialized, and drawing skips transparent pixels and blends
  // partial ones with what lies beneath.
  for (int y = 0; y < out.height(); ++y) std::memset(out.row(y), 0xFF, out.stride());
  Canvas canvas(out);
  StretchDraw(canvas, {0, 0, Width(), Height()});
  return out;
}

Bitmap TMetafile::ToBitmap() const {
  Bitmap out = Bitmap::uninitialized(Width(), Height(), platform::PixelFormat::pf32bit);
  for (int y = 0; y < out.height(); ++y) std::memset(out.row(y), 0xFF, out.stride());
  Canvas canvas(out);
  metafile_.Play(canvas, {0, 0, Width(), Height()});
  return out;
}

}  // namespace diascope
