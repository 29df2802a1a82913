/*
 * Runs the slide chooser as a modal dialog and carries one number through it.
 * WindowGoToSlide::ShowModal puts the caller's index into the form, FormShow turns it into the
 * list's selection, and BitBtn1Click copies the selection back before the caller's variable is
 * updated. Choose takes the same path by clicking the form's buttons from code. The form borrows
 * the show and its slides, so both must outlive it.
 */
#include "presentation/go_to_slide_form.h"

#include "document/slide.h"
#include "document/slide_show.h"
#include "platform/text/font_face.h"
#include "presentation/popup_menu.h"
#include "render/slide_list_item.h"

namespace diascope {

namespace {

// The form's font: "MS Sans Serif", 8 points.
platform::TFont FormFont() {
  platform::TFont f;
  f.Name = "MS Sans Serif";
  f.SetSize(8);
  return f;
}

}  // namespace

TGoToSlideForm::TGoToSlideForm(ui::Loop& loop)
    : ui::Dialog(loop, kGoToSlideCaption, kGoToSlideClientSize, kGoToSlideFormPosition, true),
      ImageListBox(*this, Bounds(16, 16, 569, 97)),
      BitBtn1(*this, Bounds(187, 144, 75, 25), kGoCaption, ui::TBitBtnKind::bkOK),
      BitBtn2(*this, Bounds(331, 144, 75, 25), kCancelCaption, ui::TBitBtnKind::bkCancel) {
  Font = FormFont();
  ImageListBox.Color = Color;
  ImageListBox.OnDrawItem = [this](ui::TListBox& list, int index, const TRect& rect, ui::TOwnerDrawState state) {
    ImageListBoxDrawItem(list, index, rect, state);
  };
  BitBtn1.ModalResult = ui::TModalResult::mrOk;
  BitBtn1.OnClick = [this] { BitBtn1Click(); };
  BitBtn2.ModalResult = ui::TModalResult::mrCancel;
  // The buttons sit evenly in the 594 wide client area: 187 to the left of the first, 594 - (331 +
  // 75) = 188 to the right of the second.
  SetDefaultButton(&BitBtn1);
  SetCancelButton(&BitBtn2);
  FormResize();
}

void TGoToSlideForm::FormResize() {
  platform::Canvas& canvas = ImageListBox.Canvas();
  canvas.Font.Name = kSlideListFontName;
  canvas.Font.SetSize(kSlideListFontSize);
  // The line height is measured after the font is set, since cell height, columns and list size
  // all derive from it. Of the constructor's bounds only the top, 16, survives.
  const int32_t th = platform::FontFace(canvas.Font).line_height(false);
  const SlideListLayout layout = SlideListGeometry(th, Picture().width());
  ImageListBox.ItemHeight = layout.ItemHeight;
  const TRect b = ImageListBox.BoundsRect();
  ImageListBox.SetBounds(Bounds(layout.Left, b.Top, layout.Width, layout.Height));
  ImageListBox.SetColumns(layout.Columns);
}

void TGoToSlideForm::FormShow() {
  items_.clear();
  if (Show) {
    for (int i = 0; i < Show->Slides->Count(); ++i) items_.push_back(Show->Slides->Slide(i));
  }
  ImageListBox.SetCount(static_cast<int>(items_.size()));
  ImageListBox.SetItemIndex(SlideIndex);
}

void TGoToSlideForm::BitBtn1Click() { SlideIndex = ImageListBox.ItemIndex(); }

void TGoToSlideForm::ImageListBoxDrawItem(ui::TListBox& list, int index, const TRect& rect, ui::TOwnerDrawState state) {
  // An index outside items_ draws nothing: with three slides, 0 to 2 pass and 3 is rejected.
  if (index < 0 || index >= static_cast<int>(items_.size()) || !items_[static_cast<size_t>(index)] || !Show) return;
  DrawSlideListItem(list.Canvas(), *items_[static_cast<size_t>(index)], index, rect,
                    state.contains(ui::TOwnerDrawStateMember::odSelected), *Show->StyleSheet);
}

bool WindowGoToSlide::ShowModal(ui::Loop& loop, TSlideShow& show, int32_t& slide_index) {
  TGoToSlideForm form(loop);
  form.Show = &show;
  form.SlideIndex = slide_index;
  open_ = &form;
  const ui::TModalResult result = form.ShowModal();
  // The form lives on this stack frame, so the pointer is cleared before returning. On any result
  // but mrOk the caller's slide_index keeps its old value.
  open_ = nullptr;
  if (result != ui::TModalResult::mrOk) return false;
  slide_index = form.SlideIndex;
  return true;
}

bool WindowGoToSlide::Choose(std::optional<int32_t> index) {
  if (!open_) return false;
  if (index) {
    // The selection must be set before the click, because BitBtn1Click reads it from the list.
    open_->ImageListBox.SetItemIndex(*index);
    open_->BitBtn1.Click();
  } else {
    open_->BitBtn2.Click();
  }
  return true;
}

}  // namespace diascope
