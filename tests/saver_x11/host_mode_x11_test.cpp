// The saver under a screen-saver host, end to end on a private virtual
// display: windows made by the test play the host's part (the window a
// hack is given, the virtual root a desktop lays over the root), the
// saver draws into them, follows their size, ignores their input and ends
// on the host's SIGTERM or when the window goes.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../support/bmp_writer.h"
#include "../support/show_writer.h"
#include "../support/xvfb.h"
#include "document/slide.h"
#include "document/style_sheet.h"
#include "platform/graphics/png_io.h"

// Xlib last: its macros clash with GoogleTest's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace diascope::testing {
namespace {

namespace fs = std::filesystem;

const std::string kDiascope = DIASCOPE_BUILD_DIR "/app/diascope";
const std::string kSaver = DIASCOPE_BUILD_DIR "/app/diascope-saver";
const std::string kDemo = DIASCOPE_BUILD_DIR "/demo/Demo.scr";

// A bound on waiting for the display, not a timing check.
constexpr auto kPatience = std::chrono::seconds(40);

// Polls `done` until it answers true or patience runs out.
bool Eventually(const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + kPatience;
  while (std::chrono::steady_clock::now() < until) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return done();
}

// The saver, started as a host starts its hack: with its own environment
// additions.
class Hack {
 public:
  Hack(const std::vector<std::string>& argv, const std::vector<std::string>& extra_environment = {}) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      if (std::string(*e).rfind("XSCREENSAVER_WINDOW=", 0) != 0) env.push_back(*e);
    }
    for (const std::string& e : extra_environment) env.push_back(e);
    std::vector<char*> args, envp;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    if (posix_spawn(&pid_, args[0], nullptr, nullptr, args.data(), envp.data()) != 0) pid_ = -1;
  }
  ~Hack() {
    if (pid_ > 0 && !done_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status_, 0);
    }
  }
  pid_t pid() const { return pid_; }
  bool Running() {
    if (!done_ && waitpid(pid_, &status_, WNOHANG) == pid_) done_ = true;
    return !done_;
  }
  bool Ended() {
    return Eventually([this] { return !Running(); });
  }
  int status() const { return status_; }

 private:
  pid_t pid_ = -1;
  int status_ = 0;
  bool done_ = false;
};

class HostModeX11 : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { display_ = new fixtures::Xvfb("1024x768x24"); }
  static void TearDownTestSuite() {
    delete display_;
    display_ = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(display_->ok()) << display_->error();
    display_->Use();
    char t[] = "/tmp/diascope-host-x11-XXXXXX";
    ASSERT_NE(mkdtemp(t), nullptr);
    root_ = t;
    for (const char* d : {"/tmp", "/run", "/config"}) ASSERT_EQ(mkdir((root_ + d).c_str(), 0700), 0);
    for (const char* name : {"TMPDIR", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME"}) {
      const char* value = std::getenv(name);
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    setenv("TMPDIR", (root_ + "/tmp").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root_ + "/run").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
    x_ = XOpenDisplay(display_->display().c_str());
    ASSERT_NE(x_, nullptr);
    WriteShow();
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    for (const Window w : windows_) XDestroyWindow(x_, w);
    if (x_) XCloseDisplay(x_);
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  // A plain show file of one slide that stays a minute: a picture with a
  // gradient, so that a slide composed at one size differs from one
  // composed at another.
  void WriteShow() {
    fixtures::BmpLayout bmp;
    bmp.width = 64;
    bmp.height = 48;
    bmp.pixel = [](int x, int y) { return static_cast<uint32_t>(x * 4 << 16 | y * 5 << 8 | 0x40); };
    ASSERT_TRUE(fixtures::WriteBytes(root_ + "/Gradient.bmp", fixtures::MakeBmp(bmp)));
    fixtures::ShowWriter w(fixtures::Version::v70);
    TStyleSheet sheet;
    w.StyleSheet(sheet);
    TSlide slide;
    slide.FileName = root_ + "/Gradient.bmp";
    slide.PictureLeft = 100;
    slide.PictureTop = 80;
    slide.PictureWidth = 600;
    slide.PictureHeight = 450;
    slide.Background->Color = 0x3070B0;
    slide.Additional_Time = 60000;
    w.Slide(slide);
    show_ = root_ + "/Host.bld";
    ASSERT_TRUE(fixtures::WriteBytes(show_, w.bytes()));
  }

  // Slide 1 of `file` as the toolkit composes it at `size`.
  platform::Bitmap Rendered(const std::string& file, TSize size) {
    const std::string out = root_ + "/rendered.png";
    const std::string cmd = kDiascope + " render " + file + " --slide 1 --size " + std::to_string(size.Width) + "x" +
                            std::to_string(size.Height) + " -o " + out + " >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    auto png = platform::read_png(out);
    EXPECT_TRUE(png.ok());
    if (!png.ok()) return {};
    platform::Bitmap slide = png->converted(platform::PixelFormat::pf32bit);
    // A slide all of one colour would be matched by a window that was only
    // cleared.
    EXPECT_NE(slide.pixel_bgrx(0, 0), slide.pixel_bgrx(size.Width / 2, size.Height / 2));
    EXPECT_NE(slide.pixel_bgrx(0, 0), 0u);
    return slide;
  }

  // A top-level window of the host's, above everything.
  Window HostWindow(int x, int y, int width, int height) {
    const Window w = XCreateSimpleWindow(x_, DefaultRootWindow(x_), x, y, width, height, 0, 0, 0x808080);
    XSetWindowAttributes on_top;
    on_top.override_redirect = True;
    XChangeWindowAttributes(x_, w, CWOverrideRedirect, &on_top);
    XMapRaised(x_, w);
    XSync(x_, False);
    windows_.push_back(w);
    return w;
  }

  // The window's pixels now.
  platform::Bitmap Pixels(Window w) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(x_, w, &a)) return {};
    XImage* image = XGetImage(x_, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (!image) return {};
    platform::Bitmap out(a.width, a.height);
    for (int y = 0; y < a.height; ++y)
      for (int i = 0; i < a.width; ++i)
        out.set_pixel_bgrx(i, y, static_cast<uint32_t>(XGetPixel(image, i, y)) & 0xFFFFFF);
    XDestroyImage(image);
    return out;
  }

  bool Shows(Window w, const platform::Bitmap& expected) {
    return Eventually([&] { return Pixels(w) == expected; });
  }

  static std::string Id(Window w) { return std::to_string(static_cast<unsigned long>(w)); }

  static fixtures::Xvfb* display_;
  std::string root_;
  std::string show_;
  Display* x_ = nullptr;
  std::vector<Window> windows_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;  // the environment before the test
};

fixtures::Xvfb* HostModeX11::display_ = nullptr;

TEST_F(HostModeX11, AWindowIdGetsTheShowAtItsSizeFollowsItsResizeAndIgnoresItsInput) {
  const Window host = HostWindow(100, 80, 320, 240);
  Hack hack({kSaver, "--window-id", Id(host), "--show", show_});
  ASSERT_GT(hack.pid(), 0);
  EXPECT_TRUE(Shows(host, Rendered(show_, {320, 240})));

  // Keys, movements and clicks over the window: the host's, not ours.
  ASSERT_EQ(std::system("xdotool mousemove 200 200 mousemove 260 230 click 1 click 3 key space key Escape"), 0);
  // Still there: the next size of the window is followed, the slide
  // composed anew at that size.
  XResizeWindow(x_, host, 400, 300);
  XSync(x_, False);
  EXPECT_TRUE(Shows(host, Rendered(show_, {400, 300})));
  EXPECT_TRUE(hack.Running());

  // The host's way to stop a hack.
  kill(hack.pid(), SIGTERM);
  ASSERT_TRUE(hack.Ended());
  EXPECT_TRUE(WIFSIGNALED(hack.status()) && WTERMSIG(hack.status()) == SIGTERM) << hack.status();
}

TEST_F(HostModeX11, TheHostsWindowFromTheEnvironmentWinsOverTheRoot) {
  const Window host = HostWindow(0, 0, 256, 192);
  char hex[32];
  std::snprintf(hex, sizeof hex, "0x%lx", static_cast<unsigned long>(host));
  // diascope play FILE, as the saver with --show FILE.
  Hack hack({kDiascope, "play", show_, "-root"}, {std::string("XSCREENSAVER_WINDOW=") + hex});
  ASSERT_GT(hack.pid(), 0);
  EXPECT_TRUE(Shows(host, Rendered(show_, {256, 192})));
  // The host takes its window away: the hack ends by itself.
  XDestroyWindow(x_, host);
  windows_.clear();
  XSync(x_, False);
  ASSERT_TRUE(hack.Ended());
  EXPECT_TRUE(WIFEXITED(hack.status()) && WEXITSTATUS(hack.status()) == 0) << hack.status();
}

TEST_F(HostModeX11, RootDrawsOnTheRootOrOnTheVirtualRootOverIt) {
  {
    Hack hack({kSaver, "--root", "--show", show_});
    ASSERT_GT(hack.pid(), 0);
    EXPECT_TRUE(Shows(DefaultRootWindow(x_), Rendered(show_, {1024, 768})));
    kill(hack.pid(), SIGTERM);
    ASSERT_TRUE(hack.Ended());
  }
  // A desktop's window over the root, marked as the virtual root.
  const Window vroot = HostWindow(0, 0, 1024, 768);
  XChangeProperty(x_, vroot, XInternAtom(x_, "__SWM_VROOT", False), XA_WINDOW, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&vroot), 1);
  XClearWindow(x_, vroot);
  XSync(x_, False);
  Hack hack({kSaver, "--root", "--show", show_});
  ASSERT_GT(hack.pid(), 0);
  EXPECT_TRUE(Shows(vroot, Rendered(show_, {1024, 768})));
  kill(hack.pid(), SIGTERM);
  ASSERT_TRUE(hack.Ended());
}

TEST_F(HostModeX11, APackagedShowEndsOnSigtermWithItsFolderRemoved) {
  const Window host = HostWindow(0, 0, 320, 240);
  // The self-contained saver itself, as a host's hack line names it.
  Hack hack({kDemo, "--window-id", Id(host)});
  ASSERT_GT(hack.pid(), 0);
  const std::string folder = root_ + "/tmp/Demo~h" + std::to_string(hack.pid());
  EXPECT_TRUE(Shows(host, Rendered(kDemo, {320, 240})));
  EXPECT_TRUE(fs::is_directory(folder));
  kill(hack.pid(), SIGTERM);
  ASSERT_TRUE(hack.Ended());
  EXPECT_TRUE(WIFSIGNALED(hack.status()) && WTERMSIG(hack.status()) == SIGTERM) << hack.status();
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_TRUE(fs::is_empty(root_ + "/tmp"));
}

TEST_F(HostModeX11, WrongHostArgumentsAndMissingWindows) {
  const std::string saver = kSaver + " ";
  EXPECT_EQ(WEXITSTATUS(std::system((saver + "--window-id nothing 2>/dev/null").c_str())), 64);
  EXPECT_EQ(WEXITSTATUS(std::system((saver + "--show " + show_ + " 2>/dev/null").c_str())), 64);
  // A window that does not exist, and a saver that carries no show.
  EXPECT_EQ(WEXITSTATUS(std::system((saver + "--window-id 0x7ffffff --show " + show_ + " 2>/dev/null").c_str())), 1);
  EXPECT_EQ(WEXITSTATUS(std::system((saver + "--root 2>/dev/null").c_str())), 1);
  // diascope play takes the same options after its FILE.
  EXPECT_EQ(WEXITSTATUS(std::system((kDiascope + " play " + show_ + " --window-id nothing 2>/dev/null").c_str())), 64);
}

}  // namespace
}  // namespace diascope::testing
