#pragma once
// Paint Shop Pro pictures of version 5 and later (file major version 3 and
// up). The picture is the full composite image when the file carries one,
// else the first raster layer placed on the canvas. Channels may be
// uncompressed, run-length coded or LZ77 (zlib) coded; 1, 4 and 8 bits a
// pixel with a palette or gray levels, and 24-bit colour, are read.
#include <span>

#include "common/result.h"
#include "platform/graphics/bitmap.h"

namespace diascope::platform {

inline constexpr const char* kPspNotValid = "Paint Shop Pro image is not valid";
inline constexpr const char* kPspVersionUnsupported = "Paint Shop Pro images before version 5 are not supported";
inline constexpr const char* kPspNoImage = "Paint Shop Pro image holds no raster image";

// An Error on anything it cannot read.
Result<Bitmap> ReadPaintShopProPicture(std::span<const uint8_t> bytes);

}  // namespace diascope::platform
