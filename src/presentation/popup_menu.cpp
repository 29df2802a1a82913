/*
 * Translates between positions in the popup menu and the choices the presentation works with.
 * Popup turns the picked position into a choice, and Choose searches the same table the other way
 * to end an open menu from code. The table and the Items list built in the constructor must keep
 * the same order and length, separator included.
 */
#include "presentation/popup_menu.h"

#include <array>

namespace diascope {
namespace {

// The items in menu order; the separator has no choice.
constexpr std::array<std::optional<PopupChoice>, 6> kItemChoices{
    PopupChoice::Back, PopupChoice::Forward, PopupChoice::GoToSlide, std::nullopt, PopupChoice::Pause,
    PopupChoice::Stop};

}  // namespace

const char* PopupChoiceCaption(PopupChoice choice) {
  switch (choice) {
    case PopupChoice::Back: return kBackCaption;
    case PopupChoice::Forward: return kForwardCaption;
    case PopupChoice::GoToSlide: return kGoToSlideCaption;
    case PopupChoice::Pause: return kPauseCaption;
    case PopupChoice::Stop: return kStopCaption;
  }
  return "";
}

WindowPopupMenu::WindowPopupMenu() {
  PopupMenu1.Items = {{kBackCaption, true}, {kForwardCaption}, {kGoToSlideCaption},
                      {kSeparatorCaption},  {kPauseCaption},   {kStopCaption}};
}

std::optional<PopupChoice> WindowPopupMenu::Popup(ui::Loop& loop, TPoint screen_point) {
  const std::optional<int> index = PopupMenu1.Popup(loop, screen_point);
  if (!index) return std::nullopt;
  return kItemChoices[static_cast<size_t>(*index)];
}

bool WindowPopupMenu::Choose(std::optional<PopupChoice> choice) {
  ui::PopupMenuWindow* open = Open();
  if (!open) return false;
  std::optional<int> index;
  // Without a choice the loop never runs and index stays empty. Pause gives 4, not 3, because the
  // separator takes a position.
  for (size_t i = 0; choice && i < kItemChoices.size(); ++i) {
    if (kItemChoices[i] == choice) index = static_cast<int>(i);
  }
  open->Choose(index);
  return true;
}

}  // namespace diascope
