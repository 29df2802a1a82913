#include "common/numeric.h"

#include <cfenv>
#include <cmath>

namespace diascope {
namespace {
// 2^63 exactly; every long double below it in magnitude fits an int64_t.
constexpr long double kTwo63 = 9223372036854775808.0L;

bool fits_int64(long double v) { return std::isfinite(v) && v < kTwo63 && v >= -kTwo63; }
}  // namespace

int64_t Trunc(long double value) {
  long double t = std::trunc(value);
  if (!fits_int64(t)) return INT64_MIN;
  return static_cast<int64_t>(t);
}

int64_t Round(long double value) {
  // nearbyint rounds in the current mode; the program never leaves
  // round-to-nearest-even, but set it here so a caller's mode cannot leak in.
  const int old = std::fegetround();
  std::fesetround(FE_TONEAREST);
  long double r = std::nearbyint(value);
  std::fesetround(old);
  if (!fits_int64(r)) return INT64_MIN;
  return static_cast<int64_t>(r);
}

}  // namespace diascope
