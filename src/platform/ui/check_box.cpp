/*
 * Keeps an on/off state beside a caption and paints both. The base class decides from mouse and
 * Space input when Click runs, and Click flips the state, marks the dialog for repainting and then
 * calls the listener.
 */
#include "platform/ui/check_box.h"

#include "platform/graphics/system_colors.h"
#include "platform/text/font_face.h"
#include "platform/ui/classic_look.h"

namespace diascope::ui {

TCheckBox::TCheckBox(Dialog& owner, const TRect& bounds, std::string caption)
    : PressableControl(owner, bounds), Caption(std::move(caption)) {}

char TCheckBox::AccessKeyChar() const { return AccessKey(Caption); }

void TCheckBox::Click() {
  // The state flips before OnClick runs, so the handler reads the new value.
  Checked = !Checked;
  Invalidate();
  if (OnClick) OnClick();
}

TRect TCheckBox::CaptionRect(const platform::FontFace& font) const {
  const int h = font.line_height(false);
  // A height of 17 and a line height of 13 give top 2.
  const int top = (Height() - h) / 2;
  return {kCaptionLeft, top, kCaptionLeft + CaptionWidth(font, Caption), top + h};
}

void TCheckBox::Paint(platform::Canvas& canvas) {
  const bool held = Held();
  DrawCheckSquare(canvas, {0, (Height() - kCheckBoxSize) / 2}, Checked, held);
  const platform::FontFace font(canvas.Font);
  const TRect text = CaptionRect(font);
  canvas.SetClipRect({0, 0, Width(), Height()});
  DrawCaption(canvas, font, Caption, text.Left, text.Top);
  // The frame is cut to the control, as a long caption can run past its right edge.
  if (Focused()) canvas.DrawFocusRect(IntersectRect({text.Left - 1, text.Top, text.Right + 1, text.Bottom}, {0, 0, Width(), Height()}));
}

}  // namespace diascope::ui
