/*
 * Decodes an RLA picture held in memory into a 32-bit bitmap. ReadRla checks the header, then
 * finds each scan line through the offset table and has DecodeChannel unpack its colour channels
 * one after another, each call starting where the last one ended. Errors are thrown as ImageError
 * and become a Result in the public function.
 */
#include "platform/images/rla_reader.h"

#include <cstring>
#include <vector>

#include "platform/images/image_error.h"

namespace diascope::platform {
namespace {

constexpr size_t kHeaderSize = 740;
constexpr size_t kBitsOffset = 658;

// Signed, since the window's edges may be negative: left -2 and right 3 make a width of 6.
int be16s(std::span<const uint8_t> b, size_t at) { return static_cast<int16_t>((b[at] << 8) | b[at + 1]); }
uint32_t be32(std::span<const uint8_t> b, size_t at) {
  return (static_cast<uint32_t>(b[at]) << 24) | (static_cast<uint32_t>(b[at + 1]) << 16) |
         (static_cast<uint32_t>(b[at + 2]) << 8) | b[at + 3];
}

// Decodes one channel of one line into `out` (its width of bytes); returns
// the position after the channel's data.
size_t DecodeChannel(std::span<const uint8_t> b, size_t at, std::vector<uint8_t>& out) {
  // The position may come straight from the file's offset table, so it is tested here, before the
  // subtraction below could wrap.
  if (at + 2 > b.size()) throw ImageError(kRlaNotValid);
  const int length = be16s(b, at);
  at += 2;
  if (length < 0 || static_cast<size_t>(length) > b.size() - at) throw ImageError(kRlaNotValid);
  const size_t end = at + static_cast<size_t>(length);
  size_t x = 0;
  while (at < end) {
    const int run = static_cast<int8_t>(b[at++]);
    // A negative count copies that many bytes as they are; otherwise the next byte is repeated
    // count + 1 times. So 0xFD copies 3 bytes, and 2 followed by 7 gives 7, 7, 7. Pixels beyond
    // the width are dropped, though their data is still consumed.
    if (run < 0) {
      const size_t n = static_cast<size_t>(-run);
      if (n > end - at) throw ImageError(kRlaNotValid);
      for (size_t i = 0; i < n; ++i, ++x)
        if (x < out.size()) out[x] = b[at + i];
      at += n;
    } else {
      if (at >= end) throw ImageError(kRlaNotValid);
      const uint8_t value = b[at++];
      for (int i = 0; i <= run; ++i, ++x)
        if (x < out.size()) out[x] = value;
    }
  }
  return end;
}

}  // namespace

namespace {

Bitmap ReadRla(std::span<const uint8_t> b) {
  if (b.size() < kHeaderSize) throw ImageError(kRlaNotValid);
  const int left = be16s(b, 8), right = be16s(b, 10), bottom = be16s(b, 12), top = be16s(b, 14);
  const int storage = be16s(b, 18), channels = be16s(b, 20), mattes = be16s(b, 22);
  const int bits = be16s(b, kBitsOffset);
  if (right < left || top < bottom) throw ImageError(kRlaNotValid);
  const int width = right - left + 1, height = top - bottom + 1;
  RequirePictureSize(width, height);
  if (storage != 0 || (bits != 8 && bits != 0) || (channels != 1 && channels != 3) || mattes < 0)
    throw ImageError(kRlaUnsupported);
  // The whole offset table must be present, because the be32 calls in the loop check nothing
  // themselves.
  if (static_cast<uint64_t>(height) * 4 > b.size() - kHeaderSize) throw ImageError(kRlaNotValid);
  Bitmap bitmap(width, height, PixelFormat::pf32bit);
  std::vector<uint8_t> planes[3];
  for (auto& p : planes) p.assign(static_cast<size_t>(width), 0);
  for (int line = 0; line < height; ++line) {
    // Starting each line from its own offset passes over whatever follows the colour channels of
    // the line before.
    size_t at = be32(b, kHeaderSize + 4 * static_cast<size_t>(line));
    for (int c = 0; c < channels; ++c) {
      // The planes are reused, so a channel that decodes to fewer pixels than the width leaves
      // zeros rather than the previous line's values.
      std::fill(planes[c].begin(), planes[c].end(), 0);
      at = DecodeChannel(b, at, planes[c]);
    }
    uint32_t* dst = bitmap.row32(height - 1 - line);  // the table starts at the bottom line
    for (int x = 0; x < width; ++x) {
      const uint32_t red = planes[0][x];
      const uint32_t green = channels == 3 ? planes[1][x] : red, blue = channels == 3 ? planes[2][x] : red;
      dst[x] = blue | (green << 8) | (red << 16);
    }
  }
  return bitmap;
}

}  // namespace

Result<Bitmap> ReadRlaPicture(std::span<const uint8_t> bytes) {
  return CatchImageErrors([&] { return ReadRla(bytes); });
}

}  // namespace diascope::platform
