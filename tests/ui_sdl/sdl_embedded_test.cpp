// Drawing into a window that belongs to someone else (a screen-saver host,
// a settings dialog's preview), here a window the test makes.
#include "sdl_fixture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace diascope::ui::testing {
namespace {

using platform::Bitmap;

class SdlEmbeddedTest : public SdlTest {
 protected:
  void SetUp() override {
    SdlTest::SetUp();
    if (HasFatalFailure()) return;
    host = XCreateSimpleWindow(x, DefaultRootWindow(x), 30, 20, 200, 150, 0, 0, 0x808080);
    XSetWindowAttributes on_top;
    on_top.override_redirect = True;
    XChangeWindowAttributes(x, host, CWOverrideRedirect, &on_top);
    XMapRaised(x, host);
    XSync(x, False);
  }
  void TearDown() override {
    if (host) XDestroyWindow(x, host);
    SdlTest::TearDown();
  }
  template <typename E>
  std::vector<E> Await(size_t count = 1) {
    std::vector<E> out;
    PollUntil([&](const std::vector<Event>& events) {
      out.clear();
      for (const Event& e : events) {
        if (const E* v = std::get_if<E>(&e)) out.push_back(*v);
      }
      return out.size() >= count;
    });
    return out;
  }
  ::Window host = 0;
};

TEST_F(SdlEmbeddedTest, DrawsIntoTheHostFollowsItsSizeAndReportsItsEnd) {
  auto made = backend->create_window({WindowKind::Embedded, "", {}, host});
  ASSERT_TRUE(made.ok()) << made.error().text;
  EXPECT_TRUE(backend->capabilities().foreign_windows);
  WindowDriver& w = **made;
  EXPECT_EQ(w.size(), (TSize{200, 150}));
  w.show();
  const Bitmap picture = Pattern(200, 150, 4);
  w.upload(picture, Bounds(0, 0, 200, 150));
  w.present();
  EXPECT_TRUE(Read(Bounds(0, 0, 200, 150), host) == picture);

  // The host takes our picture's size as its own: its owner resizes it.
  // The change wakes a wait for ever.
  XResizeWindow(x, host, 260, 180);
  XSync(x, False);
  EXPECT_TRUE(backend->wait_until(kForever));
  const std::vector<ResizeEvent> resized = Await<ResizeEvent>();
  ASSERT_EQ(resized.size(), 1u);
  EXPECT_EQ(resized[0].window, w.id());
  EXPECT_EQ(resized[0].size, (TSize{260, 180}));
  EXPECT_EQ(w.size(), (TSize{260, 180}));
  const Bitmap larger = Pattern(260, 180, 5);
  w.upload(larger, Bounds(0, 0, 260, 180));
  w.present();
  EXPECT_TRUE(Read(Bounds(0, 0, 260, 180), host) == larger);

  // Uncovered, the host shows our picture again at once.
  const ::Window cover = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 400, 300, 0, 0, 0xFF0000);
  XSetWindowAttributes on_top;
  on_top.override_redirect = True;
  XChangeWindowAttributes(x, cover, CWOverrideRedirect, &on_top);
  XMapRaised(x, cover);
  XSync(x, False);
  XDestroyWindow(x, cover);
  XSync(x, False);
  const std::vector<ExposeEvent> exposed = Await<ExposeEvent>();
  ASSERT_FALSE(exposed.empty());
  EXPECT_EQ(exposed[0].window, w.id());
  EXPECT_TRUE(Read(Bounds(0, 0, 260, 180), host) == larger);

  // The owner destroys it: reported once; drawing afterwards is harmless.
  XDestroyWindow(x, host);
  host = 0;
  XSync(x, False);
  const std::vector<HostGoneEvent> gone = Await<HostGoneEvent>();
  ASSERT_EQ(gone.size(), 1u);
  EXPECT_EQ(gone[0].window, w.id());
  w.upload(larger, Bounds(0, 0, 260, 180));
  w.present();
  EXPECT_TRUE(backend->poll().empty());
}

TEST_F(SdlEmbeddedTest, TheHostsInputStaysWithItsOwner) {
  auto made = backend->create_window({WindowKind::Embedded, "", {}, host});
  ASSERT_TRUE(made.ok()) << made.error().text;
  (*made)->show();
  // Only one client may select a window's button presses: had we taken
  // them, the owner could not.
  XSelectInput(x, host, KeyPressMask | ButtonPressMask | PointerMotionMask);
  EXPECT_EQ(XErrors(), 0);
  Xdo("mousemove 60 60 click 1 key a");
  XSync(x, False);
  XEvent e;
  bool clicked = false;
  const auto events = PollUntil([&](const std::vector<Event>&) {
    while (XCheckWindowEvent(x, host, ButtonPressMask, &e)) clicked = true;
    return clicked;
  });
  EXPECT_TRUE(clicked);
  EXPECT_TRUE(events.empty());
}

TEST_F(SdlEmbeddedTest, AWindowThatDoesNotExistIsAnError) {
  const ::Window lost = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 10, 10, 0, 0, 0);
  XDestroyWindow(x, lost);
  XSync(x, False);
  for (uint64_t id : {static_cast<uint64_t>(lost), uint64_t{0}}) {
    auto made = backend->create_window({WindowKind::Embedded, "", {}, id});
    ASSERT_FALSE(made.ok()) << id;
    EXPECT_EQ(made.error().code, kSdlNoHostWindow);
    EXPECT_FALSE(made.error().text.empty());
  }
  // The back end goes on working.
  auto made = backend->create_window({WindowKind::Embedded, "", {}, host});
  EXPECT_TRUE(made.ok());
}

TEST(SdlEmbedded16Bit, PixelsGoIntoAndComeBackFromAScreenOfAnotherPixelLayout) {
  // 16-bit colour: pixels are converted channel by channel both ways. Full
  // and empty channels survive the trip exactly.
  fixtures::Xvfb display("320x240x16");
  ASSERT_TRUE(display.ok()) << display.error();
  display.Use();
  ::Display* x = XOpenDisplay(display.display().c_str());
  ASSERT_NE(x, nullptr);
  const ::Window host = XCreateSimpleWindow(x, DefaultRootWindow(x), 10, 10, 80, 40, 0, 0, 0);
  XMapRaised(x, host);
  XSync(x, False);
  Bitmap picture(80, 40);
  for (int y = 0; y < 40; ++y) {
    for (int i = 0; i < 80; ++i) {
      picture.set_pixel_bgrx(i, y, (i / 10 & 1 ? 0xFF0000 : 0) | (i / 20 & 1 ? 0xFF00 : 0) | (y / 20 ? 0xFF : 0));
    }
  }
  {
    auto made = MakeSdlBackend();
    ASSERT_TRUE(made.ok()) << made.error().text;
    auto w = (*made)->create_window({WindowKind::Embedded, "", {}, host});
    ASSERT_TRUE(w.ok()) << w.error().text;
    (*w)->show();
    (*w)->upload(picture, Bounds(0, 0, 80, 40));
    (*w)->present();
    EXPECT_TRUE((*made)->capture_desktop(Bounds(10, 10, 80, 40)) == picture);
  }
  XCloseDisplay(x);
  TestDisplay().Use();
}

}  // namespace
}  // namespace diascope::ui::testing
