/*
 * Shows a show's thumbnails in turn inside a window that belongs to another program. RunPreview
 * creates the form and runs its loop; OnShow draws the first picture and starts the timer, and
 * each timer step builds a picture with PreviewPicture, keeps it in picture_ and moves counter_
 * on. The form holds only a reference to the show, so the show must outlive it.
 */
#include "shell/preview_form.h"

#include <algorithm>
#include <cctype>

#include "document/slide.h"
#include "document/slide_show.h"
#include "platform/graphics/canvas.h"

namespace diascope {

std::optional<uint64_t> ParseHostWindow(std::string_view text) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  // The length limit stands in for an overflow test: 16 hexadecimal digits fill exactly 64 bits,
  // and 16 decimal digits stay below 10^16.
  if (text.empty() || text.size() > 16) return std::nullopt;
  uint64_t value = 0;
  for (const char c : text) {
    const int digit = std::isdigit(static_cast<unsigned char>(c))                     ? c - '0'
                      : base == 16 && std::isxdigit(static_cast<unsigned char>(c)) ? std::tolower(c) - 'a' + 10
                                                                                     : -1;
    if (digit < 0) return std::nullopt;
    value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
  }
  if (value == 0) return std::nullopt;
  return value;
}

platform::Bitmap PreviewPicture(const TSlideShow& show, int32_t index, TSize size) {
  const TSlide& slide = *show.Slides->Slide(index);
  platform::Bitmap bitmap(size.Width, size.Height);
  platform::Canvas canvas(bitmap);
  const TColor ground = slide.Background->Color;
  if (slide.ThumbnailIndex < 0) {
    canvas.Brush = {ground, platform::TBrushStyle::bsSolid};
    canvas.FillRect(bitmap.bounds());
    return bitmap;
  }
  canvas.Brush = {clWhite, platform::TBrushStyle::bsSolid};
  canvas.FillRect(bitmap.bounds());
  platform::Bitmap thumbnail;
  TSlideShow::GetThumbnail(slide, thumbnail);
  // A 100 pixel wide thumbnail in a 152 pixel wide area starts at (152 - 100) / 2 = 26. A
  // thumbnail larger than the area would give a negative offset, so it is placed at 0.
  canvas.Draw(std::max(0, (bitmap.width() - thumbnail.width()) / 2), std::max(0, (bitmap.height() - thumbnail.height()) / 2),
              thumbnail);
  // The white margin takes the background colour; so does white of the
  // thumbnail that touches it.
  canvas.Brush = {ground, platform::TBrushStyle::bsSolid};
  canvas.FloodFill(0, 0, clWhite, platform::TFillStyle::fsSurface);
  return bitmap;
}

TScreenSaverPreviewForm::TScreenSaverPreviewForm(ui::Loop& loop, uint64_t host, const TSlideShow& show)
    : ui::Window(loop, ui::WindowSpec{ui::WindowKind::Embedded, "", {}, host}), Timer1(loop), show_(show) {
  Timer1.SetEnabled(false);
  Timer1.SetInterval(kPreviewInterval);
  Timer1.OnTimer = [this] { Timer1Timer(); };
  counter_ = 0;
}

void TScreenSaverPreviewForm::OnShow() {
  Timer1Timer();
  Timer1.SetEnabled(true);
}

void TScreenSaverPreviewForm::Timer1Timer() {
  // The host's size now: it may have been resized since the last step.
  picture_ = PreviewPicture(show_, counter_, ClientSize());
  Update(picture_, picture_.bounds());
  Present();
  // The counter already names the next slide once a picture is up. With three slides it runs 0, 1,
  // 2, 0.
  if (++counter_ >= show_.Slides->Count()) counter_ = 0;
}

// Repaints the kept picture without advancing the counter, so being uncovered does not skip a
// slide.
void TScreenSaverPreviewForm::OnExpose() {
  Update(picture_, picture_.bounds());
  Present();
}

void RunPreview(ui::Loop& loop, const TSlideShow& show, uint64_t host) {
  // The timer step needs a slide; without one there is nothing to show.
  if (show.Slides->Count() == 0) return;
  TScreenSaverPreviewForm form(loop, host, show);
  if (!form.Created()) return;
  loop.RunModal(form);
}

}  // namespace diascope
