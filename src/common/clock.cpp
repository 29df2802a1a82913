#include "common/clock.h"

#include <chrono>

namespace diascope {
namespace {
HighResolutionClock g_counter;
TTEClock* g_clock = &g_counter;
}  // namespace

double HighResolutionClock::NowMilliseconds() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

TTEClock& ProcessClock() { return *g_clock; }
void SetProcessClock(TTEClock* clock) { g_clock = clock ? clock : &g_counter; }

}  // namespace diascope
