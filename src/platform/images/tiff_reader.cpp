/*
 * Reads a few tags from a TIFF's first directory, then hands the file to ImageMagick with options
 * chosen from them. A directory that cannot be read is no failure here: decoding goes on with the
 * RGB relabelling off and no patch. TiffBytes reads numbers in the file's byte order without
 * checking bounds, so ReadFirstPage asks has() before it follows an offset. FirstPage carries the
 * place of the photometric value, which lets ReadTiffPicture patch a copy of the file there and
 * flip the decoded colours back.
 */
#include "platform/images/tiff_reader.h"

#include <optional>
#include <vector>

#include "platform/images/image_error.h"
#include "platform/images/magick_reader.h"

namespace diascope::platform {
namespace {

constexpr uint16_t kTagWidth = 256;
constexpr uint16_t kTagHeight = 257;
constexpr uint16_t kTagBitsPerSample = 258;
constexpr uint16_t kTagCompression = 259;
constexpr uint16_t kTagPhotometric = 262;
constexpr uint16_t kTagSamplesPerPixel = 277;
constexpr uint16_t kTypeShort = 3;
constexpr uint16_t kTypeLong = 4;
constexpr uint32_t kOldJpeg = 6;
constexpr uint32_t kWhiteIsZero = 0;
constexpr uint32_t kBlackIsZero = 1;

// What the first page's directory says, as far as reading it needs.
struct FirstPage {
  uint32_t width = 0, height = 0;
  uint32_t compression = 1;
  // A page without the tag counts as BlackIsZero, so it is never patched.
  uint32_t photometric = kBlackIsZero;
  uint32_t bits_per_sample = 1;
  uint32_t samples_per_pixel = 1;
  std::optional<size_t> photometric_at;  // the tag's short value in its entry
  bool big_endian = false;
};

class TiffBytes {
 public:
  explicit TiffBytes(std::span<const uint8_t> b) : b_(b), big_(b.size() >= 2 && b[0] == 'M') {}
  bool big_endian() const { return big_; }
  // Comparing n with the bytes left, rather than adding it to at, keeps a huge 64-bit offset from
  // wrapping round.
  bool has(uint64_t at, uint64_t n) const { return at <= b_.size() && n <= b_.size() - at; }
  uint64_t get(size_t at, unsigned n) const {
    uint64_t v = 0;
    // Byte i of the result has weight 256^i. Big-endian 01 00 is read from its last byte: 0, then
    // 1 << 8, giving 256.
    for (unsigned i = 0; i < n; ++i) v |= uint64_t{b_[at + (big_ ? n - 1 - i : i)]} << (8 * i);
    return v;
  }

 private:
  std::span<const uint8_t> b_;
  bool big_;
};

// Classic TIFF and BigTIFF; nothing when the directory cannot be read, and
// ImageMagick is then left to say what is wrong.
std::optional<FirstPage> ReadFirstPage(std::span<const uint8_t> bytes) {
  const TiffBytes t(bytes);
  // Sixteen bytes cover the BigTIFF header, whose directory offset is the eight bytes at 8.
  if (!t.has(0, 16)) return std::nullopt;
  const bool big = t.get(2, 2) == 43;
  const unsigned offset_bytes = big ? 8 : 4, count_bytes = big ? 8 : 2, entry_bytes = big ? 20 : 12;
  const uint64_t ifd = t.get(big ? 8 : 4, offset_bytes);
  if (!t.has(ifd, count_bytes)) return std::nullopt;
  const uint64_t count = t.get(ifd, count_bytes);
  // Dividing avoids overflow in count * entry_bytes. With 100 bytes and a classic directory at 8,
  // 90 / 12 allows 7 entries; afterwards each entry can be read unchecked.
  if (count > (bytes.size() - ifd - count_bytes) / entry_bytes) return std::nullopt;
  FirstPage page;
  page.big_endian = t.big_endian();
  for (uint64_t i = 0; i < count; ++i) {
    const size_t entry = static_cast<size_t>(ifd + count_bytes + i * entry_bytes);
    const auto tag = static_cast<uint16_t>(t.get(entry, 2)), type = static_cast<uint16_t>(t.get(entry + 2, 2));
    const uint64_t values = t.get(entry + 4, offset_bytes);
    size_t value = entry + 4 + offset_bytes;
    const unsigned size = type == kTypeShort ? 2 : type == kTypeLong ? 4 : 0;
    // Other types leave the defaults in place, and a zero size must not reach the division below.
    if (size == 0 || values == 0) continue;
    // Values that do not fit the entry lie at the offset it holds; only the
    // first value is needed.
    if (values > offset_bytes / size) {
      // A classic entry holds two shorts, so the three BitsPerSample values of an RGB page are
      // found through this offset.
      const uint64_t at = t.get(value, offset_bytes);
      if (!t.has(at, size)) continue;
      value = static_cast<size_t>(at);
    }
    const auto first = static_cast<uint32_t>(t.get(value, size));
    switch (tag) {
      case kTagWidth: page.width = first; break;
      case kTagHeight: page.height = first; break;
      case kTagBitsPerSample: page.bits_per_sample = first; break;
      case kTagCompression: page.compression = first; break;
      case kTagSamplesPerPixel: page.samples_per_pixel = first; break;
      case kTagPhotometric:
        page.photometric = first;
        // The patch writes exactly two bytes, so only a short's place is kept.
        if (type == kTypeShort) page.photometric_at = value;
        break;
      default: break;
    }
  }
  return page;
}

}  // namespace

Result<Bitmap> ReadTiffPicture(std::span<const uint8_t> bytes) {
  const std::optional<FirstPage> page = ReadFirstPage(bytes);
  // The page's own size comes first: ImageMagick's policy limits would
  // otherwise speak of an absurd size in words of their own.
  if (page && page->width != 0 && page->height != 0) {
    if (const Status fits = CheckPictureSize(page->width, page->height); !fits) return fits.error();
  }
  MagickReadOptions options;
  options.first_image_only = true;
  options.rgb_labelled_ycbcr = page && page->compression == kOldJpeg;
  const bool inverted_gray = page && page->photometric == kWhiteIsZero && page->samples_per_pixel == 1 &&
                             (page->bits_per_sample == 2 || page->bits_per_sample == 4) && page->photometric_at;
  if (!inverted_gray) return DecodeWithMagick("TIFF", bytes, options);
  std::vector<uint8_t> black_is_zero(bytes.begin(), bytes.end());
  const size_t at = *page->photometric_at;
  // Writes a 16-bit 1 in the file's own order: 00 01 when big-endian, 01 00 otherwise.
  black_is_zero[at + (page->big_endian ? 1 : 0)] = kBlackIsZero;
  black_is_zero[at + (page->big_endian ? 0 : 1)] = 0;
  Result<Bitmap> read = DecodeWithMagick("TIFF", black_is_zero, options);
  if (!read) return read;
  Bitmap& bitmap = *read;
  for (int y = 0; y < bitmap.height(); ++y) {
    uint32_t* row = bitmap.row32(y);
    // Flips the three colour bytes and keeps the top one: 0xFF000000 becomes 0xFFFFFFFF.
    for (int x = 0; x < bitmap.width(); ++x) row[x] ^= 0x00FFFFFFu;
  }
  return read;
}

}  // namespace diascope::platform
