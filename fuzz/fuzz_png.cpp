// PNG decoding through libpng. Every chunk's CRC is set right before the
// input is decoded: a mutated chunk would otherwise fail its CRC and never
// reach the decoder behind the check, and the coverage would stay that of
// the first minutes. (What a bad CRC does is tested with the PNG reader.)
#include <zlib.h>

#include <cstdint>
#include <vector>

#include "picture_fuzz_support.h"
#include "platform/graphics/png_io.h"

using namespace diascope;

namespace {

uint32_t BigEndian(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
         p[3];
}

// After the 8-byte signature: length, type, data, CRC of type and data.
void SetChunkCrcs(std::vector<uint8_t>& png) {
  size_t at = 8;
  while (at + 12 <= png.size()) {
    const uint64_t length = BigEndian(&png[at]);
    if (length > png.size() - at - 12) break;
    const uLong crc = crc32(crc32(0, nullptr, 0), &png[at + 4], static_cast<uInt>(length + 4));
    uint8_t* out = &png[at + 8 + length];
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    at += 12 + length;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> png(data, data + size);
  SetChunkCrcs(png);
  if (const auto bitmap = platform::decode_png(png.data(), png.size())) {
    volatile uint32_t sink = fuzz::Checksum(*bitmap);
    (void)sink;
  }
  return 0;
}
