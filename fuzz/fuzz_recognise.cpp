// The content recognisers, the sizes they read from headers and the EPS
// preview finder, on raw bytes.
#include <cstdint>
#include <span>

#include "platform/images/pack_format.h"

using namespace diascope::platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Bytes b(data, size);
  volatile uint64_t sink = 0;
  for (int i = 0; i < kPackFormatCount; ++i) {
    const auto format = static_cast<PackFormat>(i);
    if (const auto s = DeclaredPictureSize(format, b)) sink = sink + static_cast<uint64_t>(int64_t{s->Width} + s->Height);
  }
  if (const auto preview = FindEpsTiffPreview(b)) {
    if (uint64_t{preview->offset} + preview->length > size) __builtin_trap();
  }
  if (const auto format = RecognisePackFormat(b)) sink = sink + static_cast<uint64_t>(*format);
  sink = sink + IsTarga(b) + IsCUT(b) + IsRLA(b) + IsPCX(b) + IsSGI(b) + IsPhotoshop(b) + IsAutodesk(b);
  (void)sink;
  return 0;
}
