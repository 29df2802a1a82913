#pragma once
// What the display offers the drawing code. The effects choose their pixel
// arithmetic by the display's colour depth and by whether the processor has
// packed-integer instructions; both are settings here so that every branch
// can be exercised, whatever machine the program runs on. Pixel memory is
// 32-bit on every depth: the depth only selects behaviour. Both are set at
// start-up, before any effect runs, and read on the UI thread.
#include <cstdint>

namespace diascope::platform {

// Bits per pixel of the display: 8, 15, 16, 24 or 32. 32 by default.
int display_bits_per_pixel();
void set_display_bits_per_pixel(int bits);

// Whether the processor offers packed-integer (MMX-class) instructions.
// True by default: every x86-64 and ARMv8 processor has them.
bool has_packed_integers();
void set_has_packed_integers(bool value);

// Sets both settings for the lifetime of the object and restores the
// previous values afterwards (tests and the toolkit's --depth).
class ScopedDisplaySettings {
 public:
  ScopedDisplaySettings(int bits_per_pixel, bool packed_integers);
  ~ScopedDisplaySettings();
  ScopedDisplaySettings(const ScopedDisplaySettings&) = delete;
  ScopedDisplaySettings& operator=(const ScopedDisplaySettings&) = delete;

 private:
  int old_bits_;
  bool old_packed_;
};

}  // namespace diascope::platform
