#pragma once
// TIFF pictures, decoded by ImageMagick (libtiff) with the help it needs:
// - only the first page is read (a multi-page fax costs one page);
// - 2- and 4-bit WhiteIsZero gray, which it shows inverted, is handed to it
//   as BlackIsZero and inverted here;
// - old-style JPEG, whose red, green and blue it labels YCbCr, is taken as
//   it comes instead of being converted to RGB a second time.
// What it needs is read from the first page's directory by our own code.
#include <span>

#include "common/result.h"
#include "platform/graphics/bitmap.h"

namespace diascope::platform {

// An Error with ImageMagick's text on failure.
Result<Bitmap> ReadTiffPicture(std::span<const uint8_t> bytes);

}  // namespace diascope::platform
