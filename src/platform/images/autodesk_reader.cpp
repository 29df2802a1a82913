/*
 * Decodes in one forward pass: header checks, then the palette turned into ready 32-bit pixel
 * values, then one lookup per pixel byte. ReadAutodesk raises on input it rejects, a read past the
 * end included, and ReadAutodeskPicture turns that into an Error.
 */
#include "platform/images/autodesk_reader.h"

#include "common/byte_reader.h"
#include "platform/images/image_error.h"

namespace diascope::platform {

namespace {

Bitmap ReadAutodesk(std::span<const uint8_t> bytes) {
  ByteReader r(bytes);
  try {
    if (r.u16() != 0x9119) throw ImageError(kAutodeskNotValid);
    const int width = r.u16(), height = r.u16();
    r.skip(4);  // position on the screen
    const unsigned depth = r.u8(), compression = r.u8();
    if (depth != 8 || compression != 0) throw ImageError(kAutodeskNotValid);
    RequirePictureSize(width, height);
    r.skip(4 + 16);  // image size, reserved
    uint32_t palette[256];
    for (uint32_t& entry : palette) {
      const auto level = [](uint8_t v) -> uint32_t {
        // Repeating the top two of the six bits at the bottom stretches the range to a full 0 to
        // 255: 63 gives 252 | 3 = 255, and 32 gives 128 | 2 = 130.
        v &= 0x3F;  // VGA DAC levels are six bits
        return static_cast<uint32_t>((v << 2) | (v >> 4));
      };
      const uint32_t red = level(r.u8()), green = level(r.u8()), blue = level(r.u8());
      entry = blue | (green << 8) | (red << 16);
    }
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    // Checked before the bitmap is made, so a short file that declares a huge picture costs no
    // pixel memory.
    if (r.remaining() < pixels) throw ImageError(kAutodeskNotValid);
    Bitmap bitmap(width, height, PixelFormat::pf32bit);
    for (int y = 0; y < height; ++y) {
      std::span<const uint8_t> src = r.span(static_cast<size_t>(width));
      uint32_t* dst = bitmap.row32(y);
      for (int x = 0; x < width; ++x) dst[x] = palette[src[x]];
    }
    return bitmap;
  } catch (const ReadError&) {
    throw ImageError(kAutodeskNotValid);
  }
}

}  // namespace

Result<Bitmap> ReadAutodeskPicture(std::span<const uint8_t> bytes) {
  return CatchImageErrors([&] { return ReadAutodesk(bytes); });
}

}  // namespace diascope::platform
