/*
 * Steps one shared 32-bit state and scales it to the range asked for.
 */
#include "common/random.h"

#include <chrono>

namespace diascope {
namespace {
uint32_t g_seed = 0;

uint32_t next_seed() {
  g_seed = g_seed * 134775813u + 1u;
  return g_seed;
}
}  // namespace

uint32_t rand_seed() { return g_seed; }
void set_rand_seed(uint32_t seed) { g_seed = seed; }

void randomize() {
  auto now = std::chrono::steady_clock::now().time_since_epoch();
  set_rand_seed(static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count()));
}

int32_t random(int32_t n) {
  // Drawn before the check, so a call with n <= 0 still advances the sequence.
  const uint32_t s = next_seed();
  if (n <= 0) return 0;
  // With n = 10, state 0x80000000 gives 5.
  return static_cast<int32_t>((static_cast<uint64_t>(s) * static_cast<uint32_t>(n)) >> 32);
}

double random_float() { return static_cast<double>(next_seed()) / 4294967296.0; }

}  // namespace diascope
