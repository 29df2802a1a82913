#pragma once
// A check box in the classic look: the 13 x 13 square at the left,
// vertically centred, and the caption beside it. A click, or Space, turns
// it on or off; while the mouse button (or Space) is held over it the
// square turns gray. With the focus, a dotted frame surrounds the caption.
#include <functional>
#include <string>

#include "platform/ui/classic_look.h"
#include "platform/ui/dialog.h"

namespace diascope::ui {

class TCheckBox : public PressableControl {
 public:
  TCheckBox(Dialog& owner, const TRect& bounds, std::string caption);

  std::string Caption;
  bool Checked = false;
  std::function<void()> OnClick;

  char AccessKeyChar() const override;
  // Toggles the box, as a click does.
  void Click() override;
  void Paint(platform::Canvas& canvas) override;

  // Where the caption is drawn, in the control's coordinates.
  TRect CaptionRect(const platform::FontFace& font) const;
  static constexpr int kCaptionLeft = kCheckBoxSize + 4;
};

}  // namespace diascope::ui
