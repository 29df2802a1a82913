/*
 * Keeps one process-wide size that starts at the default and is replaced whole.
 */
#include "platform/system/screen.h"

namespace diascope::platform {
namespace {
TSize& current() {
  static TSize s = kDefaultScreenSize;
  return s;
}
}  // namespace

TSize screen_size() { return current(); }
void set_screen_size(TSize size) { current() = size; }

}  // namespace diascope::platform
