#pragma once
// Decoding with ImageMagick. The coder is always named by the caller: the
// format has already been decided from the bytes by our own recognisers,
// and ImageMagick's own guessing must never pick a different reader.
#include <cstdint>
#include <span>

#include "common/result.h"
#include "platform/graphics/bitmap.h"

namespace diascope::platform {

struct MagickReadOptions {
  // Only the file's first image is read: a multi-page file costs what its
  // first page costs, and only that page is checked against the limits.
  bool first_image_only = false;
  // The decoder hands over red, green and blue although the image is
  // labelled YCbCr (libtiff's old-style JPEG decoder does): the samples
  // are taken as they are instead of being converted once more.
  bool rgb_labelled_ycbcr = false;
};

// The start of the message when the system's ImageMagick policy refuses a
// picture: a coder it forbids, or one of its resource limits (the pixel
// cache's memory, map and disk, a picture's width or height). ImageMagick's
// own text follows.
inline constexpr const char* kMagickPolicyRefused = "Refused by this system's ImageMagick policy: ";

// Decodes the first image of `bytes` with the coder `coder` ("TIFF",
// "SGI", ...) into a 32-bit bitmap. The size is pinged and checked against
// the picture size limit before the pixels are decoded. An Error with
// ImageMagick's text on failure, also when the coder reported an error and
// left a blank picture (every pixel the same): that is a picture it could
// not read, not a picture.
Result<Bitmap> DecodeWithMagick(const char* coder, std::span<const uint8_t> bytes,
                                const MagickReadOptions& options = {});

// Whether the installed ImageMagick and its security policy let us read
// with this coder.
bool MagickCoderReadable(const char* coder);

}  // namespace diascope::platform
