#pragma once
// The driver contract of a user-interface back end.
//
// A back end gives the user-interface loop (loop.h) what only the system
// has: time, a way to wait, input, windows on the screen, the pointer and
// the desktop's pixels. Two back ends exist: SDL2 (sdl_backend.h, a real
// display and real time) and headless (headless_backend.h, no display and a
// virtual clock). The loop and everything above it are written against this
// contract only.
//
// Termination signals are not the back end's: the program's clean-up
// (platform/system/termination_cleanup.h) owns SIGTERM, SIGINT and SIGHUP,
// and a back end must not install handlers of its own for them.
//
// Threads. Every entry point is called on the user-interface thread (the
// thread that made the loop) except wake(), which any thread may call.
//
// Entry points, mandatory unless marked optional:
// - clock(): the back end's clock; the loop's timers and the transition
//   stopwatches read it. Real time on SDL, virtual time headless.
// - poll(): hands over the input and window events that have arrived, in
//   order, without waiting. An empty vector when there are none.
// - wait_until(deadline): waits until an event may be pending, wake() was
//   called, or the clock reaches `deadline` (milliseconds of clock(); may be
//   +infinity). It may return early for no reason; callers loop. It must
//   not spin: on SDL it sleeps in the system. Headless, it moves the virtual
//   clock forward to the deadline or to the next scripted event, whichever
//   comes first, and returns at once. It answers false only when it knows
//   that nothing can ever happen any more (headless, nothing scripted and
//   no deadline): the caller must stop waiting then.
// - wake(): makes a running or the next wait_until return soon. Any thread;
//   safe to call at any time, also while no one waits.
// - displays(): the bounds of every display in desktop coordinates, the
//   primary first. Never empty: headless has one of its configured size.
// - capture_desktop(rect): the desktop's pixels in `rect` (32-bit), read as
//   they are now; black where nothing can be read (no X server, Wayland
//   without XWayland). Call it before our own windows are mapped.
// - create_window(spec): a window driver for `spec`, hidden until shown.
//   On failure it returns an Error (no display, the foreign window does not
//   exist); nothing is left behind.
// - set_cursor_visible(on), warp_pointer(p): the pointer's look and place
//   (desktop coordinates). warp_pointer delivers no mouse-move event of its
//   own: a handler sees the pointer's new place with the next real move.
// - capabilities(): what the back end can do (below).
//
// A window driver (WindowDriver) belongs to one window: show()/hide(),
// size(), and the two drawing calls. upload(pixels, rect) copies `rect` of
// `pixels` (32-bit, window coordinates, the same rectangle on both sides)
// into what the window will show; present() puts everything uploaded since
// the last present() on screen in one step. Only uploaded rectangles are
// copied, so a frame that changes a small part costs little. Headless keeps
// the window's picture in a bitmap and charges each present() the frame
// cost in virtual time.
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "common/clock.h"
#include "common/geometry.h"
#include "common/result.h"
#include "platform/graphics/bitmap.h"
#include "platform/ui/keys.h"

namespace diascope::ui {

using WindowId = uint32_t;

// Events a back end reports. Positions are window client coordinates.
struct KeyEvent {
  WindowId window = 0;
  uint16_t key = 0;  // a virtual-key code (keys.h)
  TShiftState shift;
  bool down = true;
};
struct MouseMoveEvent {
  WindowId window = 0;
  int32_t x = 0;
  int32_t y = 0;
  TShiftState shift;
};
struct MouseButtonEvent {
  WindowId window = 0;
  TMouseButton button = TMouseButton::mbLeft;
  int32_t x = 0;
  int32_t y = 0;
  TShiftState shift;
  bool down = true;
};
// The window manager asks the window to close (its close button, Alt+F4).
struct CloseRequestEvent {
  WindowId window = 0;
};
// The window's client area has a new size (a host window resized).
struct ResizeEvent {
  WindowId window = 0;
  TSize size;
};
// What the window showed must be drawn again (uncovered, exposed).
struct ExposeEvent {
  WindowId window = 0;
};
// A foreign window we draw into has been destroyed by its owner.
struct HostGoneEvent {
  WindowId window = 0;
};
using Event = std::variant<KeyEvent, MouseMoveEvent, MouseButtonEvent, CloseRequestEvent, ResizeEvent, ExposeEvent, HostGoneEvent>;

enum class WindowKind : uint8_t {
  FullScreen,  // borderless, covering `bounds` (a display), above other windows, takes input
  Blank,       // borderless, covering `bounds` (the other displays); its owner decides what its input means
  Dialog,      // a framed window with a caption; its client area is `bounds`
  Popup,       // borderless, above everything, takes the pointer while shown (menus)
  Embedded,    // draws into the foreign window `host`, at its size; takes no input
};

struct WindowSpec {
  WindowKind kind = WindowKind::FullScreen;
  std::string caption;
  TRect bounds;           // desktop coordinates; for Embedded, ignored (the host's size)
  uint64_t host = 0;      // Embedded: the foreign window (an X11 window id)
  bool centred = false;   // Dialog: centre on the primary display instead of `bounds`' place
  bool on_top = false;    // Dialog: stays above other windows (those of a full-screen show too)
};

class WindowDriver {
 public:
  virtual ~WindowDriver() = default;
  virtual WindowId id() const = 0;
  virtual void show() = 0;
  virtual void hide() = 0;
  // The client area's size now.
  virtual TSize size() const = 0;
  virtual void upload(const platform::Bitmap& pixels, const TRect& rect) = 0;
  virtual void present() = 0;
  // Optional: the window's caption.
  virtual void set_caption(const std::string& /*caption*/) {}
  // Optional: raises the window and gives it the keyboard focus (when a
  // modal window over it has closed).
  virtual void focus() {}
};

struct BackendCapabilities {
  bool real_display = false;   // windows appear on a screen a person sees
  bool virtual_time = false;   // the clock is virtual (headless)
  bool foreign_windows = false;  // Embedded windows are supported
  bool desktop_capture = false;  // capture_desktop reads real pixels
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual TTEClock& clock() = 0;
  virtual std::vector<Event> poll() = 0;
  virtual bool wait_until(double deadline) = 0;
  virtual void wake() = 0;
  virtual std::vector<TRect> displays() = 0;
  virtual platform::Bitmap capture_desktop(const TRect& rect) = 0;
  virtual Result<std::unique_ptr<WindowDriver>> create_window(const WindowSpec& spec) = 0;
  virtual void set_cursor_visible(bool visible) = 0;
  virtual void warp_pointer(TPoint desktop_point) = 0;
  virtual BackendCapabilities capabilities() const = 0;
};

inline constexpr double kForever = std::numeric_limits<double>::infinity();

}  // namespace diascope::ui
