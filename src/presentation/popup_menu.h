#pragma once
// The presentation's popup menu: "Back" (the default item), "Forward",
// "Go To Slide...", a separator, "Pause" and "Stop", in a small window of
// its own in the classic menu look. It is modal: it runs until an item is
// chosen (click, Enter on the highlighted item, or an item's first letter)
// or it is closed without a choice (Escape, or a click outside it).
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/ui/loop.h"
#include "platform/ui/window.h"
#include "presentation/presentation_seams.h"

namespace diascope {

inline constexpr const char* kBackCaption = "Back";
inline constexpr const char* kForwardCaption = "Forward";
inline constexpr const char* kGoToSlideCaption = "Go To Slide...";
inline constexpr const char* kSeparatorCaption = "-";
inline constexpr const char* kPauseCaption = "Pause";
inline constexpr const char* kStopCaption = "Stop";

// The menu's caption of a choice.
const char* PopupChoiceCaption(PopupChoice choice);

class PopupMenuWindow : public ui::Window {
 public:
  struct Item {
    std::string caption;
    std::optional<PopupChoice> choice;  // none: the separator
    bool is_default = false;
  };

  // The menu with its top-left at `screen_point`, kept on `screen`.
  PopupMenuWindow(ui::Loop& loop, TPoint screen_point, const TRect& screen);

  // Ends the menu with `choice` (none: without a choice).
  void Choose(std::optional<PopupChoice> choice);
  std::optional<PopupChoice> Choice() const { return choice_; }
  const platform::Bitmap& Picture() const { return picture_; }
  int Highlighted() const { return highlighted_; }

  // The items, their layout and the menu's size for a screen point.
  static const std::vector<Item>& Items();
  static TSize MenuSize();
  // The rectangle of item `i` in the menu's client area.
  static TRect ItemRect(int i);

 protected:
  void OnShow() override;
  void OnKeyDown(uint16_t& key, ui::TShiftState shift) override;
  void OnMouseMove(ui::TShiftState shift, int32_t x, int32_t y) override;
  void OnMouseUp(ui::TMouseButton button, ui::TShiftState shift, int32_t x, int32_t y) override;
  void OnExpose() override { Paint(); }

 private:
  static ui::WindowSpec Spec(TPoint screen_point, const TRect& screen);
  int ItemAt(int32_t x, int32_t y) const;
  void Highlight(int i);
  void Paint();

  platform::Bitmap picture_;
  std::optional<PopupChoice> choice_;
  int highlighted_ = -1;
};

// The menu as the presentation opens it. While it is open, Open() is the
// menu's window (a scripted run chooses through it).
class WindowPopupMenu : public PopupMenuSeam {
 public:
  std::optional<PopupChoice> Popup(ui::Loop& loop, TPoint screen_point) override;
  PopupMenuWindow* Open() const { return open_; }

 private:
  PopupMenuWindow* open_ = nullptr;
};

}  // namespace diascope
