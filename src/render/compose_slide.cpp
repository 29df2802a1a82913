#include "render/compose_slide.h"

#include <algorithm>
#include <climits>
#include <new>

#include "common/numeric.h"
#include "platform/graphics/bmp_reader.h"
#include "platform/images/image_error.h"
#include "platform/system/files.h"
#include "platform/system/path_resolver.h"
#include "render/caption_draw.h"
#include "render/picture_loader.h"
#include "render/rotation.h"

namespace diascope {
namespace {

using platform::Bitmap;
using platform::Canvas;
using platform::TRect;

struct Scale {
  long double x = 1.0L, y = 1.0L;
};

// Target size over design size per axis; a design dimension of 0 makes both 1.
Scale scale_of(TSize design, int width, int height) {
  if (design.Width == 0 || design.Height == 0) return {};
  return {static_cast<long double>(width) / design.Width, static_cast<long double>(height) / design.Height};
}

// A texture file that is no readable Windows bitmap.
const Error kTextureNotValid{platform::kImageNotReadable, platform::kBitmapImageIsNotValid};

int32_t clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

TRect picture_rect(const TSlide& slide, Scale s, int target_width, int target_height) {
  const int64_t w = Trunc(slide.PictureWidth * s.x);
  const int64_t h = Trunc(slide.PictureHeight * s.y);
  int64_t t = Trunc(slide.PictureTop * s.y);
  int64_t l = Trunc(slide.PictureLeft * s.x);
  if (slide.Center) {
    // A picture larger than the target gets a negative offset and is cut
    // evenly on both sides.
    t = Trunc((static_cast<long double>(target_height) - h) / 2);
    l = Trunc((static_cast<long double>(target_width) - w) / 2);
  }
  return {clamp32(l), clamp32(t), clamp32(l + w), clamp32(t + h)};
}

// How much of the picture's rectangle lands on the target, at least one
// pixel each way: the size the picture is decoded for. A show may ask for a
// rectangle of 32767 pixels a side, of which a screen shows a corner; a
// picture is never decoded larger than what shows of it (and a rectangle
// entirely off the target still asks for the smallest decoding, not for
// the picture's own size). A mirrored rectangle shows as much as its
// upright form.
TSize visible_size(const TRect& dest, int target_width, int target_height) {
  auto span = [](int64_t a, int64_t b, int64_t extent) {
    const int64_t from = std::max<int64_t>(std::min(a, b), 0), to = std::min<int64_t>(std::max(a, b), extent);
    return static_cast<int32_t>(std::max<int64_t>(to - from, 1));
  };
  return {span(dest.Left, dest.Right, target_width), span(dest.Top, dest.Bottom, target_height)};
}

}  // namespace

void ApplyStyleSheet(TSlide& target, const TSlide& source, const TStyleSheet& sheet) {
  target.CopyFrom(source, false);
  const SStyleSheetOptions o = source.Style_Sheet_Options;
  if (o.contains(TStyleSheetOptions::ssTransition)) target.Transition->CopyFrom(*sheet.Transition);
  if (o.contains(TStyleSheetOptions::ssBackground)) {
    TBackground& b = *target.Background;
    const TBackground& from = *sheet.Background;
    b.Color = from.Color;
    b.Brush_Style = from.Brush_Style;
    b.Use_Texture = from.Use_Texture;
    b.Texture = from.Texture;
    b.Texture_Tiled = from.Texture_Tiled;
    b.Slide = &target;
  }
  TCaption& c = *target.Caption;
  const TCaption& sc = *sheet.Caption;
  if (o.contains(TStyleSheetOptions::ssCaptionFont)) {
    c.Font = sc.Font;
    c.FontFlag = sc.FontFlag;
  }
  if (o.contains(TStyleSheetOptions::ssCaptionJustification)) {
    c.Justification = sc.Justification;
    c.HorzPlacement = sc.HorzPlacement;
    c.VertPlacement = sc.VertPlacement;
  }
  if (o.contains(TStyleSheetOptions::ssCaptionBorder)) {
    c.BorderWidth = sc.BorderWidth;
    c.BorderColor = sc.BorderColor;
  }
  if (o.contains(TStyleSheetOptions::ssCaptionBackground)) {
    c.BackColor = sc.BackColor;
    c.Transparent = sc.Transparent;
  }
  if (o.contains(TStyleSheetOptions::ssDuration)) {
    target.Duration = sheet.Duration;
    target.Additional_Time = sheet.Additional_Time;
  }
}

Status DrawBackground(const TBackground& background, Canvas& canvas, int width, int height) {
  // The solid fill below covers every pixel.
  Bitmap work = Bitmap::uninitialized(width, height);
  Canvas wc(work);
  wc.Brush = {background.Color, platform::TBrushStyle::bsSolid};
  wc.FillRect({0, 0, width, height});
  // The pattern is always black: the brush colour is black whatever the
  // background colour, and hatches keep the colour between their lines.
  wc.Pen = {background.Color, 1, platform::TPenStyle::psSolid};
  wc.Brush = {clBlack, background.Brush_Style};
  wc.Rectangle(0, 0, width, height);

  const bool overlay = background.Slide && background.Slide->Overlay;
  // Show paths name files without regard to case.
  const std::string texture_path =
      background.Use_Texture && !overlay ? platform::ResolveShowPath(background.Texture) : std::string();
  if (!texture_path.empty() && platform::opens_as_file(platform::file_kind(texture_path))) {
    // Textures are Windows bitmap files and nothing else.
    const Result<std::vector<uint8_t>> read = platform::ReadFileBytes(texture_path);
    if (!read) return read.error();
    const std::vector<uint8_t>& bytes = *read;
    const std::optional<platform::BmpHeader> header = platform::read_bmp_header(bytes);
    if (!header) return kTextureNotValid;
    const int tw = header->width, th = header->height;
    // Only the part of the texture that can land in the area is decoded: a
    // file of a few bytes may claim a huge picture. Tiles start at the top
    // left, so no tile shows more than the texture's top-left area-sized
    // part; a centred texture shows its middle.
    const int ox = (width - tw) / 2, oy = (height - th) / 2;
    const platform::BmpRegion visible = background.Texture_Tiled
                                            ? platform::BmpRegion{0, 0, width, height}
                                            : platform::BmpRegion{std::max(0, -ox), std::max(0, -oy), width, height};
    const std::optional<Bitmap> texture = platform::decode_bmp_region(bytes, visible);
    if (!texture) return kTextureNotValid;
    if (background.Texture_Tiled) {
      if (!texture->empty() && width > 0 && height > 0) {
        // Lay the texture across one strip of the area's width, then repeat
        // the strip down: a tiny texture then costs a few thousand copies
        // rather than one per tile. The pixels are those of tiling from the
        // top left tile by tile.
        Bitmap strip(width, texture->height(), texture->format());
        Canvas sc(strip);
        for (int x = 0; x < width; x += tw) sc.Draw(x, 0, *texture);
        for (int y = 0; y < height; y += th) wc.Draw(0, y, strip);
      }
    } else {
      wc.Draw(std::max(ox, 0), std::max(oy, 0), *texture);
    }
  }
  canvas.Draw(0, 0, work);
  return {};
}

std::unique_ptr<Bitmap> RotatedCopy(const TSlide& slide, const TPicture& picture) {
  if (slide.Rotation == TRotation::r0) return nullptr;
  try {
    // Icons and metafiles come out drawn at their own size; every kind
    // has a bitmap form.
    auto bitmap = std::make_unique<Bitmap>(picture.ToBitmap());
    if (bitmap->empty()) return nullptr;
    bitmap->convert(platform::PixelFormat::pf24bit);
    switch (slide.Rotation) {
      case TRotation::r90: RotateBitmap90(*bitmap); break;
      case TRotation::r180: RotateBitmap180(*bitmap); break;
      case TRotation::r270: RotateBitmap270(*bitmap); break;
      default: return nullptr;
    }
    return bitmap;
  } catch (const std::exception&) {
    return nullptr;
  }
}

TRect PictureRect(const TSlide& slide, TSize design, int target_width, int target_height) {
  Scale s = scale_of(design, target_width, target_height);
  if (IsMovieSlide(slide)) s = {};
  return picture_rect(slide, s, target_width, target_height);
}

Status ComposeSlide(const TSlide& slide, TSize design, Bitmap& target) {
  const int width = target.width(), height = target.height();
  Scale s = scale_of(design, width, height);
  TPicture holder;
  const bool movie = IsMovieSlide(slide);
  // A movie frame is always drawn at its design size in pixels.
  if (movie) s = {};
  const TRect dest = picture_rect(slide, s, width, height);

  PictureLoadStatus status = kPictureNotLoaded;
  if (!slide.FileName.empty()) {
    // The loader is told how large the picture shows (turned for a quarter
    // rotation), so that a JPEG decodes no larger than needed.
    TSize drawn = visible_size(dest, width, height);
    if (!movie && (slide.Rotation == TRotation::r90 || slide.Rotation == TRotation::r270))
      drawn = {drawn.Height, drawn.Width};
    status = LoadPicture(platform::ResolveShowPath(slide.FileName), holder, drawn).Status;
  }

  Canvas canvas(target);
  // Our bitmaps carry no transparent colour, so there is nothing to mark
  // opaque before the background goes down.
  if (!slide.Overlay) {
    if (Status drawn = DrawBackground(*slide.Background, canvas, width, height); !drawn) return drawn;
  }

  if (status == kPictureLoaded) {
    if (movie) {
      const Bitmap frame = holder.ToBitmap();
      canvas.StretchDraw(dest, frame);
    } else if (std::unique_ptr<Bitmap> rotated = RotatedCopy(slide, holder)) {
      canvas.StretchDraw(dest, *rotated);
    } else {
      holder.StretchDraw(canvas, dest);
    }
  }

  if (slide.Show_Caption) {
    TSlide copy;
    copy.CopyFrom(slide, false);
    copy.Caption->Font.Height = clamp32(Trunc(slide.Caption->Font.Height * s.x));
    DrawCaption(*copy.Caption, canvas, width, height, design, &slide, slide.SlideNumber, CaptionLines::Wrapped);
  }
  if (slide.Show && slide.Show->StyleSheet) {
    for (const auto& header : slide.Show->StyleSheet->HeaderCaptions)
      if (header)
        DrawCaption(*header, canvas, width, height, design, &slide, slide.SlideNumber, CaptionLines::SingleLine);
  }
  return {};
}

}  // namespace diascope
