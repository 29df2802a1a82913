#include "platform/images/pack_format.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace diascope::platform {
namespace {

uint16_t le16(Bytes b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }
uint32_t le32(Bytes b, size_t at) {
  return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
         (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
uint16_t be16(Bytes b, size_t at) { return static_cast<uint16_t>((b[at] << 8) | b[at + 1]); }
int16_t be16s(Bytes b, size_t at) { return static_cast<int16_t>(be16(b, at)); }
uint32_t be32(Bytes b, size_t at) {
  return (static_cast<uint32_t>(b[at]) << 24) | (static_cast<uint32_t>(b[at + 1]) << 16) |
         (static_cast<uint32_t>(b[at + 2]) << 8) | static_cast<uint32_t>(b[at + 3]);
}
bool starts_with(Bytes b, const void* magic, size_t n, size_t at = 0) {
  return b.size() >= at + n && std::memcmp(b.data() + at, magic, n) == 0;
}

}  // namespace

const char* PackFormatName(PackFormat format) {
  switch (format) {
    case PackFormat::Targa: return "Targa";
    case PackFormat::TIFF: return "TIFF";
    case PackFormat::EPS: return "EPS";
    case PackFormat::PCX: return "PCX";
    case PackFormat::RLA: return "RLA";
    case PackFormat::SGI: return "SGI";
    case PackFormat::Photoshop: return "Photoshop";
    case PackFormat::PortableMap: return "PortableMap";
    case PackFormat::Autodesk: return "Autodesk";
    case PackFormat::PhotoCD: return "PhotoCD";
    case PackFormat::GIF: return "GIF";
    case PackFormat::CUT: return "CUT";
    case PackFormat::PaintShopPro: return "PaintShopPro";
    case PackFormat::PNG: return "PNG";
  }
  return "";
}

// Targa has no signature, and it is asked first, so its header is checked
// field by field: a known image type, a colour map that agrees with it (a
// mapped picture needs one; a true-colour or gray picture may carry one it
// does not use), a pixel depth the type allows, a non-empty size, and a
// file long enough for the header, the colour map and (uncompressed) the
// pixels.
namespace {

// The header's checks, and the bytes the file needs before the first
// pixel packet; nothing when a field is wrong.
std::optional<uint64_t> TargaHeaderBytes(Bytes b) {
  if (b.size() < 18) return std::nullopt;
  const unsigned id_length = b[0], cmap_type = b[1], type = b[2];
  const unsigned cmap_length = le16(b, 5), cmap_bits = b[7];
  const unsigned width = le16(b, 12), height = le16(b, 14), depth = b[16], descriptor = b[17];
  if (cmap_type > 1) return std::nullopt;
  const bool mapped = type == 1 || type == 9;
  const bool truecolor = type == 2 || type == 10;
  const bool gray = type == 3 || type == 11;
  if (!mapped && !truecolor && !gray) return std::nullopt;
  if (mapped && cmap_type != 1) return std::nullopt;
  uint64_t cmap_bytes = 0;
  if (cmap_type == 1) {
    if (cmap_length == 0) return std::nullopt;
    if (cmap_bits != 15 && cmap_bits != 16 && cmap_bits != 24 && cmap_bits != 32) return std::nullopt;
    cmap_bytes = uint64_t{cmap_length} * ((cmap_bits + 7) / 8);
  } else if (cmap_length != 0) {
    return std::nullopt;
  }
  if (width == 0 || height == 0) return std::nullopt;
  if (mapped && depth != 8 && depth != 16) return std::nullopt;
  if (truecolor && depth != 15 && depth != 16 && depth != 24 && depth != 32) return std::nullopt;
  if (gray && depth != 8 && depth != 16) return std::nullopt;
  if ((descriptor & 0xC0) != 0) return std::nullopt;  // interleaving was never used
  if ((descriptor & 0x0F) > depth) return std::nullopt;
  return 18 + uint64_t{id_length} + cmap_bytes;
}

}  // namespace

bool IsTargaHeader(Bytes b) { return TargaHeaderBytes(b).has_value(); }

bool IsTarga(Bytes b) {
  const std::optional<uint64_t> header = TargaHeaderBytes(b);
  if (!header) return false;
  uint64_t need = *header;
  if (b[2] < 9)
    need += uint64_t{le16(b, 12)} * le16(b, 14) * ((b[16] + 7u) / 8);
  else
    need += 1;  // at least one packet
  return b.size() >= need;
}

bool IsTIFF(Bytes b) {
  static const uint8_t kIntel[] = {'I', 'I', 42, 0}, kMotorola[] = {'M', 'M', 0, 42};
  static const uint8_t kBigIntel[] = {'I', 'I', 43, 0}, kBigMotorola[] = {'M', 'M', 0, 43};
  return b.size() >= 8 && (starts_with(b, kIntel, 4) || starts_with(b, kMotorola, 4) || starts_with(b, kBigIntel, 4) ||
                           starts_with(b, kBigMotorola, 4));
}

std::optional<EpsPreview> FindEpsTiffPreview(Bytes b) {
  static const uint8_t kMagic[] = {0xC5, 0xD0, 0xD3, 0xC6};
  if (b.size() < 30 || !starts_with(b, kMagic, 4)) return std::nullopt;
  const uint32_t offset = le32(b, 20), length = le32(b, 24);
  if (length < 8 || offset < 30 || offset > b.size() || length > b.size() - offset) return std::nullopt;
  if (!IsTIFF(b.subspan(offset, length))) return std::nullopt;
  return EpsPreview{offset, length};
}

bool IsEPS(Bytes b) { return FindEpsTiffPreview(b).has_value(); }

bool IsPCX(Bytes b) {
  if (b.size() < 128 || b[0] != 0x0A) return false;
  const unsigned version = b[1], encoding = b[2], bits = b[3], planes = b[65];
  if (version != 0 && version != 2 && version != 3 && version != 4 && version != 5) return false;
  if (encoding != 1) return false;
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8) return false;
  if (planes < 1 || planes > 4) return false;
  return le16(b, 8) >= le16(b, 4) && le16(b, 10) >= le16(b, 6);
}

// Alias/Wavefront RLA: a 740-byte big-endian header with the full and the
// active window, then one offset a scan line of the active window.
bool IsRLA(Bytes b) {
  if (b.size() < 740) return false;
  const int left = be16s(b, 8), right = be16s(b, 10), bottom = be16s(b, 12), top = be16s(b, 14);
  if (be16s(b, 0) > be16s(b, 2) || be16s(b, 4) > be16s(b, 6)) return false;
  if (left > right || bottom > top || left < 0 || bottom < 0) return false;
  const int channels = be16s(b, 20), mattes = be16s(b, 22), aux = be16s(b, 24);
  if (channels < 1 || channels > 16 || mattes < 0 || mattes > 16 || aux < 0 || aux > 16) return false;
  const int storage = be16s(b, 18);
  if (storage < 0 || storage > 4) return false;
  const uint64_t rows = static_cast<uint64_t>(top - bottom) + 1;
  return b.size() >= 740 + rows * 4;
}

bool IsSGI(Bytes b) {
  if (b.size() < 512 || be16(b, 0) != 474) return false;
  const unsigned storage = b[2], bpc = b[3], dimension = be16(b, 4);
  if (storage > 1 || (bpc != 1 && bpc != 2) || dimension < 1 || dimension > 3) return false;
  return be16(b, 6) > 0 && be16(b, 8) > 0 && be16(b, 10) > 0;
}

bool IsPhotoshop(Bytes b) {
  if (b.size() < 26 || !starts_with(b, "8BPS", 4)) return false;
  const unsigned version = be16(b, 4);
  if (version != 1 && version != 2) return false;
  for (size_t i = 6; i < 12; ++i)
    if (b[i] != 0) return false;
  const unsigned channels = be16(b, 12), depth = be16(b, 22), mode = be16(b, 24);
  if (channels < 1 || channels > 56 || be32(b, 14) == 0 || be32(b, 18) == 0) return false;
  return (depth == 1 || depth == 8 || depth == 16 || depth == 32) && mode <= 9;
}

bool IsPortableMap(Bytes b) {
  if (b.size() < 3 || b[0] != 'P' || b[1] < '1' || b[1] > '6') return false;
  const uint8_t c = b[2];
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v' || c == '#';
}

bool IsAutodesk(Bytes b) {
  if (b.size() < 32 || le16(b, 0) != 0x9119) return false;
  return le16(b, 2) > 0 && le16(b, 4) > 0 && b[10] == 8 && b[11] == 0;
}

bool IsPhotoCD(Bytes b) { return starts_with(b, "PCD_IPI", 7, 0x800); }

bool IsGIF(Bytes b) { return starts_with(b, "GIF87a", 6) || starts_with(b, "GIF89a", 6); }

// Dr. Halo CUT has no signature either: width, height, a zero word, then
// run-length coded lines, each a byte count (the terminator included)
// followed by runs that end in a zero byte. The whole file must decode to
// lines that agree with their counts and all hold the same number of bytes, one that fits the width at
// 1, 2, 4 or 8 bits a pixel; only a CUT file does.
bool IsCUT(Bytes b) {
  if (b.size() < 8) return false;
  const unsigned width = le16(b, 0), height = le16(b, 2);
  if (width == 0 || height == 0 || le16(b, 4) != 0) return false;
  size_t at = 6;
  unsigned line_bytes = 0;
  for (unsigned line = 0; line < height; ++line) {
    if (at + 2 > b.size()) return false;
    const size_t count = le16(b, at);
    at += 2;
    const size_t begin = at;
    unsigned bytes = 0;
    for (;;) {
      if (at >= b.size()) return false;
      const uint8_t run = b[at++];
      if (run == 0) break;
      const unsigned n = run & 0x7F;
      if (n == 0) return false;
      const size_t data = (run & 0x80) ? 1 : n;
      if (data > b.size() - at) return false;
      at += data;
      bytes += n;
      if (bytes > width) return false;
    }
    const size_t used = at - begin;
    if (count != used) return false;
    if (line == 0) {
      line_bytes = bytes;
      if (bytes != width && bytes != (width + 1) / 2 && bytes != (width + 3) / 4 && bytes != (width + 7) / 8)
        return false;
    } else if (bytes != line_bytes) {
      return false;
    }
  }
  return true;
}

bool IsPaintShopPro(Bytes b) {
  static const char kMagic[] = "Paint Shop Pro Image File\n\x1a\0\0\0\0";
  return b.size() >= 36 && starts_with(b, kMagic, 32);
}

bool IsPNG(Bytes b) {
  static const uint8_t kMagic[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return starts_with(b, kMagic, 8);
}

namespace {

TSize Declared(int64_t width, int64_t height) {
  const auto side = [](int64_t v) { return static_cast<int32_t>(std::min<int64_t>(v, INT32_MAX)); };
  return {side(width), side(height)};
}

// Width and height of a portable map: decimal numbers after the magic,
// separated by white space and comments that run to the end of a line.
std::optional<TSize> PortableMapSize(Bytes b) {
  size_t at = 2;
  int64_t values[2];
  for (int64_t& value : values) {
    for (;;) {
      if (at >= b.size()) return std::nullopt;
      const uint8_t c = b[at];
      if (c == '#') {
        while (at < b.size() && b[at] != '\n' && b[at] != '\r') ++at;
      } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
        ++at;
      } else {
        break;
      }
    }
    if (b[at] < '0' || b[at] > '9') return std::nullopt;
    value = 0;
    while (at < b.size() && b[at] >= '0' && b[at] <= '9') {
      // Anything past this is absurd already; keep it from overflowing.
      value = std::min<int64_t>(value * 10 + (b[at] - '0'), int64_t{1} << 40);
      ++at;
    }
  }
  return Declared(values[0], values[1]);
}

// The size of a GIF's first image, from its image descriptor: the screen
// size in the file's header is not the picture's. Extension blocks and the
// global colour table before it are skipped.
std::optional<TSize> GifFirstImageSize(Bytes b) {
  if (b.size() < 13) return std::nullopt;
  size_t at = 13;
  if (b[10] & 0x80) at += 3 * (size_t{2} << (b[10] & 7));
  while (at < b.size()) {
    const uint8_t introducer = b[at];
    if (introducer == 0x2C) {
      if (b.size() - at < 9) return std::nullopt;
      return Declared(le16(b, at + 5), le16(b, at + 7));
    }
    if (introducer != 0x21 || b.size() - at < 2) return std::nullopt;
    at += 2;  // introducer and label, then sub-blocks up to an empty one
    for (;;) {
      if (at >= b.size()) return std::nullopt;
      const size_t length = b[at++];
      if (length == 0) break;
      at += length;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<TSize> DeclaredPictureSize(PackFormat format, Bytes b) {
  switch (format) {
    case PackFormat::PortableMap: return PortableMapSize(b);
    case PackFormat::GIF: return GifFirstImageSize(b);
    case PackFormat::Targa:
      if (b.size() >= 18) return Declared(le16(b, 12), le16(b, 14));
      break;
    case PackFormat::PCX:
      if (b.size() >= 12)
        return Declared(int64_t{le16(b, 8)} - le16(b, 4) + 1, int64_t{le16(b, 10)} - le16(b, 6) + 1);
      break;
    case PackFormat::SGI:
      if (b.size() >= 10) return Declared(be16(b, 6), be16(b, 8));
      break;
    case PackFormat::Photoshop:
      if (b.size() >= 22) return Declared(be32(b, 18), be32(b, 14));
      break;
    case PackFormat::PNG:
      if (b.size() >= 24) return Declared(be32(b, 16), be32(b, 20));
      break;
    case PackFormat::CUT:
      if (b.size() >= 4) return Declared(le16(b, 0), le16(b, 2));
      break;
    case PackFormat::Autodesk:
      if (b.size() >= 6) return Declared(le16(b, 2), le16(b, 4));
      break;
    default: break;
  }
  return std::nullopt;
}

std::optional<PackFormat> RecognisePackFormat(Bytes b) {
  using Test = bool (*)(Bytes);
  static const Test kTests[kPackFormatCount] = {IsTarga, IsTIFF,      IsEPS,          IsPCX,      IsRLA,
                                                IsSGI,   IsPhotoshop, IsPortableMap,  IsAutodesk, IsPhotoCD,
                                                IsGIF,   IsCUT,       IsPaintShopPro, IsPNG};
  for (int i = 0; i < kPackFormatCount; ++i)
    if (kTests[i](b)) return static_cast<PackFormat>(i);
  return std::nullopt;
}

}  // namespace diascope::platform
