/*
 * Decodes a PCX picture held in memory into a 32-bit bitmap. The header is checked first, then the
 * palette is settled, and then each scan line is unpacked into one buffer holding its planes end
 * to end, from which the pixels of that row are built. Failures inside are thrown as ImageError,
 * and the public function at the end runs the decoder under CatchImageErrors to return them as a
 * Result.
 */
#include "platform/images/pcx_reader.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/images/image_error.h"

namespace diascope::platform {
namespace {

constexpr size_t kHeaderSize = 128;
constexpr size_t kHeaderPalette = 16;
constexpr size_t kVgaPaletteSize = 1 + 256 * 3;  // the mark, then the colours
constexpr uint8_t kVgaPaletteMark = 12;

// Does no bounds check; the header size test in ReadPcx must come before its calls.
uint32_t le16(std::span<const uint8_t> b, size_t at) { return static_cast<uint32_t>(b[at] | (b[at + 1] << 8)); }
uint32_t Rgb(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | static_cast<uint32_t>(p[2]);
}

Bitmap ReadPcx(std::span<const uint8_t> b) {
  if (b.size() < kHeaderSize || b[0] != 0x0A || b[2] != 1) throw ImageError(kPcxNotValid);
  const unsigned version = b[1], bits = b[3], planes = b[65];
  const uint32_t x_min = le16(b, 4), y_min = le16(b, 6), x_max = le16(b, 8), y_max = le16(b, 10);
  const size_t plane_bytes = le16(b, 66);
  if (x_max < x_min || y_max < y_min) throw ImageError(kPcxNotValid);
  const int width = static_cast<int>(x_max - x_min + 1), height = static_cast<int>(y_max - y_min + 1);
  const bool packed = planes == 1 && (bits == 1 || bits == 2 || bits == 4 || bits == 8);
  const bool planar = bits == 1 && planes >= 2 && planes <= 4;
  const bool rgb = bits == 8 && (planes == 3 || planes == 4);
  if (!packed && !planar && !rgb) throw ImageError(kPcxUnsupported);
  RequirePictureSize(width, height);
  // A plane's row must cover the width, or the pixel loop would read into the next plane or past
  // the line: 10 pixels of 1 bit need (10 + 7) / 8 = 2 bytes. Longer rows are accepted and their
  // padding is ignored.
  if (plane_bytes < (static_cast<size_t>(width) * bits + 7) / 8) throw ImageError(kPcxNotValid);

  uint32_t palette[256] = {};  // past the header's 16 colours black, unless the file has more
  for (size_t i = 0; i < 16; ++i) palette[i] = Rgb(&b[kHeaderPalette + 3 * i]);
  // The size test comes first so that the subtraction cannot wrap and the palette cannot overlap
  // the header.
  if (packed && bits == 8 && version == 5 && b.size() >= kHeaderSize + kVgaPaletteSize &&
      b[b.size() - kVgaPaletteSize] == kVgaPaletteMark) {
    const uint8_t* vga = &b[b.size() - kVgaPaletteSize + 1];
    for (size_t i = 0; i < 256; ++i) palette[i] = Rgb(vga + 3 * i);
  }
  if (packed && bits == 1 && palette[0] == palette[1]) {
    palette[0] = 0x000000;
    palette[1] = 0xFFFFFF;
  }

  const size_t line_bytes = plane_bytes * planes;
  std::vector<uint8_t> line(line_bytes);
  Bitmap bitmap(width, height, PixelFormat::pf32bit);
  size_t at = kHeaderSize;
  // A run may go on into the next plane or line.
  size_t run_left = 0;
  uint8_t run_value = 0;
  const unsigned index_mask = (1u << bits) - 1;
  for (int y = 0; y < height; ++y) {
    for (size_t i = 0; i < line_bytes;) {
      if (run_left == 0) {
        if (at >= b.size()) throw ImageError(kPcxCutShort);
        const uint8_t c = b[at++];
        // Both top bits set mark a run, the low six its length: 0xC5 0x20 gives five bytes of
        // 0x20. Other bytes stand for themselves. A length of zero uses up its two bytes and
        // writes nothing.
        if ((c & 0xC0) != 0xC0) {
          line[i++] = c;
          continue;
        }
        if (at >= b.size()) throw ImageError(kPcxCutShort);
        run_left = c & 0x3Fu;
        run_value = b[at++];
      }
      const size_t n = std::min(run_left, line_bytes - i);
      std::memset(line.data() + i, run_value, n);
      i += n;
      run_left -= n;
    }
    uint32_t* out = bitmap.row32(y);
    for (int x = 0; x < width; ++x) {
      const size_t ux = static_cast<size_t>(x);
      if (rgb) {
        out[x] = (static_cast<uint32_t>(line[ux]) << 16) | (static_cast<uint32_t>(line[plane_bytes + ux]) << 8) |
                 line[2 * plane_bytes + ux];
      } else if (planar) {
        unsigned index = 0;
        // Plane k supplies bit k of the index, leftmost pixel in the top bit: x = 10 reads bit 5
        // of byte 1 in each plane.
        for (unsigned k = 0; k < planes; ++k) index |= ((line[k * plane_bytes + ux / 8] >> (7 - ux % 8)) & 1u) << k;
        out[x] = palette[index];
      } else {
        const size_t bit = ux * bits;
        // Pixels are packed from the top bits down: with 2 bits, x = 5 starts at bit 10, so byte 1
        // is shifted right by 8 - 2 - 2 = 4 and masked with 3.
        out[x] = palette[(line[bit / 8] >> (8 - bits - bit % 8)) & index_mask];
      }
    }
  }
  return bitmap;
}

}  // namespace

Result<Bitmap> ReadPcxPicture(std::span<const uint8_t> bytes) {
  return CatchImageErrors([&] { return ReadPcx(bytes); });
}

}  // namespace diascope::platform
