#pragma once
// What the tests of the screen saver on a virtual display share: a private
// Xvfb per test suite, folders of the test's own for everything the saver
// writes, the saver as a child process, and screenshots of the display.
#include <gtest/gtest.h>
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

namespace fs = std::filesystem;

inline const std::string kDiascope = DIASCOPE_BUILD_DIR "/app/diascope";
inline const std::string kDemo = DIASCOPE_BUILD_DIR "/demo/Demo.scr";

// How long a bounded wait for something on the display may take before
// the test gives up on it. Not a timing check: only a guard against
// waiting for ever.
constexpr auto kPatience = std::chrono::seconds(40);

// The temporary folder the tests started with (each test points TMPDIR
// at a folder of its own).
inline const fs::path& BaseTemp() {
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

inline int Shell(const std::string& command) { return std::system(command.c_str()); }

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

  static inline fixtures::Xvfb* display_ = nullptr;
  Folder tmp_, runtime_, config_;
};

}  // namespace diascope::testing
