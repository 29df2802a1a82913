#pragma once
// An owner-drawn list box with a fixed item height whose items stand side
// by side in columns (the framework's list box with Columns set): item i
// is in column i div rows, row i mod rows, where rows is how many items the
// client area holds one above the other (at least one). A horizontal
// scroll bar appears below the items when there are more columns than fit
// whole. One item at most is selected, by a click or by the keys (arrows,
// Home, End, Page Up, Page Down); the selection is kept in view.
//
// Drawing: the box has a sunken edge two pixels wide. Inside it the client
// area is filled with Color, then for each visible item the canvas is
// prepared (the brush is Color, or the highlight colour with the font in
// the highlight text colour for the selected item) and OnDrawItem draws
// it, in client coordinates; after it the focused item gets the dotted
// focus frame while the box has the focus.
#include <functional>
#include <memory>

#include "common/bit_set.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/ui/dialog.h"

namespace diascope::ui {

enum class TOwnerDrawStateMember : uint8_t { odSelected = 0, odFocused = 1 };
using TOwnerDrawState = BitSet<TOwnerDrawStateMember>;

inline constexpr int kListBoxBorder = 2;
inline constexpr int kScrollBarSize = 16;

class TListBox : public Control {
 public:
  TListBox(Dialog& owner, const TRect& bounds);

  TColor Color;
  int ItemHeight = 16;
  std::function<void(TListBox& list, int index, const TRect& rect, TOwnerDrawState state)> OnDrawItem;

  // The columns the width is divided into: each column is
  // (width + columns - 3) div columns pixels wide, at least 1.
  int Columns() const { return columns_; }
  void SetColumns(int columns);
  int ColumnWidth() const;

  // The number of items (what they carry is the form's).
  int Count() const { return count_; }
  void SetCount(int count);
  // The selected item, -1 for none; selecting scrolls it into view.
  int ItemIndex() const { return item_index_; }
  void SetItemIndex(int index);
  // The first column shown.
  int TopColumn() const { return top_column_; }
  void SetTopColumn(int column);

  // The canvas items are drawn on, in client coordinates.
  platform::Canvas& Canvas() { return *canvas_; }

  // Layout, in the control's coordinates.
  bool ScrollBarShown() const;
  TRect ClientRect() const;
  TRect ScrollBarRect() const;
  int RowsPerColumn() const;
  int ColumnCount() const;     // columns the items fill
  int VisibleColumns() const;  // columns shown whole (at least 1)
  // Item `index` in client coordinates.
  TRect ItemRect(int index) const;
  // The item at a point of the control, or -1.
  int ItemAt(int32_t x, int32_t y) const;
  // The parts of the scroll bar, in the control's coordinates.
  TRect LeftArrowRect() const;
  TRect RightArrowRect() const;
  TRect ThumbRect() const;

  bool TakesLetters() const override { return true; }
  void Paint(platform::Canvas& canvas) override;
  void KeyDown(uint16_t& key, TShiftState shift) override;
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;

 private:
  enum class Held : uint8_t { None, Items, LeftArrow, RightArrow, Thumb };
  int MaxTopColumn() const;
  void PaintScrollBar(platform::Canvas& canvas);

  int columns_ = 1;
  int count_ = 0;
  int item_index_ = -1;
  int top_column_ = 0;
  platform::Bitmap client_;
  std::unique_ptr<platform::Canvas> canvas_;
  Held held_ = Held::None;
  int drag_offset_ = 0;  // the pointer's distance from the thumb's left edge while dragging it
};

}  // namespace diascope::ui
