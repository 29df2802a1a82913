#pragma once
// JPEG decoding with libjpeg-turbo. When the caller knows the size the
// picture will be drawn at, the decoder scales in the DCT domain to the
// smallest of 1/1, 1/2, 1/4 and 1/8 that still gives at least that many
// pixels in each direction, so a 24-megapixel photo drawn on a screen is
// never decoded in full.
#include <span>

#include "common/result.h"
#include "platform/graphics/bitmap.h"

namespace diascope::platform {

inline constexpr const char* kJpegTruncated = "Premature end of JPEG file";
// The most memory libjpeg may take for its own work (whole-picture
// coefficients of progressive and multi-scan files). Past it the picture
// fails as too large: 1 GiB holds 170 million pixels of a colour photo.
inline constexpr long kMaxJpegWorkBytes = 1L << 30;

struct JpegPicture {
  int width = 0;  // the picture's own size, as the file states it
  int height = 0;
  int scale_denom = 1;  // 1, 2, 4 or 8
  Bitmap pixels;        // 32-bit, the decoded (possibly scaled) picture
};

// The scale denominator (1, 2, 4 or 8) for a picture of width x height
// drawn at `drawn`: the largest that keeps ceil(size / denom) >= drawn in
// both directions; 1 when the drawn size is unknown (empty).
int JpegScaleFor(int width, int height, TSize drawn);

// An Error with libjpeg's message on failure; a file that ends
// before its last scan fails with kJpegTruncated.
Result<JpegPicture> ReadJpeg(std::span<const uint8_t> bytes, TSize drawn = {});

// The picture's own size from its header alone.
bool ReadJpegSize(std::span<const uint8_t> bytes, int& width, int& height);

}  // namespace diascope::platform
