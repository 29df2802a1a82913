// The formats ImageMagick decodes for us, each with its coder named. The
// first byte picks the format; the rest is the file. ImageMagick is slow on
// some inputs: run this one with a short -timeout and MAGICK_THREAD_LIMIT=1.
#include <cstdint>
#include <span>

#include "picture_fuzz_support.h"
#include "platform/images/image_error.h"
#include "platform/images/pack_format.h"
#include "platform/images/pack_reader.h"

using namespace diascope;
using platform::PackFormat;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const PackFormat kFormats[] = {PackFormat::TIFF,      PackFormat::EPS,         PackFormat::SGI,
                                        PackFormat::Photoshop, PackFormat::PortableMap, PackFormat::PhotoCD,
                                        PackFormat::GIF,       PackFormat::CUT};
  if (size < 1) return 0;
  const PackFormat format = kFormats[data[0] % (sizeof kFormats / sizeof kFormats[0])];
  const std::span<const uint8_t> bytes(data + 1, size - 1);
  // Only bytes that the format's recogniser claims ever reach its coder.
  if (platform::RecognisePackFormat(bytes) != format) return 0;
  if (const Result<platform::Bitmap> picture = platform::ReadPackPicture(format, bytes)) {
    volatile uint32_t sink = fuzz::Checksum(*picture);
    (void)sink;
  }
  return 0;
}
