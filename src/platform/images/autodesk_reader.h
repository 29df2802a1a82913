#pragma once
// Autodesk Animator pictures and cels (.pic, .cel): a 32-byte header, a
// 256-entry palette of 6-bit VGA levels and one byte a pixel, rows top first.
#include <span>

#include "platform/graphics/bitmap.h"

namespace diascope::platform {

inline constexpr const char* kAutodeskNotValid = "Autodesk picture is not valid";

// Raises ImageError on anything it cannot read.
Bitmap ReadAutodeskPicture(std::span<const uint8_t> bytes);

}  // namespace diascope::platform
