#include "platform/images/tga_reader.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/images/image_error.h"

namespace diascope::platform {
namespace {

uint32_t le16(const uint8_t* p) { return static_cast<uint32_t>(p[0] | (p[1] << 8)); }

// A 5-bit level spread over 0-255 so that 31 is full scale.
uint32_t Level5(uint32_t v) { return v * 255 / 31; }

// A pixel or colour-map entry of two, three or four bytes as 0x00RRGGBB:
// 5-5-5 bits (the top bit, an attribute, unused) or blue, green, red (and
// alpha, unused).
uint32_t Colour(const uint8_t* p, unsigned bytes) {
  if (bytes == 2) {
    const uint32_t v = le16(p);
    return Level5(v & 31) | (Level5((v >> 5) & 31) << 8) | (Level5((v >> 10) & 31) << 16);
  }
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16);
}

bool KnownMapBits(unsigned bits) { return bits == 15 || bits == 16 || bits == 24 || bits == 32; }

Bitmap ReadTarga(std::span<const uint8_t> b) {
  if (b.size() < 18) throw ImageError(kTargaNotValid);
  const unsigned id_length = b[0], map_type = b[1], type = b[2];
  const unsigned map_first = le16(&b[3]), map_length = le16(&b[5]), map_bits = b[7];
  const int width = static_cast<int>(le16(&b[12])), height = static_cast<int>(le16(&b[14]));
  const unsigned depth = b[16], descriptor = b[17];
  if (type != 1 && type != 2 && type != 3 && type != 9 && type != 10 && type != 11) throw ImageError(kTargaNotValid);
  const bool run_length = type >= 9;
  const bool mapped = (type & 3) == 1, gray = (type & 3) == 3;
  if (map_type > 1 || (mapped && map_type != 1)) throw ImageError(kTargaNotValid);
  const bool depth_ok = mapped ? depth == 8 || depth == 16
                        : gray ? depth == 8 || depth == 16
                               : depth == 15 || depth == 16 || depth == 24 || depth == 32;
  if (!depth_ok) throw ImageError(kTargaNotValid);
  RequirePictureSize(width, height);

  size_t at = 18 + size_t{id_length};
  if (at > b.size()) throw ImageError(kTargaCutShort);
  // Indices count from the index of the map's first entry; those below it
  // and past its end have no colour of their own and show black.
  std::vector<uint32_t> palette;
  if (map_type == 1) {
    if (!KnownMapBits(map_bits)) throw ImageError(kTargaNotValid);
    const unsigned entry = (map_bits + 7) / 8;
    const size_t bytes = size_t{map_length} * entry;
    if (bytes > b.size() - at) throw ImageError(kTargaCutShort);
    if (mapped) {
      palette.assign(size_t{map_first} + map_length, 0);
      for (size_t i = 0; i < map_length; ++i) palette[map_first + i] = Colour(&b[at + i * entry], entry);
    }
    at += bytes;  // a map in a true-colour or gray file is not used
  }

  const unsigned pixel_bytes = (depth + 7) / 8;
  const size_t row_bytes = static_cast<size_t>(width) * pixel_bytes;
  const bool right_to_left = (descriptor & 0x10) != 0, top_down = (descriptor & 0x20) != 0;
  Bitmap bitmap(width, height, PixelFormat::pf32bit);
  std::vector<uint8_t> stored(row_bytes);
  // A run-length packet may go on into the next row.
  size_t packet_left = 0;
  bool repeat = false;
  uint8_t repeated[4] = {};
  for (int row = 0; row < height; ++row) {
    if (!run_length) {
      if (row_bytes > b.size() - at) throw ImageError(kTargaCutShort);
      std::memcpy(stored.data(), &b[at], row_bytes);
      at += row_bytes;
    } else {
      for (size_t x = 0; x < static_cast<size_t>(width);) {
        if (packet_left == 0) {
          if (at >= b.size()) throw ImageError(kTargaCutShort);
          const uint8_t head = b[at++];
          packet_left = (head & 0x7Fu) + 1;
          repeat = (head & 0x80) != 0;
          if (repeat) {
            if (pixel_bytes > b.size() - at) throw ImageError(kTargaCutShort);
            std::memcpy(repeated, &b[at], pixel_bytes);
            at += pixel_bytes;
          }
        }
        const size_t n = std::min(packet_left, static_cast<size_t>(width) - x);
        uint8_t* dst = stored.data() + x * pixel_bytes;
        if (repeat) {
          for (size_t i = 0; i < n; ++i) std::memcpy(dst + i * pixel_bytes, repeated, pixel_bytes);
        } else {
          if (n * pixel_bytes > b.size() - at) throw ImageError(kTargaCutShort);
          std::memcpy(dst, &b[at], n * pixel_bytes);
          at += n * pixel_bytes;
        }
        x += n;
        packet_left -= n;
      }
    }
    // The origin bits: bit 5 set, the first stored row is the top one; bit
    // 4 set, each row is stored from the right.
    uint32_t* out = bitmap.row32(top_down ? row : height - 1 - row);
    const uint8_t* p = stored.data();
    for (int x = 0; x < width; ++x, p += pixel_bytes) {
      uint32_t colour;
      if (mapped) {
        const uint32_t index = pixel_bytes == 1 ? p[0] : le16(p);
        colour = index < palette.size() ? palette[index] : 0;
      } else if (gray) {
        colour = p[0] * 0x010101u;  // a second byte is alpha
      } else {
        colour = Colour(p, pixel_bytes);
      }
      out[right_to_left ? width - 1 - x : x] = colour;
    }
  }
  return bitmap;
}

}  // namespace

Result<Bitmap> ReadTargaPicture(std::span<const uint8_t> bytes) {
  return CatchImageErrors([&] { return ReadTarga(bytes); });
}

}  // namespace diascope::platform
