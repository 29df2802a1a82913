#include "presentation/popup_menu.h"

#include <algorithm>
#include <cctype>

#include "platform/graphics/canvas.h"
#include "platform/graphics/system_colors.h"
#include "platform/text/draw_text.h"
#include "platform/text/font_face.h"
#include "platform/ui/keys.h"

namespace diascope {
namespace {

// The classic menu's measures at 96 pixels an inch.
constexpr int kBorder = 3;        // the raised edge and its gap
constexpr int kItemHeight = 18;   // one item
constexpr int kSeparatorHeight = 9;
constexpr int kTextLeft = 17;     // the room for a check mark
constexpr int kTextRight = 20;    // the room for a submenu arrow
constexpr int kMinWidth = 100;

platform::TFont MenuFont(bool bold) {
  platform::TFont f;
  f.Name = "MS Sans Serif";
  f.Height = -11;  // 8 points
  f.Color = platform::clMenuText;
  if (bold) f.Style.include(platform::TFontStyle::fsBold);
  return f;
}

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

const std::vector<PopupMenuWindow::Item>& PopupMenuWindow::Items() {
  static const std::vector<Item> items{
      {kBackCaption, PopupChoice::Back, true},       {kForwardCaption, PopupChoice::Forward, false},
      {kGoToSlideCaption, PopupChoice::GoToSlide, false}, {kSeparatorCaption, std::nullopt, false},
      {kPauseCaption, PopupChoice::Pause, false},    {kStopCaption, PopupChoice::Stop, false}};
  return items;
}

TSize PopupMenuWindow::MenuSize() {
  const platform::FontFace bold(MenuFont(true));
  int64_t widest = 0;
  for (const Item& it : Items()) widest = std::max(widest, bold.text_width(it.caption));
  int height = 2 * kBorder;
  for (const Item& it : Items()) height += it.choice ? kItemHeight : kSeparatorHeight;
  const int width = std::max<int>(kMinWidth, static_cast<int>(widest) + kTextLeft + kTextRight + 2 * kBorder);
  return {width, height};
}

TRect PopupMenuWindow::ItemRect(int i) {
  const TSize size = MenuSize();
  int top = kBorder;
  for (int k = 0; k < i; ++k) top += Items()[static_cast<size_t>(k)].choice ? kItemHeight : kSeparatorHeight;
  const int h = Items()[static_cast<size_t>(i)].choice ? kItemHeight : kSeparatorHeight;
  return {kBorder, top, size.Width - kBorder, top + h};
}

ui::WindowSpec PopupMenuWindow::Spec(TPoint p, const TRect& screen) {
  const TSize size = MenuSize();
  // The menu is kept on the screen.
  const int left = std::clamp(p.X, screen.Left, std::max(screen.Left, screen.Right - size.Width));
  const int top = std::clamp(p.Y, screen.Top, std::max(screen.Top, screen.Bottom - size.Height));
  return ui::WindowSpec{ui::WindowKind::Popup, "", Bounds(left, top, size.Width, size.Height)};
}

PopupMenuWindow::PopupMenuWindow(ui::Loop& loop, TPoint screen_point, const TRect& screen)
    : ui::Window(loop, Spec(screen_point, screen)) {
  const TSize size = MenuSize();
  picture_.set_size(size.Width, size.Height);
}

void PopupMenuWindow::Choose(std::optional<PopupChoice> choice) {
  choice_ = choice;
  ForceClose();
}

void PopupMenuWindow::OnShow() { Paint(); }

int PopupMenuWindow::ItemAt(int32_t x, int32_t y) const {
  for (int i = 0; i < static_cast<int>(Items().size()); ++i) {
    if (ItemRect(i).Contains(x, y)) return i;
  }
  return -1;
}

void PopupMenuWindow::Highlight(int i) {
  if (i >= 0 && !Items()[static_cast<size_t>(i)].choice) i = -1;
  if (i == highlighted_) return;
  highlighted_ = i;
  Paint();
}

void PopupMenuWindow::OnKeyDown(uint16_t& key, ui::TShiftState /*shift*/) {
  const int n = static_cast<int>(Items().size());
  auto step = [&](int dir) {
    int i = highlighted_;
    for (int k = 0; k < n; ++k) {
      i = ((i < 0 ? (dir > 0 ? -1 : 0) : i) + dir + n) % n;
      if (Items()[static_cast<size_t>(i)].choice) break;
    }
    Highlight(i);
  };
  switch (key) {
    case ui::VK_ESCAPE: Choose(std::nullopt); return;
    case ui::VK_DOWN: step(1); return;
    case ui::VK_UP: step(-1); return;
    case ui::VK_RETURN:
      if (highlighted_ >= 0) Choose(Items()[static_cast<size_t>(highlighted_)].choice);
      return;
    default: break;
  }
  // An item's first letter chooses it.
  for (const Item& it : Items()) {
    if (it.choice && std::toupper(static_cast<unsigned char>(it.caption[0])) == key) {
      Choose(it.choice);
      return;
    }
  }
}

void PopupMenuWindow::OnMouseMove(ui::TShiftState /*shift*/, int32_t x, int32_t y) { Highlight(ItemAt(x, y)); }

void PopupMenuWindow::OnMouseUp(ui::TMouseButton /*button*/, ui::TShiftState /*shift*/, int32_t x, int32_t y) {
  const int i = ItemAt(x, y);
  if (i >= 0 && Items()[static_cast<size_t>(i)].choice) Choose(Items()[static_cast<size_t>(i)].choice);
}

void PopupMenuWindow::Paint() {
  using namespace platform;
  Canvas canvas(picture_);
  const TRect all = picture_.bounds();
  canvas.Brush = {clMenu, TBrushStyle::bsSolid};
  canvas.FillRect(all);
  // The raised edge: light outside top-left, dark outside bottom-right.
  auto line = [&](TColor c, int x0, int y0, int x1, int y1) {
    canvas.Pen.Color = c;
    canvas.MoveTo(x0, y0);
    canvas.LineTo(x1, y1);
  };
  const int r = all.Right - 1, b = all.Bottom - 1;
  line(cl3DLight, 0, b, 0, 0);
  line(cl3DLight, 0, 0, r, 0);
  line(cl3DDkShadow, r, 0, r, b);
  line(cl3DDkShadow, r, b, -1, b);
  line(clBtnHighlight, 1, b - 1, 1, 1);
  line(clBtnHighlight, 1, 1, r - 1, 1);
  line(clBtnShadow, r - 1, 1, r - 1, b - 1);
  line(clBtnShadow, r - 1, b - 1, 0, b - 1);

  TextOptions options;
  options.single_line = true;
  for (int i = 0; i < static_cast<int>(Items().size()); ++i) {
    const Item& it = Items()[static_cast<size_t>(i)];
    const TRect box = ItemRect(i);
    if (!it.choice) {
      const int y = (box.Top + box.Bottom) / 2 - 1;
      line(clBtnShadow, box.Left + 1, y, box.Right - 1, y);
      line(clBtnHighlight, box.Left + 1, y + 1, box.Right - 1, y + 1);
      continue;
    }
    const bool lit = i == highlighted_;
    if (lit) {
      canvas.Brush = {clHighlight, TBrushStyle::bsSolid};
      canvas.FillRect(box);
    }
    TFont desc = MenuFont(it.is_default);
    desc.Color = lit ? clHighlightText : clMenuText;
    const FontFace font(desc);
    const int top = box.Top + (box.Height() - font.line_height(false)) / 2;
    draw_text(canvas, font, it.caption, TRect{box.Left + kTextLeft, top, box.Right, box.Bottom}, options);
  }
  Update(picture_, all);
  Present();
}

std::optional<PopupChoice> WindowPopupMenu::Popup(ui::Loop& loop, TPoint screen_point) {
  const std::vector<TRect> displays = loop.backend().displays();
  PopupMenuWindow menu(loop, screen_point, displays.front());
  if (!menu.Created()) return std::nullopt;
  open_ = &menu;
  loop.RunModal(menu);
  open_ = nullptr;
  return menu.Choice();
}

}  // namespace diascope
