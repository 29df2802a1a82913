#pragma once
// A popup menu in the classic look: a raised window of items, separators
// ("-") as etched lines, the default item in bold. It opens with its
// top-left at a screen point (moved to stay on the display) and is modal:
// it runs until an item is chosen (a click, Enter on the highlighted item,
// an item's access key or first letter) or it is closed without a choice
// (Escape, or a click outside it). Up and Down move the highlight past the
// separators.
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/ui/loop.h"
#include "platform/ui/window.h"

namespace diascope::ui {

struct TMenuItem {
  std::string Caption;  // "-" for a separator
  bool Default = false;
  bool IsLine() const { return Caption == "-"; }
};

// The classic menu's measures.
inline constexpr int kMenuBorder = 3;
inline constexpr int kMenuItemHeight = 18;
inline constexpr int kMenuSeparatorHeight = 9;
inline constexpr int kMenuTextLeft = 17;   // room for a check mark
inline constexpr int kMenuTextRight = 20;  // room for a submenu arrow
inline constexpr int kMenuMinWidth = 100;

class PopupMenuWindow : public Window {
 public:
  PopupMenuWindow(Loop& loop, const std::vector<TMenuItem>& items, TPoint screen_point, const TRect& screen);

  // Ends the menu with item `index` (none: without a choice).
  void Choose(std::optional<int> index);
  std::optional<int> Choice() const { return choice_; }
  int Highlighted() const { return highlighted_; }
  const platform::Bitmap& Picture() const { return picture_; }

  static TSize MenuSize(const std::vector<TMenuItem>& items);
  // Item `i` in the menu's client area.
  static TRect ItemRect(const std::vector<TMenuItem>& items, int i);

 protected:
  void OnShow() override { Paint(); }
  void OnKeyDown(uint16_t& key, TShiftState shift) override;
  void OnMouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void OnMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void OnExpose() override { Paint(); }

 private:
  static WindowSpec SpecFor(const std::vector<TMenuItem>& items, TPoint screen_point, const TRect& screen);
  int ItemAt(int32_t x, int32_t y) const;
  void Highlight(int i);
  void Paint();

  std::vector<TMenuItem> items_;
  platform::Bitmap picture_;
  std::optional<int> choice_;
  int highlighted_ = -1;
};

class TPopupMenu {
 public:
  std::vector<TMenuItem> Items;

  // Opens the menu at the screen point on the primary display and runs it;
  // the index of the item chosen, or none.
  std::optional<int> Popup(Loop& loop, TPoint screen_point);
  // The menu's window while it is open (a scripted run chooses through it).
  PopupMenuWindow* OpenWindow() const { return open_; }

 private:
  PopupMenuWindow* open_ = nullptr;
};

}  // namespace diascope::ui
