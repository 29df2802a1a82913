// The metafile reader and player: 16-bit and enhanced metafiles read from
// bytes, then played into small rectangles of a small canvas, as a slide
// draws them, and once in a rectangle far larger than the canvas.
#include <cstdint>
#include <span>

#include "picture_fuzz_support.h"
#include "platform/graphics/canvas.h"
#include "platform/images/image_error.h"
#include "platform/images/metafile.h"

using namespace diascope;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Result<platform::Metafile> read = platform::Metafile::Read(std::span<const uint8_t>(data, size));
  if (!read) return 0;
  const platform::Metafile& m = *read;
  if (m.width() <= 0 || m.height() <= 0) __builtin_trap();
  platform::Bitmap target(48, 32, platform::PixelFormat::pf32bit);
  platform::Canvas canvas(target);
  m.Play(canvas, {0, 0, 48, 32});
  m.Play(canvas, {5, 3, 12, 9});
  m.Play(canvas, {40, 30, 41, 31});
  m.Play(canvas, {-3000, -2000, 30000, 20000});
  volatile uint32_t sink = fuzz::Checksum(target);
  (void)sink;
  return 0;
}
