/*
 * Runs a modal dialog whose controls are painted into one off-screen picture. Controls join the
 * dialog's list when constructed and leave it when destroyed; the list order serves painting,
 * tabbing and access keys, and its reverse finds the control under the pointer. Input handlers
 * pass events to the focused, captured or pointed-at control, whose changes merely set a dirty
 * flag, and AfterInput then repaints once. SetModalResult stores a result and closes the window,
 * and ShowModal returns that result.
 */
#include "platform/ui/dialog.h"

#include <algorithm>

#include "platform/graphics/system_colors.h"

namespace diascope::ui {

// --- Control -----------------------------------------------------------------

Control::Control(Dialog& owner, const TRect& bounds) : owner_(owner), bounds_(bounds) { owner_.Join(this); }
// This calls the owner, so the dialog must still exist when its controls are destroyed. Members of
// a class derived from Dialog meet this, as they go before the base.
Control::~Control() { owner_.Leave(this); }

void Control::SetBounds(const TRect& bounds) {
  bounds_ = bounds;
  owner_.Invalidate();
}

bool Control::Focused() const { return owner_.ActiveControl() == this; }
void Control::Invalidate() { owner_.Invalidate(); }

// --- PressableControl --------------------------------------------------------

void PressableControl::KeyDown(uint16_t& key, TShiftState /*shift*/) {
  // A held key can repeat its key-down; space_held_ lets the first one count and ignores the rest.
  if (key != VK_SPACE || space_held_) return;
  space_held_ = true;
  Invalidate();
}

void PressableControl::KeyUp(uint16_t& key, TShiftState /*shift*/) {
  if (key != VK_SPACE || !space_held_) return;
  // The held state is cleared before Click, so a handler that repaints at once shows the control
  // released.
  space_held_ = false;
  Invalidate();
  Click();
}

void PressableControl::MouseDown(TMouseButton button, TShiftState /*shift*/, int32_t /*x*/, int32_t /*y*/) {
  if (button != TMouseButton::mbLeft) return;
  mouse_held_ = over_ = true;
  Invalidate();
}

void PressableControl::MouseMove(TShiftState /*shift*/, int32_t x, int32_t y) {
  if (!mouse_held_) return;
  // The dialog keeps sending moves to the captured control, so x and y can lie outside it, even
  // below zero.
  const bool over = TRect{0, 0, Width(), Height()}.Contains(x, y);
  if (over == over_) return;
  over_ = over;
  Invalidate();
}

void PressableControl::MouseUp(TMouseButton button, TShiftState /*shift*/, int32_t x, int32_t y) {
  if (button != TMouseButton::mbLeft || !mouse_held_) return;
  // The press ends wherever the button is released, but Click follows only inside: dragging off
  // the control and letting go cancels it.
  mouse_held_ = false;
  Invalidate();
  if (TRect{0, 0, Width(), Height()}.Contains(x, y)) Click();
}

// --- Dialog ------------------------------------------------------------------

WindowSpec Dialog::SpecFor(const std::string& caption, TSize client, std::optional<TPoint> position, bool on_top) {
  WindowSpec spec;
  spec.kind = WindowKind::Dialog;
  spec.caption = caption;
  const TPoint at = position.value_or(TPoint{});
  spec.bounds = Bounds(at.X, at.Y, client.Width, client.Height);
  spec.centred = !position;
  spec.on_top = on_top;
  return spec;
}

Dialog::Dialog(Loop& loop, const std::string& caption, TSize client, std::optional<TPoint> position, bool on_top)
    : Window(loop, SpecFor(caption, client, position, on_top)), Color(platform::clBtnFace), picture_(client.Width, client.Height) {}

Dialog::~Dialog() = default;

void Dialog::Join(Control* control) { controls_.push_back(control); }

// Drops the pointers the dialog holds to the control, so later input, Enter or Escape cannot reach
// a destroyed object.
void Dialog::Leave(Control* control) {
  std::erase(controls_, control);
  if (focus_ == control) focus_ = nullptr;
  if (captured_ == control) captured_ = nullptr;
  if (default_button_ == control) default_button_ = nullptr;
  if (cancel_button_ == control) cancel_button_ = nullptr;
}

TModalResult Dialog::ShowModal() {
  // Without a window there is nobody to answer: the dialog counts as
  // cancelled.
  if (!Created()) return TModalResult::mrCancel;
  // A dialog can be shown again, so the result of an earlier run must not carry over.
  modal_result_ = TModalResult::mrNone;
  loop().RunModal(*this);
  if (modal_result_ == TModalResult::mrNone) modal_result_ = TModalResult::mrCancel;
  return modal_result_;
}

void Dialog::SetModalResult(TModalResult result) {
  modal_result_ = result;
  // mrNone only resets the stored result and leaves the window open.
  if (result != TModalResult::mrNone) ForceClose();
}

void Dialog::SetActiveControl(Control* control) {
  if (control == focus_) return;
  focus_ = control;
  Invalidate();
}

bool Dialog::ShowsDefaultFrame(const Control* button) const {
  if (focus_ && focus_->IsButton()) return button == focus_;
  return button == default_button_;
}

void Dialog::Repaint() {
  platform::Canvas canvas(picture_);
  canvas.Brush = {Color, platform::TBrushStyle::bsSolid};
  canvas.FillRect(picture_.bounds());
  // Later controls are painted over earlier ones, because each starts from a picture that already
  // holds those before it.
  for (Control* c : controls_) {
    const TRect b = c->BoundsRect();
    if (b.IsEmpty()) continue;
    platform::Bitmap part(b.Width(), b.Height());
    platform::Canvas pc(part);
    // What lies behind the control shows where it does not paint.
    pc.CopyRect(part.bounds(), picture_, b);
    pc.Font = Font;
    c->Paint(pc);
    canvas.Draw(b.Left, b.Top, part);
  }
  // Cleared after the controls have painted, so an Invalidate made inside Paint does not ask for
  // another repaint.
  dirty_ = false;
  Update(picture_, picture_.bounds());
  Present();
}

void Dialog::AfterInput() {
  // The input may just have closed the dialog, and a closed window is not drawn again.
  if (dirty_ && !Closed()) Repaint();
}

void Dialog::OnShow() {
  FormShow();
  // FormShow may already have chosen the focus; otherwise the first control that takes it gets it.
  if (!focus_) MoveFocus(true);
  Repaint();
}

void Dialog::OnExpose() { Repaint(); }

Control* Dialog::ControlAt(int32_t x, int32_t y) const {
  // Searched backwards so that, where controls overlap, the one painted on top gets the input.
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
    if ((*it)->BoundsRect().Contains(x, y)) return *it;
  }
  return nullptr;
}

void Dialog::MoveFocus(bool forward) {
  std::vector<Control*> stops;
  for (Control* c : controls_) {
    if (c->TakesFocus()) stops.push_back(c);
  }
  if (stops.empty()) return;
  auto at = std::find(stops.begin(), stops.end(), focus_);
  size_t i;
  // With no focus, or focus on a control that is no tab stop, the walk starts at the first or the
  // last stop.
  if (at == stops.end()) {
    i = forward ? 0 : stops.size() - 1;
  } else {
    const size_t k = static_cast<size_t>(at - stops.begin());
    // Both directions wrap round. With 3 stops, going back from 0 gives (0 + 3 - 1) % 3 = 2;
    // adding the size first keeps the unsigned value from passing below zero.
    i = forward ? (k + 1) % stops.size() : (k + stops.size() - 1) % stops.size();
  }
  SetActiveControl(stops[i]);
}

void Dialog::OnKeyDown(uint16_t& key, TShiftState shift) {
  const bool alt = shift.contains(TShiftStateMember::ssAlt);
  if (key == VK_TAB) {
    MoveFocus(!shift.contains(TShiftStateMember::ssShift));
  } else if (key == VK_RETURN) {
    Control* press = focus_ && focus_->IsButton() ? focus_ : default_button_;
    if (press) press->Click();
  } else if (key == VK_ESCAPE) {
    if (cancel_button_) {
      cancel_button_->Click();
    } else {
      SetModalResult(TModalResult::mrCancel);
    }
  } else if (((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) &&
             (alt || !focus_ || !focus_->TakesLetters())) {
    // The codes of these keys equal their upper-case ASCII characters, so they compare directly
    // with AccessKeyChar. When controls share a key the first created wins, and a key that matches
    // none is dropped, not passed on to the focused control.
    for (Control* c : controls_) {
      if (c->AccessKeyChar() == static_cast<char>(key)) {
        if (c->TakesFocus()) SetActiveControl(c);
        c->Click();
        break;
      }
    }
  } else if (focus_) {
    focus_->KeyDown(key, shift);
  }
  // Still uses the dialog after the click handlers have returned, so a handler may close the
  // dialog but must not destroy it.
  AfterInput();
}

void Dialog::OnKeyUp(uint16_t& key, TShiftState shift) {
  if (focus_) focus_->KeyUp(key, shift);
  AfterInput();
}

void Dialog::OnMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  // During a hold, a second button's press also goes to the captured control, wherever the pointer
  // is.
  Control* c = captured_ ? captured_ : ControlAt(x, y);
  if (c) {
    captured_ = c;
    if (c->TakesFocus()) SetActiveControl(c);
    c->MouseDown(button, shift, x - c->Left(), y - c->Top());
  }
  AfterInput();
}

void Dialog::OnMouseMove(TShiftState shift, int32_t x, int32_t y) {
  Control* c = captured_ ? captured_ : ControlAt(x, y);
  if (c) c->MouseMove(shift, x - c->Left(), y - c->Top());
  AfterInput();
}

void Dialog::OnMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  Control* c = captured_ ? captured_ : ControlAt(x, y);
  // Released before the control is called, so while its click handler runs the dialog no longer
  // ties the mouse to it.
  captured_ = nullptr;
  if (c) c->MouseUp(button, shift, x - c->Left(), y - c->Top());
  AfterInput();
}

bool Dialog::OnCloseQuery() {
  // Closed by the window manager: the dialog ends as cancelled.
  if (modal_result_ == TModalResult::mrNone) modal_result_ = TModalResult::mrCancel;
  // A result that was already set is kept, and closing is never refused.
  return true;
}

}  // namespace diascope::ui
