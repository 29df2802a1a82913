#include "platform/ui/x11_display.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xinerama.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <bit>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/ui/sdl_backend.h"

namespace diascope::ui::x11 {

namespace {

// Xlib has one error handler for the whole process. Ours takes the errors
// of our own connection (remembering the last one, so that a caller can
// see that its request failed) and hands every other connection's errors,
// SDL's, to the handler that was installed before us.
::Display* g_ours = nullptr;
int g_last_error = 0;
XErrorHandler g_previous = nullptr;

int OnXError(::Display* display, XErrorEvent* error) {
  if (display == g_ours) {
    g_last_error = error->error_code;
    return 0;
  }
  return g_previous ? g_previous(display, error) : 0;
}

// One channel of a pixel value as 8 bits, by the visual's mask.
uint32_t ToByte(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const int bits = std::popcount(mask);
  const unsigned long v = (pixel & mask) >> shift;
  if (bits >= 8) return static_cast<uint32_t>(v >> (bits - 8));
  return static_cast<uint32_t>(v * 255 / ((1ul << bits) - 1));
}

// An 8-bit channel as a part of a pixel value, by the visual's mask.
unsigned long FromByte(uint32_t byte, unsigned long mask) {
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const int bits = std::popcount(mask);
  const unsigned long v = bits >= 8 ? static_cast<unsigned long>(byte) << (bits - 8) : (byte * ((1ul << bits) - 1) + 127) / 255;
  return (v << shift) & mask;
}

// Whether an image's pixels are laid out as ours (B, G, R, X in memory), so
// rows can be copied as they are.
bool SameLayout(const XImage& image) {
  return image.bits_per_pixel == 32 && image.byte_order == LSBFirst && image.red_mask == 0xFF0000 &&
         image.green_mask == 0xFF00 && image.blue_mask == 0xFF;
}

}  // namespace

struct Display::Impl {
  ::Display* display = nullptr;
  bool shm = false;
  std::vector<HostWindow*> hosts;

  // The watcher: it waits for the connection to become readable, reports
  // it, and waits again only after TakeEvents has read what came, so that
  // unread data does not make it spin.
  std::thread watcher;
  int stop_fd = -1;
  std::mutex mutex;
  std::condition_variable drained_cv;
  bool drained = false;
  bool stopping = false;

  // Runs `request` and reports whether the server accepted it. Every
  // request of ours goes through here or is a round trip of its own, so an
  // error seen at the sync is this request's.
  template <typename F>
  bool Checked(F request) {
    g_last_error = 0;
    request();
    XSync(display, False);
    return g_last_error == 0;
  }
};

Display::Display(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

std::unique_ptr<Display> Display::Open() {
  // Only one connection of ours at a time: the error handler knows one.
  if (g_ours) return nullptr;
  ::Display* display = XOpenDisplay(nullptr);
  if (!display) return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->display = display;
  g_ours = display;
  g_previous = XSetErrorHandler(OnXError);
  int major = 0, minor = 0;
  Bool pixmaps = False;
  impl->shm = XShmQueryVersion(display, &major, &minor, &pixmaps) == True;
  return std::unique_ptr<Display>(new Display(std::move(impl)));
}

Display::~Display() {
  if (impl_->watcher.joinable()) {
    {
      std::lock_guard<std::mutex> lock(impl_->mutex);
      impl_->stopping = true;
    }
    impl_->drained_cv.notify_all();
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(impl_->stop_fd, &one, sizeof one);
    impl_->watcher.join();
  }
  if (impl_->stop_fd >= 0) close(impl_->stop_fd);
  XSetErrorHandler(g_previous);
  g_previous = nullptr;
  g_ours = nullptr;
  XCloseDisplay(impl_->display);
}

std::vector<TRect> Display::Monitors() {
  std::vector<TRect> out;
  int event_base = 0, error_base = 0;
  if (!XineramaQueryExtension(impl_->display, &event_base, &error_base) || !XineramaIsActive(impl_->display)) return out;
  int count = 0;
  XineramaScreenInfo* screens = XineramaQueryScreens(impl_->display, &count);
  for (int i = 0; i < count; ++i) {
    out.push_back(Bounds(screens[i].x_org, screens[i].y_org, screens[i].width, screens[i].height));
  }
  if (screens) XFree(screens);
  return out;
}

platform::Bitmap Display::Capture(const TRect& rect) {
  platform::Bitmap out(rect.Width(), rect.Height());
  ::Display* d = impl_->display;
  const Window root = DefaultRootWindow(d);
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(d, root, &attributes)) return out;
  const TRect r = IntersectRect(rect, Bounds(0, 0, attributes.width, attributes.height));
  if (r.IsEmpty()) return out;
  XImage* image = nullptr;
  if (!impl_->Checked([&] { image = XGetImage(d, root, r.Left, r.Top, r.Width(), r.Height(), AllPlanes, ZPixmap); }) ||
      !image) {
    if (image) XDestroyImage(image);
    return out;
  }
  const bool same = SameLayout(*image);
  for (int y = 0; y < r.Height(); ++y) {
    uint32_t* dst = out.row32(r.Top - rect.Top + y) + (r.Left - rect.Left);
    if (same) {
      const auto* src = reinterpret_cast<const uint32_t*>(image->data + static_cast<size_t>(y) * image->bytes_per_line);
      for (int x = 0; x < r.Width(); ++x) dst[x] = src[x] & 0xFFFFFF;
    } else {
      for (int x = 0; x < r.Width(); ++x) {
        const unsigned long p = XGetPixel(image, x, y);
        dst[x] = ToByte(p, image->red_mask) << 16 | ToByte(p, image->green_mask) << 8 | ToByte(p, image->blue_mask);
      }
    }
  }
  XDestroyImage(image);
  return out;
}

std::vector<Event> Display::TakeEvents() {
  std::vector<Event> out;
  ::Display* d = impl_->display;
  while (XPending(d) > 0) {
    XEvent e;
    XNextEvent(d, &e);
    for (HostWindow* host : impl_->hosts) {
      if (host->host_ != e.xany.window || host->gone_) continue;
      if (e.type == ConfigureNotify) {
        const TSize size{e.xconfigure.width, e.xconfigure.height};
        if (size == host->size()) continue;
        host->Create(size);
        out.push_back(ResizeEvent{host->id(), size});
      } else if (e.type == Expose) {
        // One report for a run of exposed rectangles: the last one.
        if (e.xexpose.count > 0) continue;
        host->repaint();
        out.push_back(ExposeEvent{host->id()});
      } else if (e.type == DestroyNotify) {
        host->gone_ = true;
        out.push_back(HostGoneEvent{host->id()});
      }
    }
  }
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->drained = true;
  }
  impl_->drained_cv.notify_all();
  return out;
}

bool Display::EventsQueued() { return XEventsQueued(impl_->display, QueuedAlready) > 0; }

void Display::Watch(std::function<void()> arrived) {
  if (impl_->watcher.joinable()) return;
  impl_->stop_fd = eventfd(0, EFD_CLOEXEC);
  if (impl_->stop_fd < 0) return;
  const int x_fd = ConnectionNumber(impl_->display);
  Impl* impl = impl_.get();
  impl_->watcher = std::thread([impl, x_fd, arrived = std::move(arrived)] {
    for (;;) {
      pollfd fds[2] = {{x_fd, POLLIN, 0}, {impl->stop_fd, POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) continue;
      if (fds[1].revents) return;
      if (!fds[0].revents) continue;
      {
        std::lock_guard<std::mutex> lock(impl->mutex);
        impl->drained = false;
      }
      arrived();
      std::unique_lock<std::mutex> lock(impl->mutex);
      impl->drained_cv.wait(lock, [impl] { return impl->drained || impl->stopping; });
      if (impl->stopping) return;
    }
  });
}

// The image we draw into: in shared memory when the server offers it (a
// full-screen host is 8 MB a frame), otherwise in our own memory.
struct HostWindow::Image {
  ::Display* display = nullptr;
  XImage* image = nullptr;
  XShmSegmentInfo shm{};
  bool shared = false;
  bool same_layout = false;
  uint32_t alpha = 0;  // set in every pixel for a window with an alpha channel

  ~Image() {
    if (!image) return;
    if (shared) {
      XShmDetach(display, &shm);
      XSync(display, False);
      XDestroyImage(image);
      shmdt(shm.shmaddr);
    } else {
      XDestroyImage(image);  // frees the pixels too
    }
  }
};

Result<std::unique_ptr<HostWindow>> Display::Attach(uint64_t host, WindowId id) {
  ::Display* d = impl_->display;
  const Window w = static_cast<Window>(host);
  char text[96];
  std::snprintf(text, sizeof text, "The window 0x%llx to draw into does not exist.", static_cast<unsigned long long>(host));
  if (host == 0) return Error{kSdlNoHostWindow, text};
  // Structure and exposure events can be selected by any number of clients,
  // so this takes nothing from the window's owner. No input is selected:
  // the keyboard and the pointer stay the owner's.
  XWindowAttributes attributes{};
  Status got = 0;
  if (!impl_->Checked([&] {
        XSelectInput(d, w, StructureNotifyMask | ExposureMask);
        got = XGetWindowAttributes(d, w, &attributes);
      }) ||
      !got) {
    return Error{kSdlNoHostWindow, text};
  }
  if (attributes.c_class == InputOnly) {
    std::snprintf(text, sizeof text, "The window 0x%llx cannot be drawn into.", static_cast<unsigned long long>(host));
    impl_->Checked([&] { XSelectInput(d, w, NoEventMask); });
    return Error{kSdlNoHostWindow, text};
  }
  auto made = std::unique_ptr<HostWindow>(new HostWindow(*impl_, host, id));
  GC gc = nullptr;
  if (impl_->Checked([&] { gc = XCreateGC(d, w, 0, nullptr); })) made->gc_ = gc;
  if (!made->gc_ || !made->Create({attributes.width, attributes.height})) {
    std::snprintf(text, sizeof text, "No image for the window 0x%llx could be made.", static_cast<unsigned long long>(host));
    return Error{kSdlNoHostWindow, text};
  }
  return made;
}

HostWindow::HostWindow(Display::Impl& display, uint64_t host, WindowId id) : display_(display), host_(host), id_(id) {
  display_.hosts.push_back(this);
}

HostWindow::~HostWindow() {
  std::erase(display_.hosts, this);
  image_.reset();
  // The graphics context is ours, not the window's: it outlives the window.
  if (gc_) XFreeGC(display_.display, static_cast<GC>(gc_));
  if (!gone_) display_.Checked([&] { XSelectInput(display_.display, static_cast<Window>(host_), NoEventMask); });
}

TSize HostWindow::size() const { return image_ ? TSize{image_->image->width, image_->image->height} : TSize{}; }

bool HostWindow::Create(TSize size) {
  image_.reset();
  dirty_ = {};
  ::Display* d = display_.display;
  XWindowAttributes attributes{};
  if (!display_.Checked([&] { XGetWindowAttributes(d, static_cast<Window>(host_), &attributes); })) return false;
  auto image = std::make_unique<Image>();
  image->display = d;
  if (display_.shm) {
    XImage* x = XShmCreateImage(d, attributes.visual, attributes.depth, ZPixmap, nullptr, &image->shm, size.Width, size.Height);
    if (x) {
      image->shm.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(x->bytes_per_line) * x->height, IPC_CREAT | 0600);
      void* memory = image->shm.shmid >= 0 ? shmat(image->shm.shmid, nullptr, 0) : reinterpret_cast<void*>(-1);
      if (memory != reinterpret_cast<void*>(-1)) {
        image->shm.shmaddr = x->data = static_cast<char*>(memory);
        image->shm.readOnly = False;
        // A server on another machine cannot attach our memory.
        if (display_.Checked([&] { XShmAttach(d, &image->shm); })) {
          image->image = x;
          image->shared = true;
        } else {
          shmdt(memory);
        }
      }
      // Marked for removal now, it goes when both sides have detached.
      if (image->shm.shmid >= 0) shmctl(image->shm.shmid, IPC_RMID, nullptr);
      if (!image->shared) {
        x->data = nullptr;
        XDestroyImage(x);
      }
    }
  }
  if (!image->image) {
    XImage* x = XCreateImage(d, attributes.visual, attributes.depth, ZPixmap, 0, nullptr, size.Width, size.Height, 32, 0);
    if (!x) return false;
    x->data = static_cast<char*>(std::calloc(static_cast<size_t>(x->bytes_per_line), x->height));
    if (!x->data) {
      XDestroyImage(x);
      return false;
    }
    image->image = x;
  }
  std::memset(image->image->data, 0, static_cast<size_t>(image->image->bytes_per_line) * image->image->height);
  image->same_layout = SameLayout(*image->image);
  image->alpha = attributes.depth == 32 ? 0xFF000000u : 0;
  image_ = std::move(image);
  return true;
}

void HostWindow::upload(const platform::Bitmap& pixels, const TRect& rect) {
  if (!image_) return;
  XImage* x = image_->image;
  const TRect r = IntersectRect(IntersectRect(rect, Bounds(0, 0, x->width, x->height)), pixels.bounds());
  if (r.IsEmpty()) return;
  std::vector<uint32_t> row(static_cast<size_t>(r.Width()));
  for (int y = r.Top; y < r.Bottom; ++y) {
    pixels.read_row_bgrx(y, r.Left, r.Width(), row.data());
    if (image_->same_layout) {
      auto* dst = reinterpret_cast<uint32_t*>(x->data + static_cast<size_t>(y) * x->bytes_per_line) + r.Left;
      for (int i = 0; i < r.Width(); ++i) dst[i] = row[i] | image_->alpha;
    } else {
      for (int i = 0; i < r.Width(); ++i) {
        const uint32_t p = row[i];
        XPutPixel(x, r.Left + i, y,
                  FromByte(p >> 16 & 0xFF, x->red_mask) | FromByte(p >> 8 & 0xFF, x->green_mask) |
                      FromByte(p & 0xFF, x->blue_mask));
      }
    }
  }
  dirty_ = UnionRect(dirty_, r);
}

void HostWindow::present() {
  Put(dirty_);
  dirty_ = {};
}

void HostWindow::repaint() {
  if (image_) Put(Bounds(0, 0, image_->image->width, image_->image->height));
}

void HostWindow::Put(const TRect& rect) {
  if (gone_ || !image_ || rect.IsEmpty()) return;
  ::Display* d = display_.display;
  const Window w = static_cast<Window>(host_);
  // A failure means that the window has just gone; its DestroyNotify is on
  // the way and reports it. The sync also keeps the next upload from
  // changing shared pixels the server has not read yet.
  GC gc = static_cast<GC>(gc_);
  display_.Checked([&] {
    if (image_->shared) {
      XShmPutImage(d, w, gc, image_->image, rect.Left, rect.Top, rect.Left, rect.Top, rect.Width(), rect.Height(), False);
    } else {
      XPutImage(d, w, gc, image_->image, rect.Left, rect.Top, rect.Left, rect.Top, rect.Width(), rect.Height());
    }
  });
}

}  // namespace diascope::ui::x11
