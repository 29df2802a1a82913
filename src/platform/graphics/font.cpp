/*
 * Scales an integer by a ratio, working in 64 bits so the product cannot overflow.
 */
#include "platform/graphics/font.h"

#include <cstdlib>

namespace diascope::platform {

int32_t MulDiv(int32_t nNumber, int32_t nNumerator, int32_t nDenominator) {
  if (nDenominator == 0) return -1;
  const int64_t p = static_cast<int64_t>(nNumber) * nNumerator;
  const int64_t q = std::llabs(nDenominator);
  const int64_t ap = std::llabs(p);
  // Rounds on magnitudes: -13 * 72 / 96 gives (936 + 48) / 96 = 10, then -10.
  int64_t r = (ap + q / 2) / q;
  if ((p < 0) != (nDenominator < 0)) r = -r;
  if (r > INT32_MAX || r < INT32_MIN) return -1;
  return static_cast<int32_t>(r);
}

}  // namespace diascope::platform
