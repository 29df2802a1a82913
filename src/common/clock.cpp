#include "common/clock.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <thread>

#if defined(__linux__)
#include <time.h>
#endif

namespace diascope {
namespace {
HighResolutionClock g_counter;
TTEClock* g_clock = &g_counter;

// The system wakes a sleeper a little after the time asked for: the
// kernel's timer slack (50 us by default) plus the scheduler, measured at
// 50 to 150 us on a loaded machine. Waking this much early and reading the
// counter for the rest meets the time more closely at a few tens of
// microseconds of CPU per frame; a wider margin only spins longer.
constexpr double kSpinMargin = 0.05;
}  // namespace

// The counter and the sleep below use the same monotonic clock, so a time
// read here is a deadline the system can sleep to.
double HighResolutionClock::NowMilliseconds() {
#if defined(__linux__)
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
#else
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
#endif
}

void HighResolutionClock::SleepUntil(double milliseconds) {
  // An absolute deadline: time lost between reading the counter and
  // falling asleep (a preemption, a signal) does not push the wake later.
  const double wake = milliseconds - kSpinMargin;
  if (wake > NowMilliseconds()) {
#if defined(__linux__)
    double seconds = 0;
    const double fraction = std::modf(wake / 1e3, &seconds);
    const timespec at{static_cast<time_t>(seconds), static_cast<long>(fraction * 1e9)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
    }
#else
    using namespace std::chrono;
    std::this_thread::sleep_until(
        steady_clock::time_point(duration_cast<steady_clock::duration>(duration<double, std::milli>(wake))));
#endif
  }
  while (NowMilliseconds() < milliseconds) {
  }
}

TTEClock& ProcessClock() { return *g_clock; }
void SetProcessClock(TTEClock* clock) { g_clock = clock ? clock : &g_counter; }

}  // namespace diascope
