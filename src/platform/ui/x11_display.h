#pragma once
// Our own connection to the X server, beside SDL's. The SDL back end uses
// it for what SDL cannot do for us: reading the desktop's pixels, listing
// the monitors of a multi-screen (Xinerama) desktop that SDL sees as one,
// and drawing into a window that belongs to another program (a
// screen-saver host or a settings dialog's preview).
//
// Why a connection of our own: every X error on SDL's connection goes to
// SDL's handler, which ends the process. A foreign window can vanish at any
// moment, so every call that touches one must be able to fail quietly;
// here the errors of this connection are caught, and the errors of every
// other connection still go to the handler that was there before.
//
// Only the user-interface thread calls into it, except the watcher (see
// Watch), which never calls Xlib.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "common/geometry.h"
#include "common/result.h"
#include "platform/graphics/bitmap.h"
#include "platform/ui/backend.h"

namespace diascope::ui::x11 {

class HostWindow;

class Display {
 public:
  // nullptr when no X server can be reached (no DISPLAY, Wayland only).
  static std::unique_ptr<Display> Open();
  ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  // The monitors of the desktop in desktop coordinates, as Xinerama lists
  // them (the server lists the primary first); empty without Xinerama.
  std::vector<TRect> Monitors();

  // The root window's pixels in `rect` (desktop coordinates) as 32-bit
  // BGRX; black where the desktop has no pixels or they cannot be read.
  platform::Bitmap Capture(const TRect& rect);

  // Starts drawing into the foreign window `host` for our window `id`;
  // an Error when it does not exist (or cannot be drawn into).
  Result<std::unique_ptr<HostWindow>> Attach(uint64_t host, WindowId id);

  // The events of the host windows that have arrived (resized, exposed,
  // destroyed), in order, without waiting.
  std::vector<Event> TakeEvents();
  // Whether events have been read from the server and wait in Xlib's
  // queue, where watching the connection cannot see them.
  bool EventsQueued();

  // Calls `arrived` on a thread of its own whenever the server has sent
  // something on this connection, once until TakeEvents has read it.
  void Watch(std::function<void()> arrived);

 private:
  friend class HostWindow;
  struct Impl;
  explicit Display(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// A foreign window we draw into. Pixels are kept in an image of the
// window's size (shared memory with the server when it offers it) and put
// on the window at present().
class HostWindow {
 public:
  ~HostWindow();
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  WindowId id() const { return id_; }
  TSize size() const;
  void upload(const platform::Bitmap& pixels, const TRect& rect);
  void present();
  // Puts the whole image on the window again (shown, uncovered).
  void repaint();

 private:
  friend class Display;
  struct Image;
  HostWindow(Display::Impl& display, uint64_t host, WindowId id);
  bool Create(TSize size);  // (re)makes the image at `size`, black
  void Put(const TRect& rect);

  Display::Impl& display_;
  uint64_t host_;
  WindowId id_;
  std::unique_ptr<Image> image_;
  void* gc_ = nullptr;  // the graphics context we put images with
  TRect dirty_{};
  bool gone_ = false;
};

}  // namespace diascope::ui::x11
