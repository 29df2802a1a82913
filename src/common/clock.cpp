#include "common/clock.h"

#include <chrono>
#include <thread>

namespace diascope {
namespace {
HighResolutionClock g_counter;
TTEClock* g_clock = &g_counter;
}  // namespace

double HighResolutionClock::NowMilliseconds() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

void HighResolutionClock::SleepUntil(double milliseconds) {
  using namespace std::chrono;
  // The system's sleep may overshoot by a timer slice; the last stretch is
  // waited by reading the counter.
  constexpr double kSpinMargin = 1.0;
  const double sleep_for = milliseconds - NowMilliseconds() - kSpinMargin;
  if (sleep_for > 0) std::this_thread::sleep_for(duration<double, std::milli>(sleep_for));
  while (NowMilliseconds() < milliseconds) {
  }
}

TTEClock& ProcessClock() { return *g_clock; }
void SetProcessClock(TTEClock* clock) { g_clock = clock ? clock : &g_counter; }

}  // namespace diascope
