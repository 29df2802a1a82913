// JPEG decoding through libjpeg-turbo, at full size and scaled for a small
// drawing size.
#include <cstdint>
#include <span>

#include "picture_fuzz_support.h"
#include "platform/images/image_error.h"
#include "platform/images/jpeg_reader.h"

using namespace diascope;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  int w = 0, h = 0;
  volatile uint32_t sink = platform::ReadJpegSize(bytes, w, h) ? 1 : 0;
  // Pictures of up to 2^28 pixels are allowed, and a few hundred bytes can
  // state one whose damaged data then decodes as gray to the end; at full
  // size that takes tens of seconds under the sanitizers. Large ones are
  // decoded only as a slide draws them, scaled for a small drawing.
  const bool large = static_cast<uint64_t>(w) * static_cast<uint64_t>(h) > (uint64_t{1} << 22);
  for (const TSize drawn : {TSize{13, 9}, TSize{}}) {
    if (large && drawn.IsEmpty()) continue;
    if (const Result<platform::JpegPicture> p = platform::ReadJpeg(bytes, drawn))
      sink = sink + fuzz::Checksum(p->pixels);
  }
  (void)sink;
  return 0;
}
