#pragma once
// The Go To Slide dialog, TGoToSlideForm: the show's slides as a strip of
// cells (thumbnail, name, number, sound marks) in an owner-drawn list box,
// "&Go" and "Cancel". The caller sets Show and SlideIndex, shows it
// modally and, on OK, reads SlideIndex (-1 when nothing was selected).
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/ui/button.h"
#include "platform/ui/dialog.h"
#include "platform/ui/list_box.h"
#include "platform/ui/loop.h"
#include "presentation/presentation_seams.h"

namespace diascope {

class TSlide;
class TSlideShow;

inline constexpr const char* kGoCaption = "&Go";
inline constexpr const char* kCancelCaption = "Cancel";
inline constexpr TPoint kGoToSlideFormPosition{206, 206};
inline constexpr TSize kGoToSlideClientSize{594, 193};

class TGoToSlideForm : public ui::Dialog {
 public:
  explicit TGoToSlideForm(ui::Loop& loop);

  TSlideShow* Show = nullptr;  // not owned
  int32_t SlideIndex = 0;

  ui::TListBox ImageListBox;
  ui::TBitBtn BitBtn1;
  ui::TBitBtn BitBtn2;

  // The list's geometry from the height of "M" in its font (run once the
  // form has its size, before it is shown).
  void FormResize();
  void BitBtn1Click();
  void ImageListBoxDrawItem(ui::TListBox& list, int index, const TRect& rect, ui::TOwnerDrawState state);

 protected:
  // Fills the list with the show's slides and selects SlideIndex.
  void FormShow() override;

 private:
  std::vector<TSlide*> items_;
};

// The dialog as the presentation shows it. While it is open, Open() is the
// form (a scripted run chooses through it).
class WindowGoToSlide : public GoToSlideSeam {
 public:
  bool ShowModal(ui::Loop& loop, TSlideShow& show, int32_t& slide_index) override;
  TGoToSlideForm* Open() const { return open_; }
  // Ends the open dialog as "&Go" with item `index` selected (-1: none), or
  // as "Cancel" without one. False when no dialog is open.
  bool Choose(std::optional<int32_t> index);

 private:
  TGoToSlideForm* open_ = nullptr;
};

}  // namespace diascope
