#pragma once
// A private virtual X display for window tests: an Xvfb of our own on a
// display number it picks itself, so that a test never draws on (or reads
// keys from) a display the developer is using. It is stopped when the
// object goes.
#include <string>
#include <sys/types.h>

namespace diascope::fixtures {

class Xvfb {
 public:
  // One X screen of `screen` ("WIDTHxHEIGHTxDEPTH"); its root is black.
  explicit Xvfb(const std::string& screen = "1024x768x24");
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  // Whether the server runs and accepts connections; error() says why not.
  bool ok() const { return !display_.empty(); }
  const std::string& error() const { return error_; }
  // ":N"
  const std::string& display() const { return display_; }

  // Makes this the display of the process: DISPLAY names it, Wayland and
  // the desktop's message bus are out of reach (so that SDL neither finds
  // another display nor talks to the developer's session).
  void Use() const;

 private:
  pid_t pid_ = -1;
  std::string display_;
  std::string error_;
};

}  // namespace diascope::fixtures
