/*
 * Answers two questions about X windows, each over a connection that lives only for the one call.
 * A LookupConnection on the stack opens the display and swaps in an error handler; the queries
 * then run, and the destructor puts the old handler back. The handler and the lookup share
 * file-level variables, so two lookups must not overlap.
 */
#include "platform/ui/x11_host_lookup.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>

namespace diascope::ui {
namespace {

::Display* g_lookup = nullptr;
XErrorHandler g_before = nullptr;
int g_error = 0;

int OnLookupError(::Display* display, XErrorEvent* error) {
  if (display == g_lookup) {
    g_error = error->error_code;
    return 0;
  }
  return g_before ? g_before(display, error) : 0;
}

// A connection of the lookup's own, with its errors caught while it lives.
class LookupConnection {
 public:
  LookupConnection() : display_(XOpenDisplay(nullptr)) {
    if (!display_) return;
    g_lookup = display_;
    g_error = 0;
    g_before = XSetErrorHandler(OnLookupError);
  }
  ~LookupConnection() {
    if (!display_) return;
    // Errors still on their way must arrive while our handler is installed, so the sync comes
    // before the old one returns.
    XSync(display_, False);
    XSetErrorHandler(g_before);
    g_before = nullptr;
    g_lookup = nullptr;
    XCloseDisplay(display_);
  }
  LookupConnection(const LookupConnection&) = delete;
  LookupConnection& operator=(const LookupConnection&) = delete;

  ::Display* get() const { return display_; }
  static Error NoServer() {
    return Error{kNoXServer, "No X server to draw on (DISPLAY is not set or cannot be reached)."};
  }

 private:
  ::Display* display_;
};

// The virtual root a child carries, if it carries one.
bool VirtualRootOf(::Display* d, Window child, Atom vroot, Window& out) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const int got = XGetWindowProperty(d, child, vroot, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data);
  // A missing property also returns Success, with type None, so the type has to be checked too.
  const bool found = got == Success && type == XA_WINDOW && format == 32 && count == 1 && data;
  // Xlib hands back format 32 items as C longs, 8 bytes each on 64-bit Linux, which is the size of
  // a Window.
  if (found) out = *reinterpret_cast<Window*>(data);
  if (data) XFree(data);
  return found && out != 0;
}

}  // namespace

Result<uint64_t> ScreenSaverRootWindow() {
  LookupConnection connection;
  ::Display* d = connection.get();
  if (!d) return LookupConnection::NoServer();
  const Window root = DefaultRootWindow(d);
  const Atom vroot = XInternAtom(d, "__SWM_VROOT", False);
  Window root_back = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  Window found = root;
  if (XQueryTree(d, root, &root_back, &parent, &children, &count)) {
    for (unsigned int i = 0; i < count; ++i) {
      Window v = 0;
      // A child destroyed since XQueryTree only raises a caught error and counts as unmarked, so
      // the search goes on.
      if (VirtualRootOf(d, children[i], vroot, v)) {
        found = v;
        break;
      }
    }
    if (children) XFree(children);
  }
  return static_cast<uint64_t>(found);
}

Result<TSize> ForeignWindowSize(uint64_t window) {
  LookupConnection connection;
  ::Display* d = connection.get();
  if (!d) return LookupConnection::NoServer();
  char text[80];
  std::snprintf(text, sizeof text, "The window 0x%llx to draw into does not exist.",
                static_cast<unsigned long long>(window));
  if (window == 0) return Error{kNoSuchWindow, text};
  XWindowAttributes attributes{};
  const Status got = XGetWindowAttributes(d, static_cast<Window>(window), &attributes);
  XSync(d, False);
  // The constructor zeroed g_error, so a nonzero value comes from this connection.
  if (!got || g_error != 0) return Error{kNoSuchWindow, text};
  return TSize{attributes.width, attributes.height};
}

}  // namespace diascope::ui
