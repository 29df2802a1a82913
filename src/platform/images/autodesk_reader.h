#pragma once
// Autodesk Animator pictures and cels (.pic, .cel): a 32-byte header, a
// 256-entry palette of 6-bit VGA levels and one byte a pixel, rows top first.
#include <span>

#include "common/result.h"
#include "platform/graphics/bitmap.h"

namespace diascope::platform {

inline constexpr const char* kAutodeskNotValid = "Autodesk picture is not valid";

// An Error on anything it cannot read.
Result<Bitmap> ReadAutodeskPicture(std::span<const uint8_t> bytes);

}  // namespace diascope::platform
