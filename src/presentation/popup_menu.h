#pragma once
// The presentation's popup menu, PopupMenu1: "Back" (the default item),
// "Forward", "Go To Slide...", a separator, "Pause" and "Stop", opened by
// code only (a right click) and modal.
#include <optional>

#include "platform/ui/loop.h"
#include "platform/ui/popup_menu.h"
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

class WindowPopupMenu : public PopupMenuSeam {
 public:
  WindowPopupMenu();
  std::optional<PopupChoice> Popup(ui::Loop& loop, TPoint screen_point) override;

  // While the menu is open: its window, and ending it with a choice (none:
  // without one) as a scripted run does. False when no menu is open.
  ui::PopupMenuWindow* Open() const { return PopupMenu1.OpenWindow(); }
  bool Choose(std::optional<PopupChoice> choice);

  ui::TPopupMenu PopupMenu1;
};

}  // namespace diascope
