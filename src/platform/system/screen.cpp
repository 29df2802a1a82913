#include "platform/system/screen.h"

namespace diascope::platform {
namespace {
ScreenSize& current() {
  static ScreenSize s;
  return s;
}
}  // namespace

ScreenSize screen_size() { return current(); }
void set_screen_size(ScreenSize size) { current() = size; }

}  // namespace diascope::platform
