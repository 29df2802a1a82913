#include "platform/ui/sdl_backend.h"

#include <SDL.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/system/screen.h"
#include "platform/ui/x11_display.h"

namespace diascope::ui {

namespace {

// The key under which an SDL window carries its driver.
constexpr const char* kDriverKey = "diascope.driver";

// SDL's key codes as virtual-key codes. Letters and digits are named by
// the key's unshifted symbol, so Shift+1 is still '1'.
uint16_t VirtualKey(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return static_cast<uint16_t>('A' + (key - SDLK_a));
  if (key >= SDLK_0 && key <= SDLK_9) return static_cast<uint16_t>('0' + (key - SDLK_0));
  if (key >= SDLK_F1 && key <= SDLK_F12) return static_cast<uint16_t>(VK_F1 + (key - SDLK_F1));
  if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return static_cast<uint16_t>(VK_NUMPAD0 + 1 + (key - SDLK_KP_1));
  switch (key) {
    case SDLK_KP_0: return VK_NUMPAD0;
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_END: return VK_END;
    case SDLK_HOME: return VK_HOME;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT: return VK_MENU;
    case SDLK_PAUSE: return VK_PAUSE;
    case SDLK_CAPSLOCK: return VK_CAPITAL;
    case SDLK_LGUI:
    case SDLK_RGUI: return VK_LWIN;
    case SDLK_APPLICATION: return VK_APPS;
    default: return VK_NONAME;  // still a key: "any key" counts it
  }
}

TShiftState ShiftState(Uint16 mod, Uint32 buttons) {
  TShiftState s;
  if (mod & KMOD_SHIFT) s.include(TShiftStateMember::ssShift);
  if (mod & KMOD_ALT) s.include(TShiftStateMember::ssAlt);
  if (mod & KMOD_CTRL) s.include(TShiftStateMember::ssCtrl);
  if (buttons & SDL_BUTTON_LMASK) s.include(TShiftStateMember::ssLeft);
  if (buttons & SDL_BUTTON_RMASK) s.include(TShiftStateMember::ssRight);
  if (buttons & SDL_BUTTON_MMASK) s.include(TShiftStateMember::ssMiddle);
  return s;
}

TMouseButton Button(Uint8 button) {
  if (button == SDL_BUTTON_LEFT) return TMouseButton::mbLeft;
  if (button == SDL_BUTTON_RIGHT) return TMouseButton::mbRight;
  return TMouseButton::mbMiddle;
}

Error SdlError(int code, const char* what) { return Error{code, std::string(what) + ": " + SDL_GetError()}; }

// One back end at a time: SDL and the X error handler are the process's.
std::atomic<bool> g_running{false};

}  // namespace

// A driver on the back end's list of live windows (a quit asks each of
// them to close).
class ListedDriver : public WindowDriver {
 public:
  explicit ListedDriver(std::vector<WindowDriver*>& list) : list_(list) { list_.push_back(this); }
  ~ListedDriver() override { std::erase(list_, this); }

 private:
  std::vector<WindowDriver*>& list_;
};

// A window of our own: an SDL window whose picture is SDL's window
// surface. Uploads copy rectangles into the surface; a present sends just
// the rectangles uploaded since the last one to the screen (on X11 through
// shared memory), so a frame that changes a small part costs little.
class SdlWindow : public ListedDriver {
 public:
  SdlWindow(std::vector<WindowDriver*>& list, WindowId id, WindowKind kind, SDL_Window* window, TSize size)
      : ListedDriver(list), id_(id), kind_(kind), window_(window), size_(size) {
    SDL_SetWindowData(window_, kDriverKey, this);
  }
  ~SdlWindow() override {
    if (kind_ == WindowKind::Popup && visible_) SDL_CaptureMouse(SDL_FALSE);
    SDL_DestroyWindow(window_);
  }

  WindowId id() const override { return id_; }
  WindowKind kind() const { return kind_; }
  bool visible() const { return visible_; }

  void show() override {
    visible_ = true;
    SDL_ShowWindow(window_);
    if (kind_ != WindowKind::Blank) {
      SDL_RaiseWindow(window_);
      SDL_SetWindowInputFocus(window_);
    }
    represent();
  }
  void hide() override {
    if (kind_ == WindowKind::Popup && visible_) SDL_CaptureMouse(SDL_FALSE);
    visible_ = false;
    SDL_HideWindow(window_);
  }
  TSize size() const override { return size_; }

  void upload(const platform::Bitmap& pixels, const TRect& rect) override {
    SDL_Surface* surface = Surface();
    if (!surface) return;
    const TRect r = IntersectRect(IntersectRect(rect, Bounds(0, 0, surface->w, surface->h)), pixels.bounds());
    if (r.IsEmpty()) return;
    const bool locked = SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) == 0;
    uint8_t* base = static_cast<uint8_t*>(surface->pixels);
    const size_t pitch = static_cast<size_t>(surface->pitch);
    const bool same = pixels.format() == platform::PixelFormat::pf32bit && surface->format->format == SDL_PIXELFORMAT_RGB888;
    for (int y = r.Top; y < r.Bottom; ++y) {
      uint8_t* to = base + static_cast<size_t>(y) * pitch;
      if (same) {
        // Our pixels are the window's as they are.
        std::memcpy(to + static_cast<size_t>(r.Left) * 4, pixels.row32(y) + r.Left, static_cast<size_t>(r.Width()) * 4);
        continue;
      }
      row_.resize(static_cast<size_t>(r.Width()));
      pixels.read_row_bgrx(y, r.Left, r.Width(), row_.data());
      SDL_ConvertPixels(r.Width(), 1, SDL_PIXELFORMAT_RGB888, row_.data(), r.Width() * 4, surface->format->format,
                        to + static_cast<size_t>(r.Left) * surface->format->BytesPerPixel, static_cast<int>(pitch));
    }
    if (locked) SDL_UnlockSurface(surface);
    dirty_.push_back(SDL_Rect{r.Left, r.Top, r.Width(), r.Height()});
  }

  void present() override {
    if (dirty_.empty() || !Surface()) return;
    SDL_UpdateWindowSurfaceRects(window_, dirty_.data(), static_cast<int>(dirty_.size()));
    dirty_.clear();
  }

  // Everything the window shows, again (after an expose).
  void represent() {
    if (!Surface()) return;
    SDL_UpdateWindowSurface(window_);
    dirty_.clear();
  }

  void set_caption(const std::string& caption) override { SDL_SetWindowTitle(window_, caption.c_str()); }
  void focus() override {
    if (!visible_) return;
    SDL_RaiseWindow(window_);
    SDL_SetWindowInputFocus(window_);
  }

  TPoint position() const {
    TPoint p;
    SDL_GetWindowPosition(window_, &p.X, &p.Y);
    return p;
  }

 private:
  // The window's surface; SDL makes it anew after a size change.
  SDL_Surface* Surface() {
    SDL_Surface* s = SDL_GetWindowSurface(window_);
    if (s && s != surface_) {
      // A new surface holds anything: the window starts black.
      SDL_FillRect(s, nullptr, 0);
      surface_ = s;
    }
    return s;
  }

  WindowId id_;
  WindowKind kind_;
  SDL_Window* window_;
  SDL_Surface* surface_ = nullptr;
  TSize size_;
  bool visible_ = false;
  std::vector<SDL_Rect> dirty_;   // uploaded since the last present
  std::vector<uint32_t> row_;     // a row of a bitmap of another pixel format
};

// A foreign window we draw into. Shown or hidden is ours only: the host's
// own window is never mapped or unmapped by us; while hidden we draw
// nothing into it.
class EmbeddedWindow : public ListedDriver {
 public:
  EmbeddedWindow(std::vector<WindowDriver*>& list, std::unique_ptr<x11::HostWindow> host)
      : ListedDriver(list), host_(std::move(host)) {}
  WindowId id() const override { return host_->id(); }
  void show() override {
    visible_ = true;
    host_->repaint();
  }
  void hide() override { visible_ = false; }
  TSize size() const override { return host_->size(); }
  void upload(const platform::Bitmap& pixels, const TRect& rect) override { host_->upload(pixels, rect); }
  void present() override {
    if (visible_) host_->present();
  }

 private:
  std::unique_ptr<x11::HostWindow> host_;
  bool visible_ = false;
};

class SdlBackend : public Backend {
 public:
  SdlBackend(Uint32 wake_event, SDL_Window* wake_window, std::unique_ptr<x11::Display> x)
      : wake_event_(wake_event), wake_window_(wake_window), x_(std::move(x)) {
    if (x_) x_->Watch([this] { wake(); });
  }
  ~SdlBackend() override {
    x_.reset();  // stops the watcher before SDL goes
    SDL_DestroyWindow(wake_window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    g_running = false;
  }

  TTEClock& clock() override { return clock_; }

  std::vector<Event> poll() override {
    std::vector<Event> out;
    bool closed = false;  // a window close came with this batch
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (e.type == wake_event_) {
        wake_pending_ = false;
        continue;
      }
      switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
          if (SdlWindow* w = TakingInput(e.key.windowID)) {
            // A key's shift state names the modifier keys only, as the
            // framework's key events do; the mouse buttons are for mouse events.
            out.push_back(
                KeyEvent{w->id(), VirtualKey(e.key.keysym.sym), ShiftState(e.key.keysym.mod, 0), e.type == SDL_KEYDOWN});
          }
          break;
        case SDL_MOUSEMOTION: {
          buttons_ = e.motion.state;
          SdlWindow* w = TakingInput(e.motion.windowID);
          if (!w) break;
          // The warp's own move is the first one at its target; moves
          // before it are real ones made before the warp.
          const TPoint at = w->position();
          if (warp_target_ && at.X + e.motion.x == warp_target_->X && at.Y + e.motion.y == warp_target_->Y) {
            warp_target_.reset();
            break;
          }
          out.push_back(MouseMoveEvent{w->id(), e.motion.x, e.motion.y, ShiftState(SDL_GetModState(), buttons_)});
          break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
          const bool down = e.type == SDL_MOUSEBUTTONDOWN;
          if (down) {
            buttons_ |= SDL_BUTTON(e.button.button);
          } else {
            buttons_ &= ~SDL_BUTTON(e.button.button);
          }
          if (SdlWindow* w = TakingInput(e.button.windowID)) {
            out.push_back(MouseButtonEvent{w->id(), Button(e.button.button), e.button.x, e.button.y,
                                           ShiftState(SDL_GetModState(), buttons_), down});
          }
          break;
        }
        case SDL_WINDOWEVENT:
          WindowEvent(e.window, out, closed);
          break;
        case SDL_QUIT:
          // The session asks the program to end: every window is asked to
          // close, unless a window's own close brought this.
          if (!closed) {
            for (WindowDriver* d : drivers_) out.push_back(CloseRequestEvent{d->id()});
          }
          break;
        default:
          break;
      }
    }
    if (x_) {
      for (Event& e : x_->TakeEvents()) out.push_back(std::move(e));
    }
    return out;
  }

  bool wait_until(double deadline) override {
    // What Xlib has already read from our connection is invisible to both
    // SDL's wait and our watcher.
    if (x_ && x_->EventsQueued()) return true;
    const double left = deadline - clock_.NowMilliseconds();
    if (left <= 0) return true;
    if (left >= static_cast<double>(kLongestWait)) {
      SDL_WaitEventTimeout(nullptr, deadline == kForever ? -1 : kLongestWait);
    } else {
      // Rounded up: a wait that ends just before the deadline would only
      // be followed by another one.
      SDL_WaitEventTimeout(nullptr, static_cast<int>(std::ceil(left)));
    }
    return true;
  }

  void wake() override {
    if (wake_pending_.exchange(true)) return;  // one on its way is enough
    SDL_Event e{};
    e.type = wake_event_;
    if (SDL_PushEvent(&e) != 1) wake_pending_ = false;
  }

  std::vector<TRect> displays() override {
    std::vector<TRect> sdl;
    const int count = SDL_GetNumVideoDisplays();
    for (int i = 0; i < count; ++i) {
      SDL_Rect r;
      if (SDL_GetDisplayBounds(i, &r) == 0) sdl.push_back(Bounds(r.x, r.y, r.w, r.h));
    }
    // SDL sees one display for RandR monitors that share an output and for
    // X screens joined by Xinerama; its own list (the primary first) is
    // used whenever it sees them all.
    if (x_) {
      std::vector<TRect> monitors = x_->Monitors();
      if (monitors.size() > sdl.size()) return monitors;
    }
    if (sdl.empty()) sdl.push_back(Bounds(0, 0, 1024, 768));
    return sdl;
  }

  platform::Bitmap capture_desktop(const TRect& rect) override {
    if (!x_) return platform::Bitmap(rect.Width(), rect.Height());
    return x_->Capture(rect);
  }

  Result<std::unique_ptr<WindowDriver>> create_window(const WindowSpec& spec) override {
    const WindowId id = next_id_++;
    if (spec.kind == WindowKind::Embedded) {
      if (!x_) return Error{kSdlNoHostWindow, "Drawing into another window needs an X server."};
      auto host = x_->Attach(spec.host, id);
      if (!host) return host.error();
      return std::unique_ptr<WindowDriver>(std::make_unique<EmbeddedWindow>(drivers_, std::move(host).value()));
    }
    const TSize size = spec.bounds.Size();
    if (size.Width <= 0 || size.Height <= 0) return Error{kSdlWindowFailed, "The window has no size."};
    Uint32 flags = SDL_WINDOW_HIDDEN;
    int x = spec.bounds.Left, y = spec.bounds.Top;
    switch (spec.kind) {
      case WindowKind::FullScreen:
      case WindowKind::Blank:
        flags |= SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_SKIP_TASKBAR;
        break;
      case WindowKind::Popup:
        flags |= SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_POPUP_MENU;
        break;
      case WindowKind::Dialog:
        if (spec.centred) x = y = static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(0));
        if (spec.on_top) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
        break;
      case WindowKind::Embedded:
        break;
    }
    SDL_Window* window = SDL_CreateWindow(spec.caption.c_str(), x, y, size.Width, size.Height, flags);
    if (!window) return SdlError(kSdlWindowFailed, "The window could not be made");
    if (!SDL_GetWindowSurface(window)) {
      Error error = SdlError(kSdlWindowFailed, "The window's picture could not be made");
      SDL_DestroyWindow(window);
      return error;
    }
    return std::unique_ptr<WindowDriver>(std::make_unique<SdlWindow>(drivers_, id, spec.kind, window, size));
  }

  void set_cursor_visible(bool visible) override { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

  void warp_pointer(TPoint p) override {
    // A pointer already there does not move, and brings no move to drop.
    TPoint now;
    SDL_GetGlobalMouseState(&now.X, &now.Y);
    if (now == p) return;
    SDL_WarpMouseGlobal(p.X, p.Y);
    warp_target_ = p;
  }

  BackendCapabilities capabilities() const override {
    BackendCapabilities c;
    c.real_display = true;
    c.foreign_windows = x_ != nullptr;
    c.desktop_capture = x_ != nullptr;
    return c;
  }

 private:
  // SDL's wait takes an int of milliseconds; longer waits are taken in
  // parts (the caller waits again).
  static constexpr int kLongestWait = 1 << 30;

  static SdlWindow* Find(Uint32 sdl_id) {
    SDL_Window* w = SDL_GetWindowFromID(sdl_id);
    return w ? static_cast<SdlWindow*>(SDL_GetWindowData(w, kDriverKey)) : nullptr;
  }
  // The window an input event is for. A Blank window's input is reported
  // too: it covers a display of the show's, and its owner decides.
  static SdlWindow* TakingInput(Uint32 sdl_id) { return Find(sdl_id); }

  void WindowEvent(const SDL_WindowEvent& e, std::vector<Event>& out, bool& closed) {
    SdlWindow* w = Find(e.windowID);
    if (!w) return;
    switch (e.event) {
      case SDL_WINDOWEVENT_CLOSE:
        closed = true;
        out.push_back(CloseRequestEvent{w->id()});
        break;
      case SDL_WINDOWEVENT_EXPOSED:
      case SDL_WINDOWEVENT_RESTORED:
        // What was presented last is still in the window's surface.
        w->represent();
        out.push_back(ExposeEvent{w->id()});
        break;
      case SDL_WINDOWEVENT_FOCUS_GAINED:
        // A menu takes the pointer while it is up, so that a click outside
        // it reaches it (and closes it). SDL captures for the focused
        // window only, so this waits for the focus.
        if (w->kind() == WindowKind::Popup && w->visible()) SDL_CaptureMouse(SDL_TRUE);
        break;
      default:
        break;
    }
  }

  HighResolutionClock clock_;
  Uint32 wake_event_;
  std::atomic<bool> wake_pending_{false};
  SDL_Window* wake_window_;
  std::unique_ptr<x11::Display> x_;
  std::vector<WindowDriver*> drivers_;
  WindowId next_id_ = 1;
  std::optional<TPoint> warp_target_;  // where a warp sent the pointer, until its move has come
  Uint32 buttons_ = 0;  // the mouse buttons held, as the events so far say
};

Result<std::unique_ptr<Backend>> MakeSdlBackend() {
  // Without a display SDL would fall back on a video driver that shows
  // nothing (and a show would run unseen until it is killed). A driver
  // asked for by name is tried all the same.
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (!DisplayAvailable() && !(driver && *driver))
    return Error{kSdlNoDisplay, "DISPLAY and WAYLAND_DISPLAY are not set"};
  if (g_running.exchange(true)) return Error{kSdlNoDisplay, "The display is already open."};
  // The termination signals belong to the program's clean-up.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // We are the screen saver: the system's own blanking and power saving
  // must go on as they would without us.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // A click that gives a window the focus is a click all the same: SDL
  // would drop it, and a click on the show must always count.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // Window surfaces are the system's own shared-memory images, not a
  // graphics renderer behind them (which, without a graphics card, is a
  // software renderer copying every frame twice more).
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    g_running = false;
    return SdlError(kSdlNoDisplay, "The display could not be opened");
  }
  const Uint32 wake_event = SDL_RegisterEvents(1);
  // SDL sleeps in the system only while it has a window to send its
  // wake-up to; without one it looks for events every millisecond. This
  // hidden window is that window whenever we have none of our own shown
  // (before the first, a preview drawn into a host's window).
  SDL_Window* wake_window = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
  if (wake_event == static_cast<Uint32>(-1) || !wake_window) {
    Error error = SdlError(kSdlNoDisplay, "The display could not be opened");
    if (wake_window) SDL_DestroyWindow(wake_window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    g_running = false;
    return error;
  }
  // Opened after SDL so that SDL's X error handler is the one ours hands
  // other connections' errors to.
  auto backend = std::make_unique<SdlBackend>(wake_event, wake_window, x11::Display::Open());
  const std::vector<TRect> displays = backend->displays();
  platform::set_screen_size({displays.front().Width(), displays.front().Height()});
  return std::unique_ptr<Backend>(std::move(backend));
}

bool DisplayAvailable() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

}  // namespace diascope::ui
