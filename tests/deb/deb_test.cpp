// The Debian package: made from this tree with cpack, unpacked into a
// scratch root with dpkg -x, and its programs run from there as installed
// (with the library path as it is: they link only the system's libraries).
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../support/xvfb.h"
#include "platform/graphics/png_io.h"

// Xlib last: its macros clash with GoogleTest's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace diascope::testing {
namespace {

namespace fs = std::filesystem;

constexpr auto kPatience = std::chrono::seconds(40);

struct Ran {
  int status = -1;
  std::string out;
};

// A shell command line; its stdout, and stderr dropped.
Ran Shell(const std::string& command) {
  Ran r;
  FILE* p = ::popen((command + " 2>/dev/null").c_str(), "r");
  if (!p) return r;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) r.out.append(buffer, n);
  const int st = ::pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

bool Have(const char* tool) { return Shell(std::string("command -v ") + tool + " >/dev/null").status == 0; }

bool Eventually(const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + kPatience;
  while (std::chrono::steady_clock::now() < until) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return done();
}

class DebTest : public ::testing::Test {
 protected:
  // The package is made here from this test tree (the same install rules
  // as `make package`'s release tree), so that the test needs no second
  // build.
  static void SetUpTestSuite() {
    if (!Have("dpkg-deb") || !Have("dpkg-shlibdeps") || !Have("cpack")) {
      missing_ = "dpkg-deb and dpkg-shlibdeps (Debian's dpkg-dev) and cpack are needed to make the package";
      return;
    }
    char t[] = "/tmp/diascope-deb-test-XXXXXX";
    if (!mkdtemp(t)) return;
    scratch_ = t;
    const Ran made =
        Shell("cpack -G DEB --config " DIASCOPE_BUILD_DIR "/CPackConfig.cmake -B " + scratch_ + "/pkg >/dev/null");
    for (const auto& e : fs::directory_iterator(scratch_ + "/pkg"))
      if (e.path().extension() == ".deb") deb_ = e.path().string();
    if (made.status != 0 || deb_.empty()) return;
    if (Shell("dpkg -x " + deb_ + " " + scratch_ + "/root").status != 0) deb_.clear();
    prefix_ = scratch_ + "/root" DIASCOPE_INSTALL_PREFIX;
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    if (!scratch_.empty()) fs::remove_all(scratch_, ec);
  }
  void SetUp() override {
    if (!missing_.empty()) GTEST_SKIP() << missing_;
    ASSERT_FALSE(deb_.empty()) << "cpack made no package";
    // The run's files go to folders of the test.
    for (const char* d : {"/tmp", "/run", "/config", "/home"}) fs::create_directories(scratch_ + d);
    setenv("TMPDIR", (scratch_ + "/tmp").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (scratch_ + "/run").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (scratch_ + "/config").c_str(), 1);
    fs::permissions(scratch_ + "/run", fs::perms::owner_all);
  }

  static std::string missing_, scratch_, deb_, prefix_;
};

std::string DebTest::missing_, DebTest::scratch_, DebTest::deb_, DebTest::prefix_;

// One test: the package is made once.
TEST_F(DebTest, ThePackageHoldsThePlayerAndItsProgramsRunFromWhereItIsUnpacked) {
  const Ran depends = Shell("dpkg-deb -f " + deb_ + " Depends");
  ASSERT_EQ(depends.status, 0);
  for (const char* library : {"libsdl2", "libzip", "libfreetype", "libjpeg62-turbo", "fonts-dejavu-core"})
    EXPECT_NE(depends.out.find(library), std::string::npos) << depends.out;
  for (const char* path : {"/bin/diascope", "/bin/diascope-saver", "/share/diascope/Demo.scr",
                           "/share/xscreensaver/config/diascope.xml", "/share/applications/diascope-settings.desktop",
                           "/share/man/man1/diascope.1.gz", "/share/man/man6/diascope-saver.6.gz"})
    EXPECT_TRUE(fs::is_regular_file(prefix_ + path)) << path;
  // The hack folder's program is the demo saver, by a link that holds
  // wherever the tree is unpacked.
  const fs::path hack_link = prefix_ + "/libexec/xscreensaver/diascope";
  ASSERT_TRUE(fs::is_symlink(hack_link));
  EXPECT_TRUE(fs::read_symlink(hack_link).is_relative());
  EXPECT_TRUE(fs::equivalent(hack_link, prefix_ + "/share/diascope/Demo.scr"));

  // The manual pages read as man reads them.
  if (Have("man")) {
    const Ran page = Shell("MANWIDTH=80 man -M " + prefix_ + "/share/man diascope | col -b");
    EXPECT_EQ(page.status, 0);
    EXPECT_NE(page.out.find("unpack FILE -o DIR"), std::string::npos);
    const Ran saver = Shell("MANWIDTH=80 man -M " + prefix_ + "/share/man 6 diascope-saver | col -b");
    EXPECT_NE(saver.out.find("XSCREENSAVER_WINDOW"), std::string::npos);
  }

  const std::string diascope = prefix_ + "/bin/diascope", demo = prefix_ + "/share/diascope/Demo.scr";
  EXPECT_EQ(Shell(diascope + " --help >/dev/null").status, 0);
  const Ran info = Shell(diascope + " info " + demo);
  EXPECT_EQ(info.status, 0);
  EXPECT_NE(info.out.find("\"Slides\""), std::string::npos);
  const Ran unpacked = Shell(diascope + " unpack " + demo + " -o " + scratch_ + "/photos");
  EXPECT_EQ(unpacked.status, 0);
  EXPECT_TRUE(fs::is_regular_file(scratch_ + "/photos/demo.bld"));

  // The hack, as XScreenSaver's settings start it in their preview: into
  // a window of theirs.
  fixtures::Xvfb display("640x480x24");
  ASSERT_TRUE(display.ok()) << display.error();
  display.Use();
  Display* x = XOpenDisplay(display.display().c_str());
  ASSERT_NE(x, nullptr);
  const Window host = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 320, 240, 0, 0, 0);
  XMapRaised(x, host);
  XSync(x, False);
  const std::string reference = scratch_ + "/slide1.png";
  ASSERT_EQ(Shell(diascope + " render " + demo + " --slide 1 --size 320x240 -o " + reference).status, 0);
  const platform::Bitmap expected = platform::read_png(reference)->converted(platform::PixelFormat::pf32bit);

  const std::string hack = prefix_ + "/libexec/xscreensaver/diascope", id = std::to_string(host);
  std::vector<char*> argv = {const_cast<char*>(hack.c_str()), const_cast<char*>("-window-id"),
                             const_cast<char*>(id.c_str()), nullptr};
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
  const bool shown = Eventually([&] {
    XImage* image = XGetImage(x, host, 0, 0, 320, 240, AllPlanes, ZPixmap);
    if (!image) return false;
    platform::Bitmap seen(320, 240);
    for (int y = 0; y < 240; ++y)
      for (int i = 0; i < 320; ++i) seen.set_pixel_bgrx(i, y, static_cast<uint32_t>(XGetPixel(image, i, y)) & 0xFFFFFF);
    XDestroyImage(image);
    return seen == expected;
  });
  EXPECT_TRUE(shown);
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_TRUE(fs::is_empty(scratch_ + "/tmp"));

  // And the show full screen, ended by a key.
  std::vector<char*> play = {const_cast<char*>(diascope.c_str()), const_cast<char*>("play"),
                             const_cast<char*>(demo.c_str()), const_cast<char*>("/s"), nullptr};
  ASSERT_EQ(posix_spawn(&pid, play[0], nullptr, nullptr, play.data(), environ), 0);
  EXPECT_TRUE(Eventually([&] { return fs::exists(scratch_ + "/tmp/Demo~s/demo.bld"); }));
  // The window is up once the show has been loaded for it; a key then ends it.
  bool ended = false;
  Eventually([&] {
    Shell("xdotool key space");
    ended = waitpid(pid, &status, WNOHANG) == pid;
    return ended;
  });
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  EXPECT_TRUE(ended);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  XDestroyWindow(x, host);
  XCloseDisplay(x);
}

}  // namespace
}  // namespace diascope::testing
