#pragma once
// Alias/Wavefront RLA pictures: a 740-byte big-endian header, a table of
// scan-line offsets (bottom line first), and per line each channel run-length
// coded. 8-bit colour (three channels) and gray (one channel) are read; matte
// and auxiliary channels are skipped. ImageMagick's own reader on Debian 12
// fails every picture of more than one line, so this one is ours.
#include <span>

#include "common/result.h"
#include "platform/graphics/bitmap.h"

namespace diascope::platform {

inline constexpr const char* kRlaNotValid = "RLA image is not valid";
inline constexpr const char* kRlaUnsupported = "RLA image kind is not supported";

Result<Bitmap> ReadRlaPicture(std::span<const uint8_t> bytes);

}  // namespace diascope::platform
