/*
 * Joins a driver from the back end to overridable handlers. The constructor creates the driver and
 * registers it with the loop; Dispatch then turns each event into a handler call. A close request
 * or WM_CLOSE goes through Close, which may be refused, while ForceClose skips the question. Once
 * closed, a window takes no more events and cannot be shown again.
 */
#include "platform/ui/window.h"

#include <type_traits>

namespace diascope::ui {

Window::Window(Loop& loop, const WindowSpec& spec) : MessageTarget(loop), spec_(spec) {
  auto made = loop.backend().create_window(spec);
  if (made) {
    driver_ = std::move(made).value();
    loop.RegisterWindow(driver_->id(), this);
  } else {
    // With no driver the object stays usable: drawing does nothing, ClientSize is empty, yet Show
    // still calls OnShow.
    create_error_ = made.error();
  }
}

Window::~Window() {
  if (driver_) {
    // Unregistered while the driver still exists, since its id is the key.
    loop().UnregisterWindow(driver_->id());
    driver_->hide();
  }
}

void Window::Show() {
  if (visible_ || closed_) return;
  visible_ = true;
  if (driver_) driver_->show();
  OnShow();
}

void Window::Hide() {
  if (!visible_) return;
  visible_ = false;
  if (driver_) driver_->hide();
}

TSize Window::ClientSize() const { return driver_ ? driver_->size() : TSize{}; }

void Window::Update(const platform::Bitmap& pixels, const TRect& rect) {
  if (driver_) driver_->upload(pixels, rect);
}

void Window::Present() {
  if (driver_) driver_->present();
}

void Window::TakeFocus() {
  if (driver_ && visible_) driver_->focus();
}

bool Window::Close() {
  // A second close succeeds without asking OnCloseQuery again.
  if (closed_) return true;
  if (!OnCloseQuery()) return false;
  ForceClose();
  return true;
}

void Window::ForceClose() {
  if (closed_) return;
  // OnClose runs first, while the window is still shown and not yet marked closed.
  OnClose();
  Hide();
  closed_ = true;
}

void Window::OnHostGone() { ForceClose(); }
void Window::OnOutsideClick() { ForceClose(); }

void Window::HandleMessage(const Message& message) {
  if (message.Msg == WM_CLOSE) {
    // A refused close ends here too; OnMessage does not see WM_CLOSE.
    Close();
    return;
  }
  OnMessage(message);
}

void Window::Dispatch(const Event& event) {
  if (closed_) return;
  std::visit(
      [this](const auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, KeyEvent>) {
          // Handlers take the key by reference, so they get a copy to change; the event stays as
          // it was.
          uint16_t key = e.key;
          if (e.down) {
            OnKeyDown(key, e.shift);
          } else {
            OnKeyUp(key, e.shift);
          }
        } else if constexpr (std::is_same_v<E, MouseMoveEvent>) {
          OnMouseMove(e.shift, e.x, e.y);
        } else if constexpr (std::is_same_v<E, MouseButtonEvent>) {
          if (e.down) {
            OnMouseDown(e.button, e.shift, e.x, e.y);
          } else {
            OnMouseUp(e.button, e.shift, e.x, e.y);
          }
        } else if constexpr (std::is_same_v<E, CloseRequestEvent>) {
          Close();
        } else if constexpr (std::is_same_v<E, ResizeEvent>) {
          OnResize(e.size);
        } else if constexpr (std::is_same_v<E, ExposeEvent>) {
          OnExpose();
        } else if constexpr (std::is_same_v<E, HostGoneEvent>) {
          OnHostGone();
        }
      },
      event);
}

}  // namespace diascope::ui
