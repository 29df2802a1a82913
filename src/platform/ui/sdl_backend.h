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
// - capture_desktop(): the X11 root window's pixels through Xlib, read
//   before our windows are mapped; black without an X server.
// - create_window(): FullScreen is a borderless window at the display's
//   native size, raised above the others and given keyboard focus; Blank a
//   black borderless window with no input; Dialog and Popup ordinary SDL
//   windows; Embedded draws into a foreign X11 window (SDL_CreateWindowFrom)
//   and follows its size. Each window has an SDL renderer and one streaming
//   texture of its size: upload() copies the rectangle into the texture,
//   present() copies the texture to the screen and presents, once per
//   frame.
// - set_cursor_visible(), warp_pointer(): SDL_ShowCursor and
//   SDL_WarpMouseGlobal; the motion event the warp causes is dropped.
//
// Optional parts: foreign windows need X11 (capabilities().foreign_windows
// says whether they work); desktop capture needs an X server.
#include <memory>

#include "common/result.h"
#include "platform/ui/backend.h"

namespace diascope::ui {

// Starts SDL's video (and events); fails with SDL's text when there is no
// display to open.
Result<std::unique_ptr<Backend>> MakeSdlBackend();

// Whether a display is there to be opened (DISPLAY or WAYLAND_DISPLAY set).
bool DisplayAvailable();

}  // namespace diascope::ui
