/*
 * Lays out, paints and drives a box of equally high items that fill one column after another. The
 * layout methods work everything out afresh from the size, ItemHeight, columns_ and count_, so
 * nothing needs refreshing when one of these changes. Key and mouse handlers move the selection
 * and the first column through SetItemIndex and SetTopColumn, which keep both in range and ask for
 * a repaint. Paint draws the items into the bitmap client_ through canvas_, copies it inside the
 * border and then adds the scroll bar.
 */
#include "platform/ui/list_box.h"

#include <algorithm>

#include "platform/graphics/system_colors.h"
#include "platform/ui/classic_look.h"

namespace diascope::ui {

TListBox::TListBox(Dialog& owner, const TRect& bounds)
    : Control(owner, bounds), Color(platform::clWindow), canvas_(std::make_unique<platform::Canvas>(client_)) {}

void TListBox::SetColumns(int columns) {
  columns_ = std::max(1, columns);
  SetTopColumn(top_column_);
  Invalidate();
}

// This is (width - 2) / columns rounded up: a box 200 wide with 3 columns gets 66. The minimum of
// 1 matters because other methods divide by the result.
int TListBox::ColumnWidth() const { return std::max(1, (Width() + columns_ - 3) / columns_); }

void TListBox::SetCount(int count) {
  count_ = std::max(0, count);
  // A selection past the new end is dropped, not moved to the last item. This comes before the
  // first column is clamped again, as fewer items may leave fewer columns to scroll.
  if (item_index_ >= count_) item_index_ = -1;
  SetTopColumn(top_column_);
  Invalidate();
}

void TListBox::SetItemIndex(int index) {
  item_index_ = index >= 0 && index < count_ ? index : -1;
  if (item_index_ >= 0) {
    const int column = item_index_ / RowsPerColumn();
    if (column < top_column_) SetTopColumn(column);
    // Scrolls just far enough to make the column the last whole one: with 3 visible, item column 4
    // gives first column 2, showing 2 to 4. After a scroll to the left this test is false, since
    // at least one column counts as visible.
    if (column >= top_column_ + VisibleColumns()) SetTopColumn(column - VisibleColumns() + 1);
  }
  Invalidate();
}

int TListBox::MaxTopColumn() const { return std::max(0, ColumnCount() - VisibleColumns()); }

void TListBox::SetTopColumn(int column) {
  top_column_ = std::clamp(column, 0, MaxTopColumn());
  Invalidate();
}

namespace {

int Rows(int client_height, int item_height) { return std::max(1, client_height / std::max(1, item_height)); }
int CeilDiv(int a, int b) { return (a + b - 1) / b; }

}  // namespace

// Works from the raw size and not from ClientRect, which itself calls this method; using it here
// would recurse without end.
bool TListBox::ScrollBarShown() const {
  // Whether the columns fit when the whole inside holds items; the bar's
  // own height is then taken from the items.
  const int inner_w = Width() - 2 * kListBoxBorder, inner_h = Height() - 2 * kListBoxBorder;
  // A box 200 wide with one column has a column of 198 but only 196 inside, so the division gives
  // 0 and the minimum of 1 counts that column as fitting.
  const int fit = std::max(1, inner_w / ColumnWidth());
  return CeilDiv(count_, Rows(inner_h, ItemHeight)) > fit;
}

TRect TListBox::ClientRect() const {
  TRect r{kListBoxBorder, kListBoxBorder, Width() - kListBoxBorder, Height() - kListBoxBorder};
  if (ScrollBarShown()) r.Bottom -= kScrollBarSize;
  // A box smaller than its border and bar gets an empty client area instead of one with negative
  // size.
  r.Right = std::max(r.Left, r.Right);
  r.Bottom = std::max(r.Top, r.Bottom);
  return r;
}

TRect TListBox::ScrollBarRect() const {
  if (!ScrollBarShown()) return {};
  return {kListBoxBorder, Height() - kListBoxBorder - kScrollBarSize, Width() - kListBoxBorder,
          Height() - kListBoxBorder};
}

int TListBox::RowsPerColumn() const { return Rows(ClientRect().Height(), ItemHeight); }
int TListBox::ColumnCount() const { return CeilDiv(count_, RowsPerColumn()); }
int TListBox::VisibleColumns() const { return std::max(1, ClientRect().Width() / ColumnWidth()); }

TRect TListBox::ItemRect(int index) const {
  const int rows = RowsPerColumn();
  // Columns scrolled off to the left get a negative x. The border is not included, because the
  // result is a place in client_, whose origin is the client area's corner.
  const int x = (index / rows - top_column_) * ColumnWidth(), y = (index % rows) * ItemHeight;
  return {x, y, x + ColumnWidth(), y + ItemHeight};
}

int TListBox::ItemAt(int32_t x, int32_t y) const {
  const TRect client = ClientRect();
  if (!client.Contains(x, y)) return -1;
  const int column = (x - client.Left) / ColumnWidth() + top_column_;
  const int row = (y - client.Top) / std::max(1, ItemHeight);
  // The strip below the last whole row belongs to no item. With a client height of 90 and items 16
  // high there are 5 rows; a point 82 down gives row 5, which would otherwise count as the top of
  // the next column.
  if (row >= RowsPerColumn()) return -1;
  const int index = column * RowsPerColumn() + row;
  return index < count_ ? index : -1;
}

TRect TListBox::LeftArrowRect() const {
  const TRect bar = ScrollBarRect();
  return {bar.Left, bar.Top, std::min(bar.Right, bar.Left + kScrollBarSize), bar.Bottom};
}

TRect TListBox::RightArrowRect() const {
  const TRect bar = ScrollBarRect();
  return {std::max(bar.Left, bar.Right - kScrollBarSize), bar.Top, bar.Right, bar.Bottom};
}

TRect TListBox::ThumbRect() const {
  const TRect bar = ScrollBarRect();
  const int track = bar.Width() - 2 * kScrollBarSize;
  const int total = ColumnCount(), page = VisibleColumns();
  // Past this line total exceeds page, so MaxTopColumn is above 0 and the division below is sound.
  if (bar.IsEmpty() || track <= 0 || total <= page) return {};
  const int length = std::max(8, track * page / total);
  // The thumb's free travel is shared out over the possible first columns. With a track of 168, 6
  // columns and 2 visible, the thumb is 56 long and travels 112; first column 1 of at most 4 puts
  // it 28 into the track.
  const int left = bar.Left + kScrollBarSize + (track - length) * top_column_ / MaxTopColumn();
  return {left, bar.Top, left + length, bar.Bottom};
}

void TListBox::Paint(platform::Canvas& canvas) {
  DrawSunkenEdge(canvas, {0, 0, Width(), Height()});
  const TRect client = ClientRect();
  client_.set_size(client.Width(), client.Height());
  platform::Canvas& c = *canvas_;
  c.ResetClip();
  c.Brush = {Color, platform::TBrushStyle::bsSolid};
  c.FillRect(client_.bounds());
  const int first = top_column_ * RowsPerColumn();
  // One column more than fits whole is included, so the one cut off at the right edge is drawn
  // too. With first column 2, 3 visible and 5 rows, items 10 to 29 are drawn.
  const int last = std::min(count_, (top_column_ + VisibleColumns() + 1) * RowsPerColumn());
  // Each item starts with the box's own font (the dialog's).
  const platform::TFont font = canvas.Font;
  for (int i = first; i < last; ++i) {
    const TRect rect = ItemRect(i);
    // Items run column by column, so once one starts beyond the right edge the rest do too.
    if (rect.Left >= client.Width()) break;
    TOwnerDrawState state;
    const bool selected = i == item_index_;
    if (selected) state.include(TOwnerDrawStateMember::odSelected);
    // The caret stays on the first item while nothing is selected.
    const bool focused = Focused() && i == std::max(item_index_, 0);
    if (focused) state.include(TOwnerDrawStateMember::odFocused);
    // Font, brush and pen are set again for each item, so what OnDrawItem changes for one does not
    // carry over to the next.
    c.Font = font;
    c.Brush = {selected ? platform::clHighlight : Color, platform::TBrushStyle::bsSolid};
    if (selected) c.Font.Color = platform::clHighlightText;
    c.Pen = {};
    if (OnDrawItem) {
      OnDrawItem(*this, i, rect, state);
    } else {
      c.FillRect(rect);
    }
    // A clip set by OnDrawItem must not cut the focus frame or the next item.
    c.ResetClip();
    if (focused) c.DrawFocusRect(rect);
  }
  c.Font = font;
  canvas.Draw(client.Left, client.Top, client_);
  if (ScrollBarShown()) PaintScrollBar(canvas);
}

void TListBox::PaintScrollBar(platform::Canvas& canvas) {
  const TRect bar = ScrollBarRect();
  // The track: the scroll bar colour dithered with white.
  for (int y = bar.Top; y < bar.Bottom; ++y) {
    for (int x = bar.Left; x < bar.Right; ++x) {
      canvas.SetPixel(x, y, (x + y) % 2 ? platform::clBtnHighlight : platform::clScrollBar);
    }
  }
  const auto button = [&](const TRect& r, bool held) {
    canvas.Brush = {platform::clBtnFace, platform::TBrushStyle::bsSolid};
    canvas.FillRect(r);
    if (held) {
      DrawFrame(canvas, r, platform::clBtnShadow, platform::clBtnShadow);
    } else {
      DrawRaisedEdge(canvas, r);
    }
  };
  const bool can_scroll = MaxTopColumn() > 0;
  const TColor arrow = can_scroll ? platform::clBtnText : platform::clBtnShadow;
  const TRect left = LeftArrowRect(), right = RightArrowRect();
  const int shift_l = held_ == Held::LeftArrow ? 1 : 0, shift_r = held_ == Held::RightArrow ? 1 : 0;
  button(left, held_ == Held::LeftArrow);
  DrawArrow(canvas, OffsetRect(left, shift_l, shift_l), true, arrow);
  button(right, held_ == Held::RightArrow);
  DrawArrow(canvas, OffsetRect(right, shift_r, shift_r), false, arrow);
  const TRect thumb = ThumbRect();
  if (!thumb.IsEmpty()) button(thumb, false);
}

void TListBox::KeyDown(uint16_t& key, TShiftState /*shift*/) {
  // With no items the clamp at the end would have an upper bound of -1, below its lower bound,
  // which std::clamp does not allow.
  if (count_ == 0) return;
  const int at = item_index_;
  // Left, Right and the page keys move by whole columns, so the row stays the same unless the
  // clamp stops the move at either end.
  const int page = VisibleColumns() * RowsPerColumn();
  int to = at;
  switch (key) {
    case VK_UP: to = at - 1; break;
    case VK_DOWN: to = at + 1; break;
    case VK_LEFT: to = at - RowsPerColumn(); break;
    case VK_RIGHT: to = at + RowsPerColumn(); break;
    case VK_HOME: to = 0; break;
    case VK_END: to = count_ - 1; break;
    case VK_PRIOR: to = at - page; break;
    case VK_NEXT: to = at + page; break;
    default: return;
  }
  // From no selection any movement key selects the first item.
  if (at < 0 && key != VK_END) to = 0;
  SetItemIndex(std::clamp(to, 0, count_ - 1));
}

void TListBox::MouseDown(TMouseButton button, TShiftState /*shift*/, int32_t x, int32_t y) {
  if (button != TMouseButton::mbLeft) return;
  if (ScrollBarRect().Contains(x, y)) {
    const TRect thumb = ThumbRect();
    if (LeftArrowRect().Contains(x, y)) {
      held_ = Held::LeftArrow;
      SetTopColumn(top_column_ - 1);
    } else if (RightArrowRect().Contains(x, y)) {
      held_ = Held::RightArrow;
      SetTopColumn(top_column_ + 1);
    } else if (thumb.Contains(x, y)) {
      held_ = Held::Thumb;
      // Remembering where the thumb was gripped keeps it from jumping its left edge to the pointer
      // on the first move.
      drag_offset_ = x - thumb.Left;
    } else if (!thumb.IsEmpty()) {
      // A click on the track beside the thumb scrolls a page that way.
      SetTopColumn(top_column_ + (x < thumb.Left ? -VisibleColumns() : VisibleColumns()));
    }
    Invalidate();
    return;
  }
  // Set even when the press misses an item, so a drag that starts on empty space still selects
  // items it reaches.
  held_ = Held::Items;
  const int i = ItemAt(x, y);
  if (i >= 0) SetItemIndex(i);
}

void TListBox::MouseMove(TShiftState /*shift*/, int32_t x, int32_t y) {
  if (held_ == Held::Items) {
    // Only y is pulled back into the client area: a drag above the box selects in the top row,
    // while one past the left or right side finds no item and leaves the selection alone.
    const int i = ItemAt(x, std::clamp(y, ClientRect().Top, ClientRect().Bottom - 1));
    if (i >= 0 && i != item_index_) SetItemIndex(i);
  } else if (held_ == Held::Thumb) {
    const TRect bar = ScrollBarRect();
    const int track = bar.Width() - 2 * kScrollBarSize - ThumbRect().Width();
    if (track > 0) {
      const int offset = x - drag_offset_ - (bar.Left + kScrollBarSize);
      // Reverses the sum in ThumbRect, rounding to the nearest column. With 112 of travel and 4 as
      // the last first column, an offset of 13 gives 0 and 14 gives 1. SetTopColumn clamps offsets
      // beyond the ends.
      SetTopColumn((offset * MaxTopColumn() + track / 2) / track);
    }
  }
}

void TListBox::MouseUp(TMouseButton button, TShiftState /*shift*/, int32_t /*x*/, int32_t /*y*/) {
  if (button != TMouseButton::mbLeft) return;
  held_ = Held::None;
  Invalidate();
}

}  // namespace diascope::ui
