#pragma once
// Conversions of floating-point design values to integers, as the player
// does them everywhere: scaled sizes truncate toward zero, transition sizes
// round to nearest with halves to even.
#include <cstdint>

namespace diascope {

// Truncates toward zero. A NaN, an infinity or a value outside the 64-bit
// range gives INT64_MIN, the "integer indefinite" value the processor's
// masked conversion produces, so a bad value is never undefined behaviour.
int64_t Trunc(long double value);

// Rounds to nearest, halves to the even neighbour. Out-of-range values and
// NaN give INT64_MIN as Trunc does.
int64_t Round(long double value);

// floor(a / b) for b > 0, also for a negative a.
inline int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && (a < 0)) --q;
  return q;
}

// Moves q + r / d on by iq + ir / d (0 <= r, ir < d), keeping 0 <= r < d.
// Without a branch: whether the remainder wraps is as good as random.
inline void StepQuotient(int64_t& q, int64_t& r, int64_t d, int64_t iq, int64_t ir) {
  q += iq;
  r += ir;
  const int64_t wrap = r >= d;
  q += wrap;
  r -= wrap * d;
}

// floor(n / d) for n going up by `inc` (>= 0) a step (d > 0), kept as
// quotient and remainder so that no step divides: rasterised edges and
// lines, and the source line under each target line of a stretch.
struct FloorStepper {
  FloorStepper(int64_t n, int64_t d, int64_t inc) : q(FloorDiv(n, d)), r(n - q * d), d(d), iq(inc / d), ir(inc % d) {}
  void Step() { StepQuotient(q, r, d, iq, ir); }
  int64_t q = 0, r = 0;
  int64_t d, iq, ir;
};

}  // namespace diascope
