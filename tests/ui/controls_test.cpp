// The dialog controls on the headless back end: their pixels in the
// classic look, and the keyboard and mouse rules of dialogs and menus.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/system_colors.h"
#include "platform/ui/button.h"
#include "platform/ui/check_box.h"
#include "platform/ui/dialog.h"
#include "platform/ui/headless_backend.h"
#include "platform/ui/list_box.h"
#include "platform/ui/loop.h"
#include "platform/ui/popup_menu.h"

namespace diascope::ui {
namespace {

using platform::ColorToRGB;

constexpr TShiftState kNoShift{};

TShiftState Alt() {
  TShiftState s;
  s.include(TShiftStateMember::ssAlt);
  return s;
}
TShiftState Shift() {
  TShiftState s;
  s.include(TShiftStateMember::ssShift);
  return s;
}

struct Headless {
  Headless() {
    auto b = std::make_unique<HeadlessBackend>();
    backend = b.get();
    loop = std::make_unique<Loop>(std::move(b));
  }
  // Events for the focus window (the innermost modal one), 10 ms apart.
  void Script(const std::vector<Event>& events) {
    double t = 10;
    for (const Event& e : events) backend->ScheduleEvent(t += 10, e);
  }
  HeadlessBackend* backend;
  std::unique_ptr<Loop> loop;
};

Event KeyDown(uint16_t key, TShiftState shift = kNoShift) { return KeyEvent{0, key, shift, true}; }
Event KeyUp(uint16_t key) { return KeyEvent{0, key, {}, false}; }
Event Press(int x, int y) { return MouseButtonEvent{0, TMouseButton::mbLeft, x, y, {}, true}; }
Event Release(int x, int y) { return MouseButtonEvent{0, TMouseButton::mbLeft, x, y, {}, false}; }
Event MoveTo(int x, int y) { return MouseMoveEvent{0, x, y, {}}; }

// A dialog with a check box, OK (default, "&Go") and Cancel.
class Form : public Dialog {
 public:
  explicit Form(Loop& loop)
      : Dialog(loop, "Form", {200, 100}, std::nullopt),
        box(*this, Bounds(10, 10, 120, 17), "&Box"),
        ok(*this, Bounds(10, 60, 75, 25), "&Go", TBitBtnKind::bkOK),
        cancel(*this, Bounds(100, 60, 75, 25), "Cancel", TBitBtnKind::bkCancel) {
    Font.Name = "Arial";
    Font.Height = -11;
    ok.ModalResult = TModalResult::mrOk;
    cancel.ModalResult = TModalResult::mrCancel;
    SetDefaultButton(&ok);
    SetCancelButton(&cancel);
  }
  TCheckBox box;
  TBitBtn ok, cancel;
};

TEST(DialogControls, TheCheckBoxSquareInTheClassicLook) {
  Headless h;
  Form f(*h.loop);
  f.Show();
  // The square's top-left: (10, 10 + (17 - 13) / 2).
  const int x = 10, y = 12;
  struct Pixel {
    int dx, dy;
    TColor want;
    const char* what;
  };
  const Pixel unchecked[] = {
      {0, 0, platform::clBtnShadow, "outer ring, top-left"},
      {6, 0, platform::clBtnShadow, "outer ring, top"},
      {12, 0, platform::clBtnHighlight, "outer ring, top-right corner"},
      {0, 12, platform::clBtnHighlight, "outer ring, bottom-left corner"},
      {1, 1, platform::cl3DDkShadow, "inner ring, top-left"},
      {11, 6, platform::cl3DLight, "inner ring, right"},
      {2, 2, platform::clWindow, "inside"},
      {9, 3, platform::clWindow, "where the mark goes"},
  };
  for (const Pixel& p : unchecked) EXPECT_EQ(f.Picture().pixel(x + p.dx, y + p.dy), ColorToRGB(p.want)) << p.what;
  // Checked: the classic mark, its top-right pixel at (9, 3).
  f.box.Checked = true;
  f.Repaint();
  EXPECT_EQ(f.Picture().pixel(x + 9, y + 3), clBlack);
  EXPECT_EQ(f.Picture().pixel(x + 3, y + 5), clBlack);
  EXPECT_EQ(f.Picture().pixel(x + 3, y + 3), ColorToRGB(platform::clWindow));
}

TEST(DialogControls, TheCheckBoxTogglesByClickAndSpaceAndGraysWhileHeld) {
  Headless h;
  Form f(*h.loop);
  TColor held_inside = 0;
  h.backend->ScheduleAction(25, [&] { held_inside = f.Picture().pixel(12, 14); });
  h.Script({Press(15, 18), Release(15, 18),      // on
            Press(15, 18), MoveTo(150, 50), Release(150, 50),  // let go elsewhere: stays
            KeyDown(VK_SPACE), KeyUp(VK_SPACE)});  // off (the box has the focus)
  int clicks = 0;
  f.box.OnClick = [&] { ++clicks; };
  std::vector<bool> states;
  h.backend->ScheduleAction(35, [&] { states.push_back(f.box.Checked); });
  h.backend->ScheduleAction(65, [&] { states.push_back(f.box.Checked); });
  h.backend->ScheduleAction(85, [&] { states.push_back(f.box.Checked); });
  EXPECT_EQ(f.ShowModal(), TModalResult::mrCancel);
  EXPECT_EQ(held_inside, ColorToRGB(platform::clBtnFace));
  EXPECT_EQ(states, (std::vector<bool>{true, true, false}));
  EXPECT_EQ(clicks, 2);
}

TEST(DialogControls, ButtonFramesDefaultPressedAndFocused) {
  Headless h;
  Form f(*h.loop);
  f.Show();  // the focus is on the check box: OK is the default
  const platform::Bitmap& p = f.Picture();
  // OK at (10, 60): a black frame, then the raised edge.
  EXPECT_EQ(p.pixel(10, 60), clBlack);
  EXPECT_EQ(p.pixel(84, 84), clBlack);
  EXPECT_EQ(p.pixel(11, 61), ColorToRGB(platform::clBtnHighlight));
  EXPECT_EQ(p.pixel(83, 83), ColorToRGB(platform::cl3DDkShadow));
  EXPECT_EQ(p.pixel(82, 82), ColorToRGB(platform::clBtnShadow));
  // Cancel at (100, 60): the raised edge alone.
  EXPECT_EQ(p.pixel(100, 60), ColorToRGB(platform::clBtnHighlight));
  EXPECT_EQ(p.pixel(174, 84), ColorToRGB(platform::cl3DDkShadow));
  EXPECT_EQ(p.pixel(101, 61), ColorToRGB(platform::cl3DLight));
  // The glyph and the caption are centred together; the access key "G" is
  // underlined, one pixel below the baseline.
  const platform::FontFace font(f.Font);
  const TPoint caption = f.ok.CaptionAt(font);
  const TPoint glyph = f.ok.GlyphAt(font);
  EXPECT_EQ(caption.X - glyph.X, kGlyphSize + kGlyphSpacing);
  EXPECT_NEAR(glyph.X + (caption.X + CaptionWidth(font, "&Go") - glyph.X) / 2.0, 75 / 2.0, 1.0);
  const int underline_y = 60 + caption.Y + font.metrics().ascent + 1;
  EXPECT_EQ(p.pixel(10 + caption.X + 1, underline_y), clBlack);

  // Held down, OK goes flat (a shadow ring inside the black frame) and its
  // contents move by a pixel; the focus is then on OK.
  TColor pressed_ring = 0, pressed_glyph_left = 0;
  h.backend->ScheduleAction(25, [&] {
    pressed_ring = f.Picture().pixel(11, 61);
    pressed_glyph_left = f.Picture().pixel(10 + glyph.X + 3 + 1, 60 + glyph.Y + 8 + 1);
  });
  h.Script({Press(40, 70), MoveTo(150, 90), MoveTo(40, 70)});
  f.ShowModal();
  EXPECT_EQ(pressed_ring, ColorToRGB(platform::clBtnShadow));
  EXPECT_NE(pressed_glyph_left, ColorToRGB(platform::clBtnFace));
  EXPECT_EQ(f.ActiveControl(), &f.ok);
}

TEST(DialogControls, KeysOfTheDialog) {
  struct Case {
    const char* what;
    std::vector<Event> script;
    TModalResult want;
    bool checked;
  };
  const Case cases[] = {
      {"Enter presses the default button", {KeyDown(VK_RETURN)}, TModalResult::mrOk, false},
      {"Escape presses the cancel button", {KeyDown(VK_ESCAPE)}, TModalResult::mrCancel, false},
      {"Alt+G presses Go", {KeyDown('G', Alt())}, TModalResult::mrOk, false},
      {"G alone too: the focused check box takes no letters", {KeyDown('G')}, TModalResult::mrOk, false},
      {"Alt+B toggles the box", {KeyDown('B', Alt()), KeyDown(VK_ESCAPE)}, TModalResult::mrCancel, true},
      {"Tab, Tab: Enter presses the focused Cancel",
       {KeyDown(VK_TAB), KeyDown(VK_TAB), KeyDown(VK_RETURN)},
       TModalResult::mrCancel,
       false},
      {"Shift+Tab goes back round to Cancel", {KeyDown(VK_TAB, Shift()), KeyDown(VK_RETURN)}, TModalResult::mrCancel,
       false},
      {"Space on the focused button", {KeyDown(VK_TAB), KeyDown(VK_SPACE), KeyUp(VK_SPACE)}, TModalResult::mrOk, false},
      {"the window manager's close is Cancel", {CloseRequestEvent{0}}, TModalResult::mrCancel, false},
  };
  for (const Case& c : cases) {
    Headless h;
    Form f(*h.loop);
    h.Script(c.script);
    EXPECT_EQ(f.ShowModal(), c.want) << c.what;
    EXPECT_EQ(f.box.Checked, c.checked) << c.what;
    EXPECT_TRUE(f.Closed()) << c.what;
  }
}

// A dialog holding one list box of 582 x 118 (its cells 110 high, seven
// columns), as the Go To Slide dialog has it.
class ListForm : public Dialog {
 public:
  explicit ListForm(Loop& loop, int count) : Dialog(loop, "List", {600, 140}, std::nullopt), list(*this, Bounds(10, 16, 582, 118)) {
    list.ItemHeight = 110;
    list.SetColumns(7);
    list.Color = platform::clBtnFace;
    list.SetCount(count);
    list.OnDrawItem = [this](TListBox& l, int index, const TRect& rect, TOwnerDrawState state) {
      drawn.push_back({index, rect, state, l.Canvas().Brush.Color, l.Canvas().Font.Color});
      l.Canvas().FillRect(rect);
    };
  }
  struct Drawn {
    int index;
    TRect rect;
    TOwnerDrawState state;
    TColor brush, font;
  };
  TListBox list;
  std::vector<Drawn> drawn;
};

TEST(ListBox, ColumnsSideBySideAndTheScrollBar) {
  struct Case {
    int count;
    bool bar;
    int client_height, columns, visible;
  };
  // The inside is 578 x 114: six whole columns of 83 fit. With more
  // columns than that, the bar takes 16 pixels of the height.
  const Case cases[] = {{0, false, 114, 0, 6}, {6, false, 114, 6, 6}, {7, true, 98, 7, 6}, {12, true, 98, 12, 6}};
  for (const Case& c : cases) {
    Headless h;
    ListForm f(*h.loop, c.count);
    EXPECT_EQ(f.list.ColumnWidth(), 83);
    EXPECT_EQ(f.list.ScrollBarShown(), c.bar) << c.count;
    EXPECT_EQ(f.list.ClientRect().Height(), c.client_height) << c.count;
    EXPECT_EQ(f.list.RowsPerColumn(), 1);
    EXPECT_EQ(f.list.ColumnCount(), c.columns) << c.count;
    EXPECT_EQ(f.list.VisibleColumns(), c.visible);
  }
  Headless h;
  ListForm f(*h.loop, 12);
  EXPECT_EQ(f.list.ItemRect(2), (TRect{166, 0, 249, 110}));
  f.list.SetTopColumn(4);
  EXPECT_EQ(f.list.ItemRect(5), (TRect{83, 0, 166, 110}));
  f.list.SetTopColumn(20);
  EXPECT_EQ(f.list.TopColumn(), 6);  // the last six columns in view
  // The bar: arrows at both ends, the thumb at the right end of its track.
  EXPECT_EQ(f.list.LeftArrowRect(), (TRect{2, 100, 18, 116}));
  EXPECT_EQ(f.list.RightArrowRect(), (TRect{564, 100, 580, 116}));
  EXPECT_EQ(f.list.ThumbRect().Right, 564);
  EXPECT_EQ(f.list.ThumbRect().Width(), (578 - 32) * 6 / 12);
}

TEST(ListBox, ItemsAreDrawnOnAPreparedCanvasAndTheFocusedOneFramed) {
  Headless h;
  ListForm f(*h.loop, 3);
  f.list.SetItemIndex(1);
  f.Show();  // the list takes the focus
  ASSERT_EQ(f.drawn.size(), 3u);
  for (const auto& d : f.drawn) {
    const bool selected = d.index == 1;
    EXPECT_EQ(d.state.contains(TOwnerDrawStateMember::odSelected), selected);
    EXPECT_EQ(d.state.contains(TOwnerDrawStateMember::odFocused), selected);
    EXPECT_EQ(d.brush, selected ? platform::clHighlight : platform::clBtnFace) << d.index;
    EXPECT_EQ(d.font, selected ? platform::clHighlightText : f.Font.Color) << d.index;
  }
  // Item 1 is at client (83, 0); the client at (12, 18) in the dialog. Its
  // focus frame inverts the highlight on every other pixel of its ring.
  const platform::Bitmap& p = f.Picture();
  const TColor highlight = ColorToRGB(platform::clHighlight);
  const TColor inverted = 0xFFFFFF ^ highlight;
  EXPECT_EQ(p.pixel(12 + 84, 18), inverted);
  EXPECT_EQ(p.pixel(12 + 85, 18), highlight);
  EXPECT_EQ(p.pixel(12 + 83, 18 + 109), inverted);
  EXPECT_EQ(p.pixel(12 + 83 + 10, 18 + 50), highlight);
  // The sunken edge around the box.
  EXPECT_EQ(p.pixel(10, 16), ColorToRGB(platform::clBtnShadow));
  EXPECT_EQ(p.pixel(11, 17), ColorToRGB(platform::cl3DDkShadow));
}

TEST(ListBox, SelectionByKeysAndMouse) {
  struct Case {
    const char* what;
    int start;
    std::vector<Event> script;
    int index, top;
  };
  const Case cases[] = {
      {"Right", 0, {KeyDown(VK_RIGHT)}, 1, 0},
      {"Down", 0, {KeyDown(VK_DOWN)}, 1, 0},
      {"Left at the first stays", 0, {KeyDown(VK_LEFT)}, 0, 0},
      {"End scrolls to the last", 0, {KeyDown(VK_END)}, 11, 6},
      {"Home", 11, {KeyDown(VK_HOME)}, 0, 0},
      {"Page Down moves by the columns in view", 0, {KeyDown(VK_NEXT)}, 6, 1},
      {"a key from no selection selects the first", -1, {KeyDown(VK_RIGHT)}, 0, 0},
      {"a click on item 3", 0, {Press(12 + 3 * 83 + 5, 50), Release(12 + 3 * 83 + 5, 50)}, 3, 0},
      {"the right arrow of the bar scrolls", 0, {Press(10 + 570, 16 + 105), Release(10 + 570, 16 + 105)}, 0, 1},
      {"the track right of the thumb pages", 0, {Press(10 + 500, 16 + 105), Release(10 + 500, 16 + 105)}, 0, 6},
  };
  for (const Case& c : cases) {
    Headless h;
    ListForm f(*h.loop, 12);
    f.list.SetItemIndex(c.start);
    h.Script(c.script);
    f.ShowModal();
    EXPECT_EQ(f.list.ItemIndex(), c.index) << c.what;
    EXPECT_EQ(f.list.TopColumn(), c.top) << c.what;
  }
}

std::vector<TMenuItem> Items() { return {{"Back", true}, {"Forward"}, {"Go To Slide..."}, {"-"}, {"Pause"}, {"Stop"}}; }

TEST(PopupMenu, ChosenByKeysAndMouseOrClosedWithout) {
  const TRect item1 = PopupMenuWindow::ItemRect(Items(), 1);
  const TRect item3 = PopupMenuWindow::ItemRect(Items(), 3);
  struct Case {
    const char* what;
    std::vector<Event> script;
    std::optional<int> want;
  };
  const Case cases[] = {
      {"Down, Down, Enter", {KeyDown(VK_DOWN), KeyDown(VK_DOWN), KeyDown(VK_RETURN)}, 1},
      {"Up from nothing goes to the last", {KeyDown(VK_UP), KeyDown(VK_RETURN)}, 5},
      {"the separator is passed over", {KeyDown(VK_UP), KeyDown(VK_UP), KeyDown(VK_UP), KeyDown(VK_RETURN)}, 2},
      {"a letter", {KeyDown('P')}, 4},
      {"Escape", {KeyDown(VK_ESCAPE)}, std::nullopt},
      {"Enter with nothing highlighted does nothing", {KeyDown(VK_RETURN), KeyDown(VK_ESCAPE)}, std::nullopt},
      {"a click on an item", {MoveTo(20, item1.Top + 3), Release(20, item1.Top + 3)}, 1},
      {"a click on the separator does nothing", {Release(20, item3.Top + 4), KeyDown(VK_ESCAPE)}, std::nullopt},
  };
  for (const Case& c : cases) {
    Headless h;
    TPopupMenu menu;
    menu.Items = Items();
    h.Script(c.script);
    EXPECT_EQ(menu.Popup(*h.loop, {500, 400}), c.want) << c.what;
  }
}

TEST(PopupMenu, AClickOutsideClosesItAndItStaysOnTheScreen) {
  Headless h;
  // A window of the show under the menu.
  Window under(*h.loop, WindowSpec{WindowKind::FullScreen, "", Bounds(0, 0, 1024, 768)});
  under.Show();
  TPopupMenu menu;
  menu.Items = Items();
  std::optional<TRect> at;
  h.backend->ScheduleAction(15, [&] { at = menu.OpenWindow()->Spec().bounds; });
  h.backend->ScheduleEvent(20, MouseButtonEvent{under.Id(), TMouseButton::mbLeft, 5, 5, {}, true});
  EXPECT_EQ(menu.Popup(*h.loop, {1000, 760}), std::nullopt);
  const TSize size = PopupMenuWindow::MenuSize(Items());
  ASSERT_TRUE(at);
  EXPECT_EQ(*at, Bounds(1024 - size.Width, 768 - size.Height, size.Width, size.Height));
  // Six items: five of 18 pixels, the separator 9, and the edges.
  EXPECT_EQ(size.Height, 5 * kMenuItemHeight + kMenuSeparatorHeight + 2 * kMenuBorder);
}

TEST(PopupMenu, TheDefaultItemIsBold) {
  // The same caption drawn as the default item and as a plain one: the
  // bold one is darker by far.
  Headless h;
  const std::vector<TMenuItem> items{{"Back", true}, {"Back"}};
  PopupMenuWindow menu(*h.loop, items, {0, 0}, Bounds(0, 0, 1024, 768));
  menu.Show();
  const auto ink = [&](int i) {
    const TRect r = PopupMenuWindow::ItemRect(items, i);
    int darkness = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x)
        darkness += std::max(0, GetGValue(ColorToRGB(platform::clMenu)) - GetGValue(menu.Picture().pixel(x, y)));
    return darkness;
  };
  EXPECT_GT(ink(0), ink(1) * 6 / 5);
}

}  // namespace
}  // namespace diascope::ui
