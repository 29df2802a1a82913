/*
 * Picks one image out of an icon file and returns its colours and its opacity as separate planes.
 * ReadIconFile reads the whole directory first, checking that each entry lies inside the file,
 * then chooses one and passes its bytes to the PNG decoder or to ReadDib. Failures are raised on
 * the way, and ReadIcon turns them into an Error.
 */
#include "platform/images/icon_reader.h"

#include <cstdlib>

#include "common/byte_reader.h"
#include "platform/graphics/png_io.h"
#include "platform/images/image_error.h"
#include "platform/images/pack_format.h"

namespace diascope::platform {
namespace {

struct Entry {
  int width, height, bits;
  uint32_t size, offset;
};

IconImage ReadDib(std::span<const uint8_t> data) {
  ByteReader r(data);
  const uint32_t header = r.u32();
  if (header < 40 || header > data.size()) throw ImageError(kIconNotValid);
  const int32_t width = r.i32(), double_height = r.i32();
  r.skip(2);
  const unsigned bits = r.u16();
  const uint32_t compression = r.u32();
  r.skip(12);
  uint32_t used = r.u32();
  if (compression != 0 || width <= 0 || double_height <= 0 || double_height % 2 != 0) throw ImageError(kIconNotValid);
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) throw ImageError(kIconNotValid);
  // The stored height counts the colour rows and the mask rows together, so a 32-row icon says 64;
  // this is why an odd value is refused above.
  const int height = double_height / 2;
  RequirePictureSize(width, height);
  r.seek(header);
  uint32_t palette[256] = {};
  if (bits <= 8) {
    const uint32_t max = 1u << bits;
    // A count of zero means a full palette, and a larger one is cut to what the depth can index,
    // which keeps the loop inside the array. Entries not stored stay black.
    if (used == 0 || used > max) used = max;
    for (uint32_t i = 0; i < used; ++i) palette[i] = r.u32() & 0xFFFFFF;
  }
  // Rows are padded to whole 4-byte units: 33 pixels at 1 bit take (33 + 31) / 32 * 4 = 8 bytes.
  const size_t stride = (static_cast<size_t>(width) * bits + 31) / 32 * 4;
  const size_t mask_stride = (static_cast<size_t>(width) + 31) / 32 * 4;
  const size_t colour_bytes = stride * height;
  if (r.remaining() < colour_bytes) throw ImageError(kIconNotValid);
  std::span<const uint8_t> colour = r.span(colour_bytes);
  // Some writers leave the mask out of 32-bit images; their alpha is enough.
  std::span<const uint8_t> mask;
  if (r.remaining() >= mask_stride * height)
    mask = r.span(mask_stride * height);
  else if (bits != 32)
    throw ImageError(kIconNotValid);

  IconImage icon;
  icon.pixels = Bitmap(width, height, PixelFormat::pf32bit);
  icon.alpha.assign(static_cast<size_t>(width) * height, 255);
  bool any_alpha = false;
  for (int y = 0; y < height; ++y) {
    const uint8_t* src = colour.data() + static_cast<size_t>(height - 1 - y) * stride;  // bottom-up
    uint32_t* dst = icon.pixels.row32(y);
    uint8_t* a = icon.alpha.data() + static_cast<size_t>(y) * width;
    for (int x = 0; x < width; ++x) {
      switch (bits) {
        case 1: dst[x] = palette[(src[x / 8] >> (7 - x % 8)) & 1]; break;
        case 4: dst[x] = palette[(src[x / 2] >> (x % 2 ? 0 : 4)) & 15]; break;
        case 8: dst[x] = palette[src[x]]; break;
        case 24: dst[x] = src[x * 3] | (src[x * 3 + 1] << 8) | (src[x * 3 + 2] << 16); break;
        case 32:
          dst[x] = src[x * 4] | (src[x * 4 + 1] << 8) | (src[x * 4 + 2] << 16);
          a[x] = src[x * 4 + 3];
          any_alpha |= a[x] != 0;
          break;
      }
    }
  }
  // When every fourth byte is zero the image would be wholly invisible, so those bytes are taken
  // as unused: the mask then decides the opacity, or everything is opaque if there is no mask.
  if (bits == 32 && any_alpha) return icon;
  if (mask.empty()) {
    std::fill(icon.alpha.begin(), icon.alpha.end(), 255);
    return icon;
  }
  for (int y = 0; y < height; ++y) {
    const uint8_t* m = mask.data() + static_cast<size_t>(height - 1 - y) * mask_stride;
    uint8_t* a = icon.alpha.data() + static_cast<size_t>(y) * width;
    // A set mask bit means transparent. The highest bit is the leftmost pixel, so x = 10 tests bit
    // 5 of byte 1.
    for (int x = 0; x < width; ++x) a[x] = ((m[x / 8] >> (7 - x % 8)) & 1) ? 0 : 255;
  }
  return icon;
}

}  // namespace

namespace {

IconImage ReadIconFile(std::span<const uint8_t> bytes) {
  try {
    ByteReader r(bytes);
    if (r.u16() != 0 || r.u16() != 1) throw ImageError(kIconNotValid);
    const unsigned count = r.u16();
    if (count == 0) throw ImageError(kIconNotValid);
    const Entry* best = nullptr;
    std::vector<Entry> entries;
    entries.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
      Entry e;
      e.width = r.u8();
      e.height = r.u8();
      // A single byte cannot hold 256, so 0 stands for it.
      if (e.width == 0) e.width = 256;
      if (e.height == 0) e.height = 256;
      r.skip(4);
      e.bits = r.u16();
      e.size = r.u32();
      e.offset = r.u32();
      // Comparing with what is left after the offset, rather than adding offset and size, avoids a
      // 32-bit wrap; the first test keeps the subtraction from going below zero.
      if (e.offset > bytes.size() || e.size > bytes.size() - e.offset) throw ImageError(kIconNotValid);
      entries.push_back(e);
    }
    for (const Entry& e : entries) {
      const int distance = std::abs(e.width - 32) + std::abs(e.height - 32);
      if (!best) {
        best = &e;
        continue;
      }
      const int best_distance = std::abs(best->width - 32) + std::abs(best->height - 32);
      // 16 x 16 and 48 x 48 are both 32 away from the target, so the deeper one wins; on a full
      // tie the earlier entry stays.
      if (distance < best_distance || (distance == best_distance && e.bits > best->bits)) best = &e;
    }
    std::span<const uint8_t> data = bytes.subspan(best->offset, best->size);
    if (IsPNG(data)) {
      IconImage icon;
      // The bitmap takes its size from the PNG itself; the directory's size served only for the
      // choice.
      icon.pixels = ValueOrRaise(decode_png_picture(data, &icon.alpha));
      return icon;
    }
    return ReadDib(data);
  } catch (const ReadError&) {
    throw ImageError(kIconNotValid);
  }
}

}  // namespace

Result<IconImage> ReadIcon(std::span<const uint8_t> bytes) {
  return CatchImageErrors([&] { return ReadIconFile(bytes); });
}

}  // namespace diascope::platform
