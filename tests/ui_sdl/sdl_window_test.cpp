// Windows of our own on the virtual display: what they show, the displays
// and the desktop's pixels.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/system/screen.h"
#include "sdl_fixture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace diascope::ui::testing {
namespace {

using platform::Bitmap;

// The part of `picture` in `rect`, as a picture of its own.
Bitmap Cut(const Bitmap& picture, const TRect& rect) {
  Bitmap out(rect.Width(), rect.Height());
  for (int y = 0; y < rect.Height(); ++y) picture.read_row_bgrx(rect.Top + y, rect.Left, rect.Width(), out.row32(y));
  return out;
}

class SdlWindowTest : public SdlTest {};

TEST_F(SdlWindowTest, AFullScreenWindowShowsExactlyWhatWasUploadedAndOnlyTheUploadedRectanglesChange) {
  const std::vector<TRect> displays = backend->displays();
  ASSERT_EQ(displays, std::vector<TRect>{Bounds(0, 0, kScreen.Width, kScreen.Height)});
  auto made = backend->create_window({WindowKind::FullScreen, "full", displays[0]});
  ASSERT_TRUE(made.ok()) << made.error().text;
  WindowDriver& w = **made;
  EXPECT_EQ(w.size(), kScreen);
  w.show();
  // Shown before anything was uploaded: black, not whatever the texture held.
  const TRect screen = Bounds(0, 0, kScreen.Width, kScreen.Height);
  EXPECT_EQ(ReadUntil(screen, Bitmap(kScreen.Width, kScreen.Height)), Bitmap(kScreen.Width, kScreen.Height));

  Bitmap expected = Pattern(kScreen.Width, kScreen.Height, 1);
  w.upload(expected, screen);
  w.present();
  EXPECT_TRUE(ReadUntil(screen, expected) == expected);

  // A second picture differing everywhere; only two rectangles of it go up,
  // one of them from a 24-bit bitmap, one reaching past the window's edge.
  const Bitmap next = Pattern(kScreen.Width, kScreen.Height, 2);
  Bitmap next24 = next.converted(platform::PixelFormat::pf24bit);
  const TRect a = Bounds(100, 50, 200, 120), b = Bounds(900, 700, 300, 300);
  w.upload(next, a);
  w.upload(next24, b);
  // Nothing changes on screen before the present.
  EXPECT_TRUE(Read(screen) == expected);
  w.present();
  for (const TRect& r : {a, IntersectRect(b, screen)}) {
    for (int y = r.Top; y < r.Bottom; ++y) {
      for (int x = r.Left; x < r.Right; ++x) expected.set_pixel_bgrx(x, y, next.pixel_bgrx(x, y));
    }
  }
  const Bitmap seen = ReadUntil(screen, expected);
  EXPECT_TRUE(Cut(seen, a) == Cut(expected, a));
  EXPECT_TRUE(seen == expected) << "pixels outside the uploaded rectangles changed";
}

TEST_F(SdlWindowTest, AnExposedWindowIsDrawnAgainFromWhatWasPresented) {
  auto made = backend->create_window({WindowKind::Dialog, "exposed", Bounds(40, 30, 160, 100)});
  ASSERT_TRUE(made.ok()) << made.error().text;
  WindowDriver& w = **made;
  w.show();
  const Bitmap picture = Pattern(160, 100, 3);
  w.upload(picture, Bounds(0, 0, 160, 100));
  w.present();
  const ::Window xw = FindWindow("exposed");
  ASSERT_NE(xw, 0u);
  ASSERT_TRUE(ReadUntil(Bounds(0, 0, 160, 100), picture, xw) == picture);
  // Covered by another window and uncovered again.
  const ::Window cover = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 400, 300, 0, 0, 0xFF0000);
  XSetWindowAttributes on_top;
  on_top.override_redirect = True;
  XChangeWindowAttributes(x, cover, CWOverrideRedirect, &on_top);
  XMapRaised(x, cover);
  XSync(x, False);
  XDestroyWindow(x, cover);
  XSync(x, False);
  const std::vector<Event> events = PollUntil([&](const std::vector<Event>& e) {
    return std::any_of(e.begin(), e.end(), [](const Event& v) { return std::holds_alternative<ExposeEvent>(v); });
  });
  ASSERT_TRUE(std::any_of(events.begin(), events.end(), [&](const Event& v) {
    return std::holds_alternative<ExposeEvent>(v) && std::get<ExposeEvent>(v).window == w.id();
  }));
  EXPECT_TRUE(ReadUntil(Bounds(0, 0, 160, 100), picture, xw) == picture);
}

TEST_F(SdlWindowTest, CaptureReadsTheDesktopAsItIsAndBlackOutsideIt) {
  // The root painted one colour, a window of another on it.
  const ::Window root = DefaultRootWindow(x);
  XSetWindowBackground(x, root, 0x336699);
  XClearWindow(x, root);
  const ::Window box = XCreateSimpleWindow(x, root, 50, 40, 100, 80, 0, 0, 0xC0FFEE);
  XSetWindowAttributes on_top;
  on_top.override_redirect = True;
  XChangeWindowAttributes(x, box, CWOverrideRedirect, &on_top);
  XMapRaised(x, box);
  XSync(x, False);

  // A rectangle over the root, the window, and past the screen's corner.
  const TRect rect = Rect(-10, -20, 160, 140);
  Bitmap expected(rect.Width(), rect.Height());
  for (int y = rect.Top; y < rect.Bottom; ++y) {
    for (int xx = rect.Left; xx < rect.Right; ++xx) {
      const uint32_t v = (xx < 0 || y < 0) ? 0 : Bounds(50, 40, 100, 80).Contains(xx, y) ? 0xC0FFEE : 0x336699;
      expected.set_pixel_bgrx(xx - rect.Left, y - rect.Top, v);
    }
  }
  EXPECT_TRUE(backend->capture_desktop(rect) == expected);
  EXPECT_TRUE(backend->capabilities().desktop_capture);
  // Entirely outside: black of the asked size.
  EXPECT_TRUE(backend->capture_desktop(Bounds(5000, 5000, 30, 20)) == Bitmap(30, 20));

  XDestroyWindow(x, box);
  XSetWindowBackground(x, root, 0);
  XClearWindow(x, root);
  XSync(x, False);
}

TEST_F(SdlWindowTest, WaitingEndsOnAWakeFromAnotherThreadAndAtTheDeadline) {
  // Without a window of ours nothing else can arrive. Waiting for ever ends only by the wake; a wake that comes before the
  // wait ends it just the same.
  for (int round = 0; round < 3; ++round) {
    std::thread other([&] { backend->wake(); });
    EXPECT_TRUE(backend->wait_until(kForever));
    other.join();
    // A wake is no event of its own.
    EXPECT_TRUE(backend->poll().empty());
  }
  const double deadline = backend->clock().NowMilliseconds() + 30;
  while (backend->clock().NowMilliseconds() < deadline) EXPECT_TRUE(backend->wait_until(deadline));
}

TEST(SdlDisplays, TwoMonitorsAreTwoDisplaysThePrimaryFirst) {
  // One screen, two monitors on it side by side, the right one primary:
  // a desktop of two monitors as RandR describes it.
  fixtures::Xvfb two("1440x600x24");
  ASSERT_TRUE(two.ok()) << two.error();
  const std::string xrandr = "DISPLAY=" + two.display() + " xrandr --setmonitor ";
  ASSERT_EQ(std::system((xrandr + "left 800/211x600/158+0+0 screen").c_str()), 0);
  ASSERT_EQ(std::system((xrandr + "'*right' 640/169x480/127+800+0 none").c_str()), 0);
  two.Use();
  {
    auto made = MakeSdlBackend();
    ASSERT_TRUE(made.ok()) << made.error().text;
    EXPECT_EQ((*made)->displays(), (std::vector<TRect>{Bounds(800, 0, 640, 480), Bounds(0, 0, 800, 600)}));
    // The screen size the show's defaults come from is the primary's.
    EXPECT_EQ(platform::screen_size(), (TSize{640, 480}));
  }
  TestDisplay().Use();
}

TEST(SdlDisplays, WithoutADisplayTheBackEndFailsWithATextAndCanBeMadeLater) {
  unsetenv("DISPLAY");
  EXPECT_FALSE(DisplayAvailable());
  auto failed = MakeSdlBackend();
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().code, kSdlNoDisplay);
  EXPECT_FALSE(failed.error().text.empty());
  TestDisplay().Use();
  EXPECT_TRUE(DisplayAvailable());
  EXPECT_TRUE(MakeSdlBackend().ok());
}

}  // namespace
}  // namespace diascope::ui::testing
