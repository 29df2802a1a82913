// The whole loading path: the bytes are written to a file with one of the
// picture extensions (picked by the first byte) and loaded as a slide's
// picture, then drawn into a small rectangle and copied as a bitmap.
// Bytes that a format decoded by ImageMagick claims, and movies, are left
// to their own harnesses, which run with the short timeouts they need.
#include <cstdint>
#include <span>

#include "picture_fuzz_support.h"
#include "platform/graphics/canvas.h"
#include "platform/images/pack_format.h"
#include "platform/images/pack_reader.h"
#include "render/picture.h"
#include "render/picture_extension.h"
#include "render/picture_loader.h"

using namespace diascope;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t kind = data[0] % kPictureExtensionCount;
  if (kind == kPictureKindAvi) return 0;
  const std::span<const uint8_t> bytes(data + 1, size - 1);
  if (const auto format = platform::RecognisePackFormat(bytes); format && platform::MagickCoderFor(*format)) return 0;
  const std::string path = fuzz::WriteInput(bytes.data(), bytes.size(), std::string(kPictureExtensions[kind]));
  TPicture picture;
  const PictureLoadResult result = LoadPicture(path, picture, TSize{20, 14});
  if (result.Status == kPictureLoaded && !picture.Empty()) {
    platform::Bitmap target(40, 28, platform::PixelFormat::pf32bit);
    platform::Canvas canvas(target);
    picture.StretchDraw(canvas, {3, 2, 23, 16});
    volatile uint32_t sink = fuzz::Checksum(target);
    if (static_cast<uint64_t>(picture.Width()) * static_cast<uint64_t>(picture.Height()) <= (1u << 20))
      sink = sink + fuzz::Checksum(picture.ToBitmap());
    (void)sink;
  }
  return 0;
}
