/*
 * Holds two process-wide display settings in plain globals behind getters and setters, with a
 * scoped object that swaps both temporarily.
 */
#include "platform/graphics/display_settings.h"

namespace diascope::platform {
namespace {
int g_bits_per_pixel = 32;
bool g_packed_integers = true;
}  // namespace

int display_bits_per_pixel() { return g_bits_per_pixel; }
void set_display_bits_per_pixel(int bits) { g_bits_per_pixel = bits; }
bool has_packed_integers() { return g_packed_integers; }
void set_has_packed_integers(bool value) { g_packed_integers = value; }

ScopedDisplaySettings::ScopedDisplaySettings(int bits_per_pixel, bool packed_integers)
    : old_bits_(g_bits_per_pixel), old_packed_(g_packed_integers) {
  g_bits_per_pixel = bits_per_pixel;
  g_packed_integers = packed_integers;
}

// Puts back the pair saved at construction, undoing setter calls made meanwhile too; nested scopes
// must therefore end in reverse order.
ScopedDisplaySettings::~ScopedDisplaySettings() {
  g_bits_per_pixel = old_bits_;
  g_packed_integers = old_packed_;
}

}  // namespace diascope::platform
