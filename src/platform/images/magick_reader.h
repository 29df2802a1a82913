#pragma once
// Decoding with ImageMagick. The coder is always named by the caller: the
// format has already been decided from the bytes by our own recognisers,
// and ImageMagick's own guessing must never pick a different reader.
#include <cstdint>
#include <span>
#include <vector>

#include "common/result.h"
#include "platform/graphics/bitmap.h"

namespace diascope::platform {

// Decodes the first image of `bytes` with the coder `coder` ("TGA", "TIFF",
// ...) into a 32-bit bitmap. The declared size is checked against the
// picture size limit before the pixels are decoded. An Error with
// ImageMagick's text on failure. With `alpha`, the opacity of each pixel
// (rows top first, 255 opaque) is stored there too.
Result<Bitmap> DecodeWithMagick(const char* coder, std::span<const uint8_t> bytes,
                                std::vector<uint8_t>* alpha = nullptr);

// Whether the installed ImageMagick and its security policy let us read
// with this coder.
bool MagickCoderReadable(const char* coder);

}  // namespace diascope::platform
