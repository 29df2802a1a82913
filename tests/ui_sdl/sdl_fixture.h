#pragma once
// What the SDL back end's tests share: a private Xvfb for the whole test
// program (started before the first test), a connection of the test's own
// to it for looking at the screen and playing the window manager, and
// bounded waits for what arrives asynchronously from the X server.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/ui/backend.h"
#include "platform/ui/sdl_backend.h"
#include "../support/xvfb.h"

// Xlib's own names stay out of here: its macros (None, Status) clash with
// GoogleTest's and ours. Files that speak X include it after everything.
struct _XDisplay;

namespace diascope::ui::testing {

using XWindow = unsigned long;

// The display every test runs on: one 1024x768 screen.
inline constexpr TSize kScreen{1024, 768};
const fixtures::Xvfb& TestDisplay();

// A picture whose every pixel differs from its neighbours, and from the
// same place in a picture of another `seed`.
platform::Bitmap Pattern(int width, int height, uint32_t seed);

// Runs xdotool with `args`; true when it succeeded.
bool Xdo(const std::string& args);

class SdlTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Polls the back end (waiting in it between polls) until `done` says the
  // events so far are enough, or five seconds have passed; returns them.
  std::vector<Event> PollUntil(const std::function<bool(const std::vector<Event>&)>& done);
  // Reads `rect` of window `w` (the root by default) until it shows
  // `expected`, or five seconds have passed; returns what it showed last.
  platform::Bitmap ReadUntil(const TRect& rect, const platform::Bitmap& expected, XWindow w = 0);
  platform::Bitmap Read(const TRect& rect, XWindow w = 0);
  // The top-level window with this name (0: none).
  XWindow FindWindow(const std::string& name);
  // The X errors the test's own connection has had since SetUp.
  int XErrors() const;

  std::unique_ptr<Backend> backend;
  _XDisplay* x = nullptr;  // the test's own connection
};

}  // namespace diascope::ui::testing
