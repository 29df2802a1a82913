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

}  // namespace diascope
