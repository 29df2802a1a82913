#include "render/slide_list_item.h"

#include <string>

#include "document/slide_show.h"
#include "document/slide_sound.h"
#include "platform/graphics/system_colors.h"
#include "platform/text/draw_text.h"
#include "platform/text/font_face.h"
#include "platform/text/symbol_glyph.h"
#include "render/compose_slide.h"

namespace diascope {

using platform::Canvas;

namespace {

constexpr int32_t kNoThumbnailSide = 60;

// The cell's bevels: one line from the bottom-left corner up, along the
// top, then in the dark colour down the right and back along the bottom,
// one pixel outside the rectangle (Left, Top, Right, Bottom inclusive).
void Bevel(Canvas& c, const TRect& r, TColor light, TColor dark) {
  c.Pen.Width = 1;
  c.Pen.Color = light;
  c.MoveTo(r.Left - 1, r.Bottom + 1);
  c.LineTo(r.Left - 1, r.Top - 1);
  c.LineTo(r.Right + 1, r.Top - 1);
  c.Pen.Color = dark;
  c.LineTo(r.Right + 1, r.Bottom + 1);
  c.LineTo(r.Left - 1, r.Bottom + 1);
}

// Text drawn at (x, y) on the brush's colour, clipped to `clip`.
int TextRect(Canvas& c, const platform::FontFace& font, const TRect& clip, int32_t x, int32_t y, std::string_view text) {
  platform::TextOptions options;
  options.single_line = true;
  const int w = static_cast<int>(font.text_width(text));
  // The box is filled first, as text drawn on an opaque brush fills its
  // clip rectangle.
  c.FillRect(clip);
  const TRect saved = c.ClipRect();
  c.SetClipRect(IntersectRect(saved, clip));
  platform::draw_text(c, font, text, {x, y, x + w, y + font.line_height(false)}, options);
  c.SetClipRect(saved);
  return w;
}

// Text at (x, y), unclipped, its cell on the brush's colour.
int TextOut(Canvas& c, const platform::FontFace& font, int32_t x, int32_t y, std::string_view text) {
  platform::TextOptions options;
  options.single_line = true;
  options.clip = false;
  options.background = c.Brush.Color;
  const int w = static_cast<int>(font.text_width(text));
  platform::draw_text(c, font, text, {x, y, x + w, y + font.line_height(false)}, options);
  return w;
}

}  // namespace

SlideListLayout SlideListGeometry(int32_t th, int32_t client_width) {
  SlideListLayout l;
  l.ItemHeight = 2 * th + 82;
  l.Height = l.ItemHeight + 8;
  l.Left = 10;
  l.Width = client_width - 12;
  l.Columns = l.Width / 76;
  return l;
}

std::string ShortenLabel(std::string label, int64_t max_width, const std::function<int64_t(std::string_view)>& width) {
  if (width(label) <= max_width) return label;
  label += kLabelEllipsis;
  const size_t tail = std::string_view(kLabelEllipsis).size();
  // An empty label (no room at all) is just the "...".
  while (label.size() > tail) {
    label.erase(label.size() - tail - 1, 1);
    if (width(label) <= max_width) break;
  }
  return label;
}

void DrawSlideListItem(Canvas& Canvas, const TSlide& Slide, int32_t Index, const TRect& Rect, bool Selected,
                       const TStyleSheet& StyleSheet) {
  // 1. The thumbnail, if the slide has one.
  platform::Bitmap thumbnail;
  const bool has_thumbnail = Slide.ThumbnailIndex >= 0;
  int32_t w = kNoThumbnailSide, h = kNoThumbnailSide;
  if (has_thumbnail) {
    TSlideShow::GetThumbnail(Slide, thumbnail);
    w = thumbnail.width();
    h = thumbnail.height();
  }
  // 2. The boxes, each (left, top, right, bottom) with right and bottom on
  // their last pixel.
  const int32_t x0 = Rect.Left + (Rect.Right - Rect.Left - w) / 2, y0 = Rect.Top + (70 - h) / 2;
  const TRect Tb{x0, y0, x0 + w - 1, y0 + h - 1};
  const TRect Nb{Rect.Left + 6, Rect.Top + 66, Rect.Right - 6, Rect.Bottom - 6};
  const TRect Cf{Rect.Left + 2, Rect.Top + 2, Rect.Right - 4, Rect.Bottom - 4};

  // 3.-6. The frame and the thumbnail's box.
  const TColor brush = Canvas.Brush.Color, pen = Canvas.Pen.Color;
  const int32_t pen_width = Canvas.Pen.Width;
  Canvas.FillRect(Cf);
  Canvas.Font.Name = kSlideListFontName;
  Canvas.Font.SetSize(kSlideListFontSize);
  const TColor light = Selected ? platform::clBtnHighlight : platform::cl3DLight;
  Bevel(Canvas, Cf, light, platform::clBtnShadow);
  Bevel(Canvas, Tb, clBlack, light);
  Canvas.Brush.Color = brush;
  Canvas.Pen.Color = pen;
  Canvas.Pen.Width = pen_width;

  // 7. The picture and the label.
  std::string label = Slide.FileNamePart();
  if (!label.empty()) {
    if (has_thumbnail) Canvas.Draw(Tb.Left, Tb.Top, thumbnail);
  } else {
    TSlide effective;
    ApplyStyleSheet(effective, Slide, StyleSheet);
    platform::Bitmap ground(w, h);
    platform::Canvas gc(ground);
    // A texture that cannot be read leaves the colour and the pattern.
    (void)DrawBackground(*effective.Background, gc, w, h);
    Canvas.Draw(Tb.Left, Tb.Top, ground);
    label = kBlankSlideLabel;
  }

  // 8.-9. The label, cut to the name box and centred in it.
  const platform::FontFace font(Canvas.Font);
  const auto width = [&](std::string_view s) { return font.text_width(s); };
  label = ShortenLabel(std::move(label), Nb.Width(), width);
  TextRect(Canvas, font, Nb, Nb.Left + static_cast<int32_t>((Nb.Width() - width(label)) / 2), Nb.Top, label);

  // 10. The number.
  const int32_t th = font.line_height(false);
  const TRect Mb{Rect.Left + 6, Rect.Top + 68 + th, Rect.Right - 6, Rect.Bottom - 4};
  const std::string number = std::to_string(static_cast<int64_t>(Index) + 1);
  TextRect(Canvas, font, Mb, Mb.Left, Mb.Top, number);

  // 11. The sound marks.
  const bool fore = Slide.ForeSound->Play_Sound, back = Slide.BackSound->Play_Sound;
  if (!fore && !back) return;
  int32_t x = Mb.Left + static_cast<int32_t>(width(number + "  "));
  const platform::SymbolGlyph speaker(kLoudspeaker, platform::negated(platform::MulDiv(kSoundMarkSize, platform::kPixelsPerInch, 72)),
                                      Canvas.Font.Color);
  speaker.draw(Canvas, x, Mb.Top - 4, Canvas.Brush.Color);
  x += speaker.width();
  if (fore) x += TextOut(Canvas, font, x, Mb.Top - 2, kForeSoundMark);
  if (back) TextOut(Canvas, font, x, Mb.Top - 2, kBackSoundMark);
}

}  // namespace diascope
