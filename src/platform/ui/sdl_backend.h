#pragma once
// The SDL2 back end: real windows on a real display, real time.
//
// What it provides (backend.h's contract), and how:
// - clock(): the machine's monotonic high-resolution counter.
// - poll()/wait_until(): SDL's event queue; waiting sleeps in SDL with a
//   timeout (no busy loop). wake() pushes an SDL user event, which SDL
//   allows from any thread. SDL's own signal handlers are switched off
//   (the termination signals belong to the program's clean-up).
// - displays(): SDL's display bounds, the primary first.
//   When the X server lists more monitors than SDL sees (RandR monitors
//   that share one output, X screens joined by Xinerama), the server's
//   Xinerama list, which also has the primary first.
// - capture_desktop(): the X11 root window's pixels through Xlib, read
//   before our windows are mapped; black without an X server.
// - create_window(): FullScreen is a borderless window at the display's
//   native size, raised above the others and given keyboard focus; Blank a
//   black borderless window (its input is reported like any other's); Dialog and Popup
//   ordinary SDL windows (a Dialog asked to stay on top is kept above the
//   others; a Popup captures the pointer once it has the focus). Each of these draws into SDL's window surface: upload() copies
//   the rectangle into it, present() sends the rectangles uploaded since
//   the last present to the screen in one call (on X11, shared-memory
//   images of just those rectangles), once per frame, without vsync (the
//   caller paces its frames). The surface needs no graphics driver and
//   costs about one copy a frame more than the upload itself, where a
//   renderer and a streaming texture cost a whole-window copy and
//   composition per frame on a machine without graphics acceleration.
//   After an expose the whole surface is presented again before the
//   ExposeEvent is reported.
//   Embedded draws into a foreign X11 window through a connection of our
//   own (x11_display.h): it follows the window's size (ResizeEvent),
//   reports its destruction (HostGoneEvent) and selects none of its input.
// - focus(): raises the window and gives it the keyboard focus.
// - set_cursor_visible(), warp_pointer(): SDL_ShowCursor and
//   SDL_WarpMouseGlobal; the motion event the warp causes is dropped.
// - Keys: SDL key codes become virtual-key codes (keys.h); held keys repeat
//   as further key-down events.
//
// Optional parts: foreign windows need X11 (capabilities().foreign_windows
// says whether they work); desktop capture needs an X server.
//
// Error codes of create_window: kSdlWindowFailed (SDL could not make the
// window or its surface), kSdlNoHostWindow (the foreign
// window does not exist, cannot be drawn into, or there is no X server).
#include <memory>

#include "common/result.h"
#include "platform/ui/backend.h"

namespace diascope::ui {

inline constexpr int kSdlNoDisplay = 1;
inline constexpr int kSdlWindowFailed = 2;
inline constexpr int kSdlNoHostWindow = 3;

// Starts SDL's video (and events); fails (kSdlNoDisplay) with SDL's text
// when there is no display to open. One at a time per process.
Result<std::unique_ptr<Backend>> MakeSdlBackend();

// Whether a display is there to be opened (DISPLAY or WAYLAND_DISPLAY set).
bool DisplayAvailable();

}  // namespace diascope::ui
