#pragma once
// The program's one pseudo-random generator. It is process-wide on purpose:
// effects reseed it (Block and Fuse from the clock, a banded Wipe with a
// fixed seed) and later random choices continue from that state. The
// generator is the 32-bit linear congruential one, so a fixed seed gives the
// same sequence on every machine. UI thread only (common/process_values.h).
#include <cstdint>

namespace diascope {

uint32_t rand_seed();
void set_rand_seed(uint32_t seed);
// Seeds the generator from the clock.
void randomize();
// A number in 0 .. n - 1; 0 when n <= 0.
int32_t random(int32_t n);
// A number in [0, 1).
double random_float();

}  // namespace diascope
