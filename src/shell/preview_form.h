#pragma once
// The preview of preview mode, TScreenSaverPreviewForm: the show's slide
// thumbnails, one a second, drawn into the host's window (an X11 window of
// the program that asked for the preview), each centred on its slide's
// background colour. No slide is composed, nothing moves, nothing sounds.
#include <cstdint>
#include <optional>
#include <string_view>

#include "common/geometry.h"
#include "platform/graphics/bitmap.h"
#include "platform/ui/loop.h"
#include "platform/ui/window.h"

namespace diascope {

class TSlideShow;

inline constexpr uint32_t kPreviewInterval = 1000;

// The host window named by the command line's second argument: a decimal
// number (also 0x and hexadecimal digits). None when it is missing, not a
// number, or 0.
std::optional<uint64_t> ParseHostWindow(std::string_view text);

// The timer step's picture of slide `index` for a host area of `size`: the
// thumbnail centred (or at 0 when it does not fit) with the white around it
// that connects to the top-left pixel flooded with the slide's background
// colour; a slide without a thumbnail is its background colour all over.
platform::Bitmap PreviewPicture(const TSlideShow& show, int32_t index, TSize size);

class TScreenSaverPreviewForm : public ui::Window {
 public:
  // Draws into the foreign window `host`; Created() is false when it does
  // not exist. `show` must have a slide.
  TScreenSaverPreviewForm(ui::Loop& loop, uint64_t host, const TSlideShow& show);

  ui::Timer Timer1;
  void Timer1Timer();
  // The slide shown next, and what is on the window now.
  int32_t Counter() const { return counter_; }
  const platform::Bitmap& Picture() const { return picture_; }

 protected:
  // The first picture at once, then one a second.
  void OnShow() override;
  void OnExpose() override;

 private:
  const TSlideShow& show_;
  int32_t counter_ = 0;
  platform::Bitmap picture_;
};

// Preview mode: the preview in `host` until the host window is destroyed
// or the preview's window is closed. A missing host window, or a show
// without slides, ends it at once.
void RunPreview(ui::Loop& loop, const TSlideShow& show, uint64_t host);

}  // namespace diascope
