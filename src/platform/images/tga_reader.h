#pragma once
// Truevision Targa pictures: colour-mapped (8- or 16-bit indices),
// true-colour (15, 16, 24 and 32 bits) and gray (8 bits, or 16 bits of gray
// and alpha), uncompressed or run-length coded. The origin bits of the
// image descriptor say in which corner the first stored pixel lies; the
// picture is placed accordingly. A colour map in a true-colour or gray file
// is skipped. Alpha and attribute bits are not used: colours are shown as
// stored.
#include <span>

#include "common/result.h"
#include "platform/graphics/bitmap.h"

namespace diascope::platform {

inline constexpr const char* kTargaNotValid = "Targa image is not valid";
inline constexpr const char* kTargaCutShort = "Targa image data ends before the picture does";

// An Error on anything it cannot read.
Result<Bitmap> ReadTargaPicture(std::span<const uint8_t> bytes);

}  // namespace diascope::platform
