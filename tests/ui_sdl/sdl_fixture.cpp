#include "sdl_fixture.h"

#include <dlfcn.h>
#include <time.h>

#include <cstdlib>
#include <fstream>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace diascope::ui::testing {

namespace {

double NowMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

constexpr double kPatience = 5000;

::Display* g_test_connection = nullptr;
int g_test_errors = 0;

// The errors of the test's own connection are counted (a test may provoke
// one on purpose); others go on to the handler before this one.
XErrorHandler g_before = nullptr;
int CountError(::Display* d, XErrorEvent* e) {
  if (d == g_test_connection) {
    ++g_test_errors;
    return 0;
  }
  return g_before ? g_before(d, e) : 0;
}

class DisplayEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    display_ = std::make_unique<fixtures::Xvfb>("1024x768x24");
    ASSERT_TRUE(display_->ok()) << display_->error();
    display_->Use();
  }
  void TearDown() override { display_.reset(); }
  const fixtures::Xvfb& display() const { return *display_; }

 private:
  std::unique_ptr<fixtures::Xvfb> display_;
};

DisplayEnvironment* const g_environment =
    static_cast<DisplayEnvironment*>(::testing::AddGlobalTestEnvironment(new DisplayEnvironment));

}  // namespace

const fixtures::Xvfb& TestDisplay() { return g_environment->display(); }

platform::Bitmap Pattern(int width, int height, uint32_t seed) {
  platform::Bitmap b(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t r = (x * 7 + seed * 64) & 0xFF, g = (y * 5 + seed * 96) & 0xFF, bl = (x + y + seed * 32) & 0xFF;
      b.set_pixel_bgrx(x, y, r << 16 | g << 8 | bl);
    }
  }
  return b;
}

bool Xdo(const std::string& args) { return std::system(("xdotool " + args + " >/dev/null 2>&1").c_str()) == 0; }

void SdlTest::SetUp() {
  x = XOpenDisplay(TestDisplay().display().c_str());
  ASSERT_NE(x, nullptr);
  g_test_connection = x;
  g_test_errors = 0;
  g_before = XSetErrorHandler(CountError);
  auto made = MakeSdlBackend();
  ASSERT_TRUE(made.ok()) << made.error().text;
  backend = std::move(made).value();
}

// SDL unloads OpenGL, and with it the driver and LLVM, when its video
// ends; the leak check at exit then cannot name their allocations any more
// and the suppressions above miss them. Loaded once more and never
// unloaded, they stay nameable.
void KeepOpenGlLoaded() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    const size_t at = line.find('/');
    if (at == std::string::npos) continue;
    if (line.find("_dri.so", at) != std::string::npos || line.find("libLLVM", at) != std::string::npos) {
      dlopen(line.c_str() + at, RTLD_NOW | RTLD_NODELETE);
    }
  }
}

void SdlTest::TearDown() {
  KeepOpenGlLoaded();
  backend.reset();
  if (x) {
    XSetErrorHandler(g_before);
    XCloseDisplay(x);
    g_test_connection = nullptr;
  }
}

int SdlTest::XErrors() const {
  XSync(x, False);
  return g_test_errors;
}

std::vector<Event> SdlTest::PollUntil(const std::function<bool(const std::vector<Event>&)>& done) {
  std::vector<Event> events;
  const double give_up = NowMs() + kPatience;
  for (;;) {
    for (Event& e : backend->poll()) events.push_back(std::move(e));
    if (done(events) || NowMs() > give_up) return events;
    backend->wait_until(backend->clock().NowMilliseconds() + 20);
  }
}

platform::Bitmap SdlTest::Read(const TRect& rect, XWindow w) {
  platform::Bitmap out(rect.Width(), rect.Height());
  XImage* image = XGetImage(x, w ? w : DefaultRootWindow(x), rect.Left, rect.Top, rect.Width(), rect.Height(), AllPlanes,
                            ZPixmap);
  if (!image) return out;
  for (int y = 0; y < rect.Height(); ++y) {
    for (int i = 0; i < rect.Width(); ++i) out.set_pixel_bgrx(i, y, XGetPixel(image, i, y) & 0xFFFFFF);
  }
  XDestroyImage(image);
  return out;
}

platform::Bitmap SdlTest::ReadUntil(const TRect& rect, const platform::Bitmap& expected, XWindow w) {
  const double give_up = NowMs() + kPatience;
  for (;;) {
    platform::Bitmap seen = Read(rect, w);
    if (seen == expected || NowMs() > give_up) return seen;
    // Other clients' drawing (SDL's renderer) reaches the server on its
    // own connection; keep SDL's events moving meanwhile.
    backend->wait_until(backend->clock().NowMilliseconds() + 10);
  }
}

XWindow SdlTest::FindWindow(const std::string& name) {
  ::Window root_return, parent;
  ::Window* children = nullptr;
  unsigned int count = 0;
  ::Window found = 0;
  if (!XQueryTree(x, DefaultRootWindow(x), &root_return, &parent, &children, &count)) return 0;
  for (unsigned int i = 0; i < count && !found; ++i) {
    char* window_name = nullptr;
    if (XFetchName(x, children[i], &window_name) && window_name) {
      if (name == window_name) found = children[i];
      XFree(window_name);
    }
  }
  if (children) XFree(children);
  return found;
}

}  // namespace diascope::ui::testing

// The software OpenGL of a virtual display (Mesa's llvmpipe driver and its
// compiler, LLVM) leaves allocations behind when the process ends; they are
// not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:_dri.so\nleak:libLLVM\n"; }
