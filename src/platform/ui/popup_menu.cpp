/*
 * Measures, places and paints a popup menu and turns keys and mouse into the index of one item.
 * TPopupMenu::Popup creates the window and runs it as a modal loop; Choose stores the result and
 * closes the window, which ends that loop, and Popup then returns the stored choice. Painting and
 * hit testing both use ItemRect, so an item is picked exactly where it is drawn.
 */
#include "platform/ui/popup_menu.h"

#include <algorithm>
#include <cctype>

#include "platform/graphics/canvas.h"
#include "platform/graphics/system_colors.h"
#include "platform/text/font_face.h"
#include "platform/ui/classic_look.h"
#include "platform/ui/keys.h"

namespace diascope::ui {
namespace {

platform::TFont MenuFont(bool bold) {
  platform::TFont f;
  f.Name = "MS Sans Serif";
  f.Height = -11;  // 8 points
  f.Color = platform::clMenuText;
  if (bold) f.Style.include(platform::TFontStyle::fsBold);
  return f;
}

int Height(const TMenuItem& item) { return item.IsLine() ? kMenuSeparatorHeight : kMenuItemHeight; }

// The key that chooses an item: its access key, else its first letter.
char ChoosingKey(const TMenuItem& item) {
  if (const char k = AccessKey(item.Caption)) return k;
  // Upper case matches the key codes, which use capital letters. The cast to unsigned char is
  // needed because toupper is undefined for negative values other than EOF.
  return item.Caption.empty() ? 0 : static_cast<char>(std::toupper(static_cast<unsigned char>(item.Caption[0])));
}

}  // namespace

// Takes the items as an argument because the constructor needs the size for its base class, before
// items_ is set. Captions are measured in bold, the font of a default item, so the width allows
// for whichever item is the default.
TSize PopupMenuWindow::MenuSize(const std::vector<TMenuItem>& items) {
  const platform::FontFace bold(MenuFont(true));
  int widest = 0;
  int height = 2 * kMenuBorder;
  for (const TMenuItem& it : items) {
    widest = std::max(widest, CaptionWidth(bold, it.Caption));
    height += Height(it);
  }
  return {std::max(kMenuMinWidth, widest + kMenuTextLeft + kMenuTextRight + 2 * kMenuBorder), height};
}

// The index must be a valid one. The top is found by adding up the heights of the items above,
// since separators and ordinary items differ in height.
TRect PopupMenuWindow::ItemRect(const std::vector<TMenuItem>& items, int i) {
  const TSize size = MenuSize(items);
  int top = kMenuBorder;
  for (int k = 0; k < i; ++k) top += Height(items[static_cast<size_t>(k)]);
  return {kMenuBorder, top, size.Width - kMenuBorder, top + Height(items[static_cast<size_t>(i)])};
}

WindowSpec PopupMenuWindow::SpecFor(const std::vector<TMenuItem>& items, TPoint p, const TRect& screen) {
  const TSize size = MenuSize(items);
  // The menu is kept on the screen.
  const int left = std::clamp(p.X, screen.Left, std::max(screen.Left, screen.Right - size.Width));
  // On a screen from 0 to 768, a menu 200 high asked for at 700 is moved up to 568. For a menu
  // taller than the screen the inner max raises the upper bound to the screen's top, so the clamp
  // stays valid and the menu starts there.
  const int top = std::clamp(p.Y, screen.Top, std::max(screen.Top, screen.Bottom - size.Height));
  return WindowSpec{WindowKind::Popup, "", Bounds(left, top, size.Width, size.Height)};
}

PopupMenuWindow::PopupMenuWindow(Loop& loop, const std::vector<TMenuItem>& items, TPoint screen_point,
                                 const TRect& screen)
    : Window(loop, SpecFor(items, screen_point, screen)), items_(items) {
  const TSize size = MenuSize(items_);
  picture_.set_size(size.Width, size.Height);
}

void PopupMenuWindow::Choose(std::optional<int> index) {
  // Stored before closing, because Popup reads it as soon as the modal loop ends. No value means
  // the menu was left without a choice.
  choice_ = index;
  ForceClose();
}

int PopupMenuWindow::ItemAt(int32_t x, int32_t y) const {
  for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
    if (ItemRect(items_, i).Contains(x, y)) return i;
  }
  return -1;
}

void PopupMenuWindow::Highlight(int i) {
  // A separator counts as no item, so moving onto one clears the highlight.
  if (i >= 0 && items_[static_cast<size_t>(i)].IsLine()) i = -1;
  if (i == highlighted_) return;
  highlighted_ = i;
  Paint();
}

void PopupMenuWindow::OnKeyDown(uint16_t& key, TShiftState /*shift*/) {
  const int n = static_cast<int>(items_.size());
  const auto step = [&](int dir) {
    if (n == 0) return;
    // With nothing highlighted the start lies just outside the list, so Down lands on item 0 and
    // Up on item n - 1.
    int i = highlighted_ < 0 ? (dir > 0 ? -1 : n) : highlighted_;
    // At most n tries, so a menu made up of separators alone does not loop for ever; Highlight
    // then turns the separator reached into no highlight.
    for (int k = 0; k < n; ++k) {
      // Adding n keeps the remainder from going negative: with 5 items, Up from item 0 gives 4.
      i = (i + dir + n) % n;
      if (!items_[static_cast<size_t>(i)].IsLine()) break;
    }
    Highlight(i);
  };
  switch (key) {
    case VK_ESCAPE: Choose(std::nullopt); return;
    case VK_DOWN: step(1); return;
    case VK_UP: step(-1); return;
    case VK_RETURN:
      if (highlighted_ >= 0) Choose(highlighted_);
      return;
    default: break;
  }
  // The first match is chosen at once, without Return. When two items share a key, the later one
  // can be reached only with the arrows or the mouse.
  for (int i = 0; i < n; ++i) {
    const TMenuItem& it = items_[static_cast<size_t>(i)];
    if (!it.IsLine() && ChoosingKey(it) == key) {
      Choose(i);
      return;
    }
  }
}

void PopupMenuWindow::OnMouseMove(TShiftState /*shift*/, int32_t x, int32_t y) { Highlight(ItemAt(x, y)); }

void PopupMenuWindow::OnMouseUp(TMouseButton /*button*/, TShiftState /*shift*/, int32_t x, int32_t y) {
  const int i = ItemAt(x, y);
  // A release on a separator or the border leaves the menu open.
  if (i >= 0 && !items_[static_cast<size_t>(i)].IsLine()) Choose(i);
}

void PopupMenuWindow::Paint() {
  using namespace platform;
  Canvas canvas(picture_);
  const TRect all = picture_.bounds();
  canvas.Brush = {clMenu, TBrushStyle::bsSolid};
  canvas.FillRect(all);
  // The menu's raised edge: light outside top-left, dark outside bottom-right.
  DrawEdge(canvas, all, cl3DLight, cl3DDkShadow, clBtnHighlight, clBtnShadow);
  for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
    const TMenuItem& it = items_[static_cast<size_t>(i)];
    const TRect box = ItemRect(items_, i);
    if (it.IsLine()) {
      // An etched line across the middle.
      const int y = (box.Top + box.Bottom) / 2 - 1;
      // The frame is two pixels high and so has no inside; its upper and lower edges alone form
      // the line. For a box from 10 to 18 it covers rows 13 and 14.
      DrawFrame(canvas, {box.Left + 1, y, box.Right - 1, y + 2}, clBtnShadow, clBtnHighlight);
      continue;
    }
    const bool lit = i == highlighted_;
    if (lit) {
      canvas.Brush = {clHighlight, TBrushStyle::bsSolid};
      canvas.FillRect(box);
    }
    TFont desc = MenuFont(it.Default);
    desc.Color = lit ? clHighlightText : clMenuText;
    const FontFace font(desc);
    // Keeps a caption from running over into the neighbouring items or the border.
    canvas.SetClipRect(box);
    DrawCaption(canvas, font, it.Caption, box.Left + kMenuTextLeft, box.Top + (box.Height() - font.line_height(false)) / 2);
    canvas.ResetClip();
  }
  Update(picture_, all);
  Present();
}

std::optional<int> TPopupMenu::Popup(Loop& loop, TPoint screen_point) {
  const std::vector<TRect> displays = loop.backend().displays();
  // The menu is kept on the first display in the list, wherever the point lies, so the list must
  // not be empty.
  PopupMenuWindow menu(loop, Items, screen_point, displays.front());
  if (!menu.Created()) return std::nullopt;
  open_ = &menu;
  loop.RunModal(menu);
  // The menu lives on this function's stack, so the pointer is cleared before it goes.
  open_ = nullptr;
  return menu.Choice();
}

}  // namespace diascope::ui
