// PNG decoding through libpng.
#include <cstdint>

#include "picture_fuzz_support.h"
#include "platform/graphics/png_io.h"

using namespace diascope;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (const auto bitmap = platform::decode_png(data, size)) {
    volatile uint32_t sink = fuzz::Checksum(*bitmap);
    (void)sink;
  }
  return 0;
}
