#pragma once
// A window of the loop: a form with a client area of 32-bit pixels and
// virtual handlers for its events. Subclasses (the presentation window,
// dialogs, menus) override the handlers they need.
//
// Drawing: the window keeps no picture of its own; whoever draws hands the
// changed rectangles of a picture to Update() and then calls Present() once
// per finished frame. Between two presents nothing changes on screen.
//
// Closing: Close() asks OnCloseQuery() first; only when it agrees does the
// window close (OnClose runs, the window is hidden, Closed() answers true,
// and a modal loop running it returns). A close request of the window
// manager and a posted WM_CLOSE both go through Close().
#include <memory>
#include <string>

#include "common/geometry.h"
#include "common/result.h"
#include "platform/graphics/bitmap.h"
#include "platform/ui/backend.h"
#include "platform/ui/keys.h"
#include "platform/ui/loop.h"

namespace diascope::ui {

class Window : public MessageTarget {
 public:
  // Makes the window (hidden). Check Created() before use: without a
  // display or host window, the driver could not be made and CreateError()
  // says why; such a window draws nothing and never closes by itself.
  Window(Loop& loop, const WindowSpec& spec);
  ~Window() override;

  bool Created() const { return driver_ != nullptr; }
  // The driver's window id (0 when not created).
  WindowId Id() const { return driver_ ? driver_->id() : 0; }
  const Error& CreateError() const { return create_error_; }
  const WindowSpec& Spec() const { return spec_; }

  void Show();
  void Hide();
  bool Visible() const { return visible_; }
  // The client area's size (the driver's; 0 x 0 when not created).
  TSize ClientSize() const;

  // Copies `rect` of `pixels` (window coordinates) into the window.
  void Update(const platform::Bitmap& pixels, const TRect& rect);
  // Puts what was updated on screen.
  void Present();
  // Raises the window and gives it the keyboard focus.
  void TakeFocus();

  // A window that belongs to another one (the black windows over the other
  // displays belong to the presentation window) takes input while its
  // owner is the modal window.
  void SetOwner(Window* owner) { owner_ = owner; }
  Window* Owner() const { return owner_; }

  // Asks to close; see above. Returns whether the window closed.
  bool Close();
  bool Closed() const { return closed_; }

  // Posted messages: WM_CLOSE closes; the rest go to OnMessage.
  void HandleMessage(const Message& message) final;

 protected:
  virtual void OnMessage(const Message& /*message*/) {}
  virtual void OnShow() {}
  virtual void OnKeyDown(uint16_t& /*key*/, TShiftState /*shift*/) {}
  virtual void OnKeyUp(uint16_t& /*key*/, TShiftState /*shift*/) {}
  virtual void OnMouseMove(TShiftState /*shift*/, int32_t /*x*/, int32_t /*y*/) {}
  virtual void OnMouseDown(TMouseButton /*button*/, TShiftState /*shift*/, int32_t /*x*/, int32_t /*y*/) {}
  virtual void OnMouseUp(TMouseButton /*button*/, TShiftState /*shift*/, int32_t /*x*/, int32_t /*y*/) {}
  virtual bool OnCloseQuery() { return true; }
  virtual void OnClose() {}
  virtual void OnResize(TSize /*size*/) {}
  // The screen lost what the window showed; draw it again (Update the whole
  // client area and Present).
  virtual void OnExpose() {}
  // The foreign window we draw into is gone: the default closes us without
  // asking OnCloseQuery.
  virtual void OnHostGone();
  // A popup's modal loop saw a click on another window: the default closes
  // the popup without asking.
  virtual void OnOutsideClick();

  // Closes without asking OnCloseQuery.
  void ForceClose();

 private:
  friend class Loop;
  void Dispatch(const Event& event);

  WindowSpec spec_;
  std::unique_ptr<WindowDriver> driver_;
  Error create_error_;
  bool visible_ = false;
  bool closed_ = false;
  Window* owner_ = nullptr;
};

}  // namespace diascope::ui
