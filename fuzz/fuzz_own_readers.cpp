// Our own picture readers on raw bytes: Autodesk Animator, Paint Shop Pro,
// RLA, icons, Targa and PCX. The first byte picks the reader; the rest is
// the file.
#include <cstdint>
#include <span>

#include "picture_fuzz_support.h"
#include "platform/images/autodesk_reader.h"
#include "platform/images/icon_reader.h"
#include "platform/images/image_error.h"
#include "platform/images/pcx_reader.h"
#include "platform/images/psp_reader.h"
#include "platform/images/rla_reader.h"
#include "platform/images/tga_reader.h"

using namespace diascope;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::span<const uint8_t> bytes(data + 1, size - 1);
  volatile uint32_t sink = 0;
  const auto checksum = [](const Result<platform::Bitmap>& picture) {
    return picture ? fuzz::Checksum(*picture) : 0u;
  };
  switch (data[0] % 6) {
    case 0: sink = checksum(platform::ReadAutodeskPicture(bytes)); break;
    case 1: sink = checksum(platform::ReadPaintShopProPicture(bytes)); break;
    case 2: sink = checksum(platform::ReadRlaPicture(bytes)); break;
    case 3: {
      const Result<platform::IconImage> icon = platform::ReadIcon(bytes);
      if (!icon) break;
      if (icon->alpha.size() != static_cast<size_t>(icon->width()) * icon->height()) __builtin_trap();
      sink = fuzz::Checksum(icon->pixels);
      break;
    }
    case 4: sink = checksum(platform::ReadTargaPicture(bytes)); break;
    case 5: sink = checksum(platform::ReadPcxPicture(bytes)); break;
  }
  (void)sink;
  return 0;
}
