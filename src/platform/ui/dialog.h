#pragma once
// Modal dialog windows and the controls on them, in the manner of the
// framework's forms: a framed window with a caption and a fixed border, a
// client area in the button-face colour, and controls at fixed positions
// that paint themselves with our own canvas and text in the classic look.
//
// Keyboard rules, as dialogs have them: Tab and Shift+Tab move the focus
// through the controls that take it, in their order of creation; Enter
// presses the focused button, or the default button when the focus is not
// on a button; Escape presses the cancel button; Alt with a letter (or the
// letter alone when the focused control does not take letters) presses the
// control whose caption marks that letter as its access key. Closing the
// window by the window manager ends the dialog as Cancel.
//
// Mouse rules: a press goes to the control under the pointer, which then
// takes the focus (when it takes focus at all) and gets every move and the
// release until the button is let go.
#include <optional>
#include <string>
#include <vector>

#include "common/geometry.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/font.h"
#include "platform/ui/keys.h"
#include "platform/ui/loop.h"
#include "platform/ui/window.h"

namespace diascope::ui {

// How a modal dialog ended.
enum class TModalResult : uint8_t { mrNone = 0, mrOk = 1, mrCancel = 2 };

class Dialog;

class Control {
 public:
  // The control joins `owner` at `bounds` (client coordinates); the owner
  // does not own it (the form that makes both does).
  Control(Dialog& owner, const TRect& bounds);
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  const TRect& BoundsRect() const { return bounds_; }
  void SetBounds(const TRect& bounds);
  int Left() const { return bounds_.Left; }
  int Top() const { return bounds_.Top; }
  int Width() const { return bounds_.Width(); }
  int Height() const { return bounds_.Height(); }

  bool Focused() const;
  // Draws the control again with the next present.
  void Invalidate();
  Dialog& Owner() const { return owner_; }

  // Whether Tab stops here and a click gives the focus.
  virtual bool TakesFocus() const { return true; }
  // A push button: while it has the focus, Enter presses it.
  virtual bool IsButton() const { return false; }
  // Whether the control uses plain letter keys itself (a list box); if
  // not, a letter presses the control whose access key it is.
  virtual bool TakesLetters() const { return false; }
  // The upper-case access key of the caption, or 0.
  virtual char AccessKeyChar() const { return 0; }
  // The access key was pressed (or the control is pressed by Enter or
  // Escape as the default or cancel button).
  virtual void Click() {}

  // The control's picture: the canvas draws on a bitmap of the control's
  // size, (0, 0) its top-left corner.
  virtual void Paint(platform::Canvas& canvas) = 0;
  // Input in the control's own coordinates.
  virtual void KeyDown(uint16_t& /*key*/, TShiftState /*shift*/) {}
  virtual void KeyUp(uint16_t& /*key*/, TShiftState /*shift*/) {}
  virtual void MouseDown(TMouseButton /*button*/, TShiftState /*shift*/, int32_t /*x*/, int32_t /*y*/) {}
  virtual void MouseMove(TShiftState /*shift*/, int32_t /*x*/, int32_t /*y*/) {}
  virtual void MouseUp(TMouseButton /*button*/, TShiftState /*shift*/, int32_t /*x*/, int32_t /*y*/) {}

 private:
  Dialog& owner_;
  TRect bounds_;
};

// A control pressed by a click or by Space (a button, a check box): held
// down while the left button or Space is down over it, pressed (Click)
// when it is let go there.
class PressableControl : public Control {
 public:
  using Control::Control;
  bool Held() const { return space_held_ || (mouse_held_ && over_); }

  void KeyDown(uint16_t& key, TShiftState shift) override;
  void KeyUp(uint16_t& key, TShiftState shift) override;
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;

 private:
  bool mouse_held_ = false;  // the left button went down here and is still down
  bool over_ = false;        // ... and the pointer is over the control
  bool space_held_ = false;
};

class Dialog : public Window {
 public:
  // A dialog of `client` size, centred on the primary display or with its
  // client area's top-left at `position` (desktop coordinates); `on_top`
  // keeps it above every other window.
  Dialog(Loop& loop, const std::string& caption, TSize client, std::optional<TPoint> position, bool on_top = false);
  ~Dialog() override;

  // The client area's colour and the font its controls use.
  TColor Color;
  platform::TFont Font;

  // Shows the dialog and runs it until it closes; the way it ended.
  TModalResult ShowModal();
  TModalResult ModalResult() const { return modal_result_; }
  // A result other than mrNone ends the dialog.
  void SetModalResult(TModalResult result);

  Control* ActiveControl() const { return focus_; }
  void SetActiveControl(Control* control);
  // The buttons Enter and Escape press.
  void SetDefaultButton(Control* button) { default_button_ = button; }
  void SetCancelButton(Control* button) { cancel_button_ = button; }
  // Whether `button` shows the default frame now: the focused button, or
  // the default button while the focus is on something that is no button.
  bool ShowsDefaultFrame(const Control* button) const;

  // The client area as it is drawn now (for a picture without a display).
  const platform::Bitmap& Picture() const { return picture_; }
  // Paints the whole client area and puts it on screen.
  void Repaint();
  // Something changed: the dialog is painted again after the input that
  // changed it.
  void Invalidate() { dirty_ = true; }

 protected:
  // Runs once, before the dialog is first drawn: the form's show and
  // first-activation steps.
  virtual void FormShow() {}
  void OnShow() override;
  void OnKeyDown(uint16_t& key, TShiftState shift) override;
  void OnKeyUp(uint16_t& key, TShiftState shift) override;
  void OnMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void OnMouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void OnMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  bool OnCloseQuery() override;
  void OnExpose() override;

 private:
  friend class Control;
  static WindowSpec SpecFor(const std::string& caption, TSize client, std::optional<TPoint> position, bool on_top);
  void Join(Control* control);
  void Leave(Control* control);
  Control* ControlAt(int32_t x, int32_t y) const;
  void MoveFocus(bool forward);
  // After any input the dialog is drawn again when something changed.
  void AfterInput();

  std::vector<Control*> controls_;  // in order of creation: the tab order
  Control* focus_ = nullptr;
  Control* captured_ = nullptr;  // the control a held mouse button belongs to
  Control* default_button_ = nullptr;
  Control* cancel_button_ = nullptr;
  TModalResult modal_result_ = TModalResult::mrNone;
  platform::Bitmap picture_;
  bool dirty_ = true;
};

}  // namespace diascope::ui
