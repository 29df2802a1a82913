// The screen saver on a (virtual) X display, end to end: the demo saver is
// started as a user's session starts it, looked at, and ended with a key,
// a second start and a termination signal.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/graphics/png_io.h"
#include "../support/xvfb.h"

extern char** environ;

namespace diascope::testing {
namespace {

namespace fs = std::filesystem;

const std::string kDiascope = DIASCOPE_BUILD_DIR "/app/diascope";
const std::string kDemo = DIASCOPE_BUILD_DIR "/demo/Demo.scr";

// How long a bounded wait for something on the display may take before
// the test gives up on it. Not a timing check: only a guard against
// waiting for ever.
constexpr auto kPatience = std::chrono::seconds(40);

// The temporary folder the tests started with (each test points TMPDIR
// at a folder of its own).
const fs::path& BaseTemp() {
  static const fs::path base = fs::temp_directory_path();
  return base;
}

class Folder {
 public:
  Folder() {
    std::string t = (BaseTemp() / "diascope-saver-x11-XXXXXX").string();
    path_ = mkdtemp(t.data());
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A child process with its own environment.
class Child {
 public:
  explicit Child(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    if (posix_spawn(&pid_, args[0], nullptr, nullptr, args.data(), environ) != 0) pid_ = -1;
  }
  ~Child() {
    if (pid_ > 0 && !done_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status_, 0);
    }
  }
  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // Waits (boundedly) for the end; false when it has not ended.
  bool Wait(std::chrono::milliseconds patience = std::chrono::duration_cast<std::chrono::milliseconds>(kPatience)) {
    const auto until = std::chrono::steady_clock::now() + patience;
    while (!done_) {
      if (waitpid(pid_, &status_, WNOHANG) == pid_) {
        done_ = true;
        break;
      }
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }
  bool Running() {
    if (done_) return false;
    if (waitpid(pid_, &status_, WNOHANG) == pid_) done_ = true;
    return !done_;
  }
  int status() const { return status_; }

 private:
  pid_t pid_ = -1;
  int status_ = 0;
  bool done_ = false;
};

int Shell(const std::string& command) { return std::system(command.c_str()); }

class SaverX11 : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    BaseTemp();
    display_ = new fixtures::Xvfb("1024x768x24");
  }
  static void TearDownTestSuite() {
    delete display_;
    display_ = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(display_->ok()) << display_->error();
    display_->Use();
    // Everything the saver writes goes to folders of this test.
    setenv("TMPDIR", tmp_.path().c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
    chmod(runtime_.path().c_str(), 0700);
  }

  std::string Screenshot(const std::string& name) {
    const std::string out = tmp_.path() + "/" + name;
    if (Shell("import -display " + display_->display() + " -window root " + out + " 2>/dev/null") != 0) return "";
    return out;
  }

  // Takes screenshots until one equals `expected`, or patience runs out.
  bool ScreenBecomes(const platform::Bitmap& expected) {
    const auto until = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < until) {
      const std::string shot = Screenshot("shot.png");
      if (!shot.empty()) {
        auto seen = platform::read_png(shot);
        if (seen && seen->converted(platform::PixelFormat::pf32bit) == expected) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
  }

  // Waits until the screen is no longer the black root.
  bool SomethingShown() {
    const platform::Bitmap black(1024, 768);
    const auto until = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < until) {
      const std::string shot = Screenshot("shot.png");
      auto seen = shot.empty() ? Result<platform::Bitmap>(Error{}) : platform::read_png(shot);
      if (seen && !(seen->converted(platform::PixelFormat::pf32bit) == black)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
  }

  bool FolderLeft() const { return fs::exists(tmp_.path() + "/Demo~s"); }

  static fixtures::Xvfb* display_;
  Folder tmp_, runtime_, config_;
};

fixtures::Xvfb* SaverX11::display_ = nullptr;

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
