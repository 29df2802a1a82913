#pragma once
// The picture holder: at most one graphic, of one of the kinds a slide
// picture can be. Every kind reports its size, draws itself stretched into
// a rectangle and copies itself into a plain bitmap; the composition needs
// nothing more.
#include <memory>
#include <string>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/images/icon_reader.h"
#include "platform/images/metafile.h"
#include "platform/images/pack_format.h"

namespace diascope {

enum class GraphicKind : uint8_t { None, Bitmap, Metafile, Icon, Jpeg, Pack };

// Lower-case name of a kind for reports: "none", "bitmap", ...
const char* GraphicKindName(GraphicKind kind);

class TGraphic {
 public:
  virtual ~TGraphic() = default;
  virtual GraphicKind Kind() const = 0;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  // Draws into `rect` of the canvas, keeping to the canvas's clip.
  virtual void StretchDraw(platform::Canvas& canvas, const platform::TRect& rect) const = 0;
  // The picture as a plain 32-bit bitmap.
  virtual platform::Bitmap ToBitmap() const = 0;
  virtual std::unique_ptr<TGraphic> Clone() const = 0;
};

// A plain bitmap: Windows bitmaps and movie frames.
class TBitmapGraphic : public TGraphic {
 public:
  explicit TBitmapGraphic(platform::Bitmap bitmap) : bitmap_(std::move(bitmap)) {}
  GraphicKind Kind() const override { return GraphicKind::Bitmap; }
  int Width() const override { return bitmap_.width(); }
  int Height() const override { return bitmap_.height(); }
  void StretchDraw(platform::Canvas& canvas, const platform::TRect& rect) const override;
  platform::Bitmap ToBitmap() const override { return bitmap_; }
  std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TBitmapGraphic>(*this); }
  const platform::Bitmap& bitmap() const { return bitmap_; }

 private:
  platform::Bitmap bitmap_;
};

// A picture read by content (Targa, TIFF, ...): always a bitmap.
class TPackGraphic : public TBitmapGraphic {
 public:
  TPackGraphic(platform::Bitmap bitmap, platform::PackFormat format)
      : TBitmapGraphic(std::move(bitmap)), format_(format) {}
  GraphicKind Kind() const override { return GraphicKind::Pack; }
  std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TPackGraphic>(*this); }
  platform::PackFormat Format() const { return format_; }

 private:
  platform::PackFormat format_;
};

// A JPEG picture, decoded at load time. It reports its own size as the file
// states it; the decoded bitmap may be smaller by a DCT scale when the
// loader was told the size it will be drawn at, and that bitmap is what is
// drawn and copied.
class TJPEGImage : public TGraphic {
 public:
  TJPEGImage(int width, int height, platform::Bitmap decoded, int scale_denom)
      : width_(width), height_(height), decoded_(std::move(decoded)), scale_denom_(scale_denom) {}
  GraphicKind Kind() const override { return GraphicKind::Jpeg; }
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  void StretchDraw(platform::Canvas& canvas, const platform::TRect& rect) const override;
  platform::Bitmap ToBitmap() const override { return decoded_; }
  std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TJPEGImage>(*this); }
  const platform::Bitmap& decoded() const { return decoded_; }
  int ScaleDenominator() const { return scale_denom_; }

 private:
  int width_, height_;
  platform::Bitmap decoded_;
  int scale_denom_;
};

// An icon: drawn at its own size at the rectangle's top-left corner, never
// stretched, its transparent pixels leaving the canvas as it is.
class TIcon : public TGraphic {
 public:
  explicit TIcon(platform::IconImage icon) : icon_(std::move(icon)) {}
  GraphicKind Kind() const override { return GraphicKind::Icon; }
  int Width() const override { return icon_.width(); }
  int Height() const override { return icon_.height(); }
  void StretchDraw(platform::Canvas& canvas, const platform::TRect& rect) const override;
  // On a white ground.
  platform::Bitmap ToBitmap() const override;
  std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TIcon>(*this); }

 private:
  platform::IconImage icon_;
};

// A metafile: its records are played into the rectangle when drawn, at the
// rectangle's size.
class TMetafile : public TGraphic {
 public:
  explicit TMetafile(platform::Metafile metafile) : metafile_(std::move(metafile)) {}
  GraphicKind Kind() const override { return GraphicKind::Metafile; }
  int Width() const override { return metafile_.width(); }
  int Height() const override { return metafile_.height(); }
  void StretchDraw(platform::Canvas& canvas, const platform::TRect& rect) const override {
    metafile_.Play(canvas, rect);
  }
  // Played at its own size on a white ground.
  platform::Bitmap ToBitmap() const override;
  std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TMetafile>(*this); }

 private:
  platform::Metafile metafile_;
};

// Our stand-in for the framework's picture object. The caller owns it; the
// loader fills it.
class TPicture {
 public:
  TPicture() = default;
  TPicture(const TPicture& other) : graphic_(other.graphic_ ? other.graphic_->Clone() : nullptr) {}
  TPicture& operator=(const TPicture& other) {
    if (this != &other) graphic_ = other.graphic_ ? other.graphic_->Clone() : nullptr;
    return *this;
  }
  TPicture(TPicture&&) = default;
  TPicture& operator=(TPicture&&) = default;

  const TGraphic* Graphic() const { return graphic_.get(); }
  void SetGraphic(std::unique_ptr<TGraphic> graphic) { graphic_ = std::move(graphic); }
  void Clear() { graphic_.reset(); }
  bool Empty() const { return !graphic_; }
  GraphicKind Kind() const { return graphic_ ? graphic_->Kind() : GraphicKind::None; }

  // 0 when empty.
  int Width() const { return graphic_ ? graphic_->Width() : 0; }
  int Height() const { return graphic_ ? graphic_->Height() : 0; }
  // Nothing is drawn when empty.
  void StretchDraw(platform::Canvas& canvas, const platform::TRect& rect) const {
    if (graphic_) graphic_->StretchDraw(canvas, rect);
  }
  // An empty bitmap when empty.
  platform::Bitmap ToBitmap() const { return graphic_ ? graphic_->ToBitmap() : platform::Bitmap(); }

 private:
  std::unique_ptr<TGraphic> graphic_;
};

}  // namespace diascope
