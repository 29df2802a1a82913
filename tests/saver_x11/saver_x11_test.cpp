// The screen saver on a (virtual) X display, end to end: the demo saver is
// started as a user's session starts it, looked at, and ended with a key,
// a second start and a termination signal.
#include "saver_x11_fixture.h"

namespace diascope::testing {
namespace {

TEST_F(SaverX11, TheDemoPlaysFullScreenShowsSlideOneAndEndsOnAKey) {
  const std::string reference = tmp_.path() + "/slide1.png";
  ASSERT_EQ(Shell(kDiascope + " render " + kDemo + " --slide 1 --size 1024x768 -o " + reference), 0);
  auto expected = platform::read_png(reference);
  ASSERT_TRUE(expected.ok());

  Child saver({kDiascope, "play", kDemo, "/s"});
  ASSERT_TRUE(saver.started());
  // After its transition, the screen is the first slide exactly as the
  // toolkit composes it.
  EXPECT_TRUE(ScreenBecomes(expected->converted(platform::PixelFormat::pf32bit)));
  ASSERT_TRUE(saver.Running());
  EXPECT_TRUE(FolderLeft());
  ASSERT_EQ(Shell("xdotool key space"), 0);
  ASSERT_TRUE(saver.Wait());
  ASSERT_TRUE(WIFEXITED(saver.status()));
  EXPECT_EQ(WEXITSTATUS(saver.status()), 0);
  EXPECT_FALSE(FolderLeft());
}

TEST_F(SaverX11, ASecondStartEndsAtOnceAndTheFirstEndsOnATerminationSignal) {
  Child first({kDiascope, "play", kDemo, "/s"});
  ASSERT_TRUE(first.started());
  ASSERT_TRUE(SomethingShown());
  {
    Child second({kDemo, "/s"});
    ASSERT_TRUE(second.Wait());
    ASSERT_TRUE(WIFEXITED(second.status()));
    EXPECT_EQ(WEXITSTATUS(second.status()), 0);
  }
  EXPECT_TRUE(first.Running());
  kill(first.pid(), SIGTERM);
  ASSERT_TRUE(first.Wait());
  // Ended by the signal, after the clean-up.
  EXPECT_TRUE(WIFSIGNALED(first.status()) && WTERMSIG(first.status()) == SIGTERM) << first.status();
  EXPECT_FALSE(FolderLeft());
}

TEST(SaverX11TwoMonitors, TheOtherMonitorIsBlack) {
  Folder tmp, runtime, config;
  // One screen of two monitors side by side, the left one primary.
  fixtures::Xvfb two("2048x768x24");
  ASSERT_TRUE(two.ok()) << two.error();
  const std::string xrandr = "DISPLAY=" + two.display() + " xrandr --setmonitor ";
  ASSERT_EQ(Shell(xrandr + "'*left' 1024/270x768/203+0+0 screen"), 0);
  ASSERT_EQ(Shell(xrandr + "right 1024/270x768/203+1024+0 none"), 0);
  // The root starts white, so that black over the second monitor is ours.
  ASSERT_EQ(Shell("DISPLAY=" + two.display() + " xsetroot -solid white"), 0);
  two.Use();
  setenv("TMPDIR", tmp.path().c_str(), 1);
  setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
  Child saver({kDiascope, "play", kDemo, "/s"});
  ASSERT_TRUE(saver.started());
  const std::string shot = tmp.path() + "/two.png";
  bool black = false;
  const auto until = std::chrono::steady_clock::now() + kPatience;
  while (!black && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    if (Shell("import -display " + two.display() + " -window root " + shot + " 2>/dev/null") != 0) continue;
    auto seen = platform::read_png(shot);
    if (!seen) continue;
    const platform::Bitmap& b = *seen;
    black = true;
    for (int y = 0; y < 768 && black; y += 37)
      for (int x = 1024; x < 2048 && black; x += 41) black = b.pixel_bgrx(x, y) == 0;
  }
  EXPECT_TRUE(black);
  ASSERT_EQ(Shell("DISPLAY=" + two.display() + " xdotool key Escape"), 0);
  ASSERT_TRUE(saver.Wait());
  EXPECT_TRUE(WIFEXITED(saver.status()) && WEXITSTATUS(saver.status()) == 0) << saver.status();
}

}  // namespace
}  // namespace diascope::testing
