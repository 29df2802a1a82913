#include "platform/images/psp_reader.h"

#include <zlib.h>

#include <array>
#include <cstring>
#include <optional>
#include <vector>

#include "common/byte_reader.h"
#include "platform/images/image_error.h"

namespace diascope::platform {
namespace {

// Block kinds of the file that matter for reading its picture.
enum BlockId : uint16_t {
  kImageAttributes = 0,
  kPalette = 2,
  kLayerBank = 3,
  kLayer = 4,
  kChannel = 5,
  kCompositeImage = 9,
  kCompositeBank = 16,
  kCompositeAttributes = 17,
};
enum Compression : uint16_t { kNone = 0, kRle = 1, kLz77 = 2 };
enum BitmapType : uint16_t { kImageBitmap = 0 };
enum ChannelType : uint16_t { kCompositeChannel = 0, kRed = 1, kGreen = 2, kBlue = 3 };

constexpr size_t kHeaderSize = 36;

struct Block {
  uint16_t id;
  ByteReader body;
};

// Raster description shared by the file, its composites and its layers.
struct Raster {
  int width = 0, height = 0;
  int depth = 0;
  uint16_t compression = kNone;
  bool greyscale = false;
};

struct Reader {
  int major = 0;
  Raster image;
  std::vector<uint32_t> palette;  // 0x00RRGGBB

  // The next block of `r`, or nothing at the end. Version 5 files give each
  // block an extra length word before the total.
  std::optional<Block> next_block(ByteReader& r) const {
    if (r.remaining() < (major < 4 ? 14u : 10u)) return std::nullopt;
    static const uint8_t kMagic[] = {'~', 'B', 'K', 0};
    uint8_t magic[4];
    r.bytes(magic, 4);
    if (std::memcmp(magic, kMagic, 4) != 0) throw ImageError(kPspNotValid);
    const uint16_t id = r.u16();
    if (major < 4) r.skip(4);
    const uint32_t length = r.u32();
    if (length > r.remaining()) throw ImageError(kPspNotValid);
    return Block{id, ByteReader(r.span(length))};
  }

  // Version 6 and later begin each information chunk with its own length,
  // so that newer fields can be skipped. Returns a reader over the chunk.
  ByteReader chunk(ByteReader& body, size_t v5_size) const {
    if (major < 4) return ByteReader(body.span(std::min(v5_size, body.remaining())));
    const uint32_t length = body.u32();
    if (length < 4 || length - 4 > body.remaining()) throw ImageError(kPspNotValid);
    return ByteReader(body.span(length - 4));
  }

  void read_attributes(ByteReader body) {
    ByteReader c = chunk(body, 46);
    const int32_t width = c.i32(), height = c.i32();
    c.skip(8 + 1);  // resolution and its unit
    image.compression = c.u16();
    image.depth = c.u16();
    c.skip(2 + 4);  // planes, colour count
    image.greyscale = c.u8() != 0;
    RequirePictureSize(width, height);
    image.width = width;
    image.height = height;
  }

  void read_palette(ByteReader body) {
    ByteReader c = chunk(body, 4);
    const uint32_t count = c.u32();
    if (count > 256 || count * 4 > body.remaining()) throw ImageError(kPspNotValid);
    palette.assign(256, 0);
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t blue = body.u8(), green = body.u8(), red = body.u8();
      body.skip(1);
      palette[i] = blue | (green << 8) | (red << 16);
    }
  }

  static size_t row_bytes(const Raster& r, bool padded) {
    const int bits = r.depth == 24 ? 8 : r.depth;
    const size_t bytes = (static_cast<size_t>(r.width) * bits + 7) / 8;
    return padded ? (bytes + 3) / 4 * 4 : bytes;
  }

  // One channel's rows, unpadded, decoded from its stored form.
  static std::vector<uint8_t> decode_channel(const Raster& r, std::span<const uint8_t> data, uint32_t expected) {
    const size_t rows = static_cast<size_t>(r.height), tight = row_bytes(r, false) * rows;
    if (expected != tight && expected != row_bytes(r, true) * rows) throw ImageError(kPspNotValid);
    // No coding makes more of its data than this: a run of at most 127
    // bytes from two, and deflate's 1032 from one. A channel stating more
    // cannot be whole, and is refused before its memory is taken.
    const uint64_t most = r.compression == kNone  ? data.size()
                          : r.compression == kRle ? uint64_t{data.size()} * 64
                                                  : uint64_t{data.size()} * 1032 + 1032;
    if (expected > most) throw ImageError(kPspNotValid);
    std::vector<uint8_t> out(expected);
    switch (r.compression) {
      case kNone:
        if (data.size() < expected) throw ImageError(kPspNotValid);
        if (expected > 0) std::memcpy(out.data(), data.data(), expected);
        break;
      case kRle: {
        size_t at = 0, o = 0;
        while (o < out.size()) {
          if (at >= data.size()) throw ImageError(kPspNotValid);
          const unsigned count = data[at++];
          if (count > 128) {
            const size_t n = count - 128;
            if (at >= data.size() || n > out.size() - o) throw ImageError(kPspNotValid);
            std::memset(out.data() + o, data[at++], n);
            o += n;
          } else {
            if (count > data.size() - at || count > out.size() - o) throw ImageError(kPspNotValid);
            std::memcpy(out.data() + o, data.data() + at, count);
            at += count;
            o += count;
          }
        }
        break;
      }
      case kLz77: {
        uLongf length = static_cast<uLongf>(out.size());
        if (uncompress(out.data(), &length, data.data(), static_cast<uLong>(data.size())) != Z_OK ||
            length != out.size())
          throw ImageError(kPspNotValid);
        break;
      }
      default: throw ImageError(kPspNotValid);
    }
    if (expected == tight) return out;
    // Stored rows were padded to four bytes: close them up.
    const size_t stride = row_bytes(r, true), bytes = row_bytes(r, false);
    for (size_t y = 1; y < rows; ++y) std::memmove(out.data() + y * bytes, out.data() + y * stride, bytes);
    out.resize(tight);
    return out;
  }

  // Reads the channel blocks that follow in `r` into the planes of a raster
  // (composite plane, or red, green, blue), ignoring masks and other bitmaps.
  void read_channels(ByteReader& r, const Raster& raster, std::array<std::vector<uint8_t>, 4>& planes) const {
    while (auto block = next_block(r)) {
      if (block->id == kPalette) {
        const_cast<Reader*>(this)->read_palette(block->body);
        continue;
      }
      if (block->id != kChannel) continue;
      ByteReader& body = block->body;
      ByteReader c = chunk(body, 12);
      const uint32_t stored = c.u32(), expected = c.u32();
      const uint16_t bitmap_type = c.u16(), channel_type = c.u16();
      std::span<const uint8_t> data = body.span(std::min<size_t>(stored, body.remaining()));
      if (bitmap_type != kImageBitmap || channel_type > kBlue) continue;
      planes[channel_type] = decode_channel(raster, data, expected);
    }
  }

  Bitmap compose(const Raster& raster, const std::array<std::vector<uint8_t>, 4>& planes) const {
    Bitmap bitmap(raster.width, raster.height, PixelFormat::pf32bit);
    const size_t bytes = row_bytes(raster, false);
    if (raster.depth == 24) {
      for (int channel = kRed; channel <= kBlue; ++channel)
        if (planes[channel].empty()) throw ImageError(kPspNoImage);
      for (int y = 0; y < raster.height; ++y) {
        const uint8_t* red = planes[kRed].data() + y * bytes;
        const uint8_t* green = planes[kGreen].data() + y * bytes;
        const uint8_t* blue = planes[kBlue].data() + y * bytes;
        uint32_t* dst = bitmap.row32(y);
        for (int x = 0; x < raster.width; ++x)
          dst[x] = blue[x] | (static_cast<uint32_t>(green[x]) << 8) | (static_cast<uint32_t>(red[x]) << 16);
      }
      return bitmap;
    }
    if (raster.depth != 1 && raster.depth != 4 && raster.depth != 8) throw ImageError(kPspNotValid);
    if (planes[kCompositeChannel].empty()) throw ImageError(kPspNoImage);
    std::vector<uint32_t> colours = palette;
    if (raster.greyscale || colours.empty()) {
      colours.assign(256, 0);
      const int levels = 1 << raster.depth;
      for (int i = 0; i < levels; ++i) {
        const uint32_t v = static_cast<uint32_t>(i * 255 / (levels - 1));
        colours[i] = v | (v << 8) | (v << 16);
      }
    }
    for (int y = 0; y < raster.height; ++y) {
      const uint8_t* src = planes[kCompositeChannel].data() + y * bytes;
      uint32_t* dst = bitmap.row32(y);
      for (int x = 0; x < raster.width; ++x) {
        unsigned index;
        if (raster.depth == 8)
          index = src[x];
        else if (raster.depth == 4)
          index = (src[x / 2] >> ((x & 1) ? 0 : 4)) & 0x0F;
        else
          index = (src[x / 8] >> (7 - (x & 7))) & 1;
        dst[x] = colours[index];
      }
    }
    return bitmap;
  }

  // The full composite of a composite image bank, if it has one.
  std::optional<Bitmap> read_composite_bank(ByteReader bank) const {
    ByteReader c = chunk(bank, 8);
    (void)c;
    std::optional<Raster> attributes;
    while (auto block = next_block(bank)) {
      if (block->id == kCompositeAttributes) {
        ByteReader a = chunk(block->body, 20);
        Raster r;
        const int32_t width = a.i32(), height = a.i32();
        r.depth = a.u16();
        r.compression = a.u16();
        a.skip(2 + 4);
        const uint16_t type = a.u16();
        attributes.reset();
        // Type 0 is the full image; 1 is a thumbnail, which we do not want.
        if (type == 0) {
          RequirePictureSize(width, height);
          r.width = width;
          r.height = height;
          r.greyscale = image.greyscale;
          attributes = r;
        }
      } else if (block->id == kCompositeImage && attributes) {
        std::array<std::vector<uint8_t>, 4> planes;
        ByteReader body = block->body;
        chunk(body, 4);  // bitmap and channel counts; the channel blocks say it all
        read_channels(body, *attributes, planes);
        return compose(*attributes, planes);
      }
    }
    return std::nullopt;
  }

  // The first raster layer of a layer bank, on a canvas of the picture's size.
  std::optional<Bitmap> read_layer_bank(ByteReader bank) const {
    while (auto block = next_block(bank)) {
      if (block->id != kLayer) continue;
      ByteReader& body = block->body;
      int type;
      int32_t rect[4];
      if (major < 4) {
        body.skip(256);
        type = body.u8();
        for (int32_t& v : rect) v = body.i32();
        body.skip(16 + 5 + 16 + 16 + 3 + 2 + 40);
        body.skip(4);  // bitmap and channel counts
      } else {
        ByteReader info = chunk(body, 0);
        const uint16_t name_length = info.u16();
        info.skip(name_length);
        type = info.u8();
        for (int32_t& v : rect) v = info.i32();
        // The bitmap and channel counts follow in a chunk of their own.
        ByteReader counts = chunk(body, 0);
        (void)counts;
      }
      // Version 5 has 0 for a raster layer; later versions number the
      // undefined kind 0 and raster layers 1 (2 for a floating selection).
      const bool raster_layer = major < 4 ? type == 0 : (type == 1 || type == 2);
      if (!raster_layer) continue;
      const int64_t width = int64_t{rect[2]} - rect[0], height = int64_t{rect[3]} - rect[1];
      if (width <= 0 || height <= 0) continue;
      RequirePictureSize(width, height);
      Raster layer = image;
      layer.width = static_cast<int>(width);
      layer.height = static_cast<int>(height);
      std::array<std::vector<uint8_t>, 4> planes;
      read_channels(body, layer, planes);
      Bitmap pixels = compose(layer, planes);
      Bitmap canvas(image.width, image.height, PixelFormat::pf32bit);
      for (int y = 0; y < image.height; ++y) std::memset(canvas.row(y), 0xFF, canvas.stride());
      for (int y = 0; y < layer.height; ++y) {
        const int64_t cy = int64_t{rect[1]} + y;
        if (cy < 0 || cy >= image.height) continue;
        for (int x = 0; x < layer.width; ++x) {
          const int64_t cx = int64_t{rect[0]} + x;
          if (cx >= 0 && cx < image.width) canvas.row32(static_cast<int>(cy))[cx] = pixels.row32(y)[x];
        }
      }
      return canvas;
    }
    return std::nullopt;
  }
};

}  // namespace

namespace {

Bitmap ReadPsp(std::span<const uint8_t> bytes) {
  try {
    ByteReader r(bytes);
    if (bytes.size() < kHeaderSize) throw ImageError(kPspNotValid);
    r.skip(32);
    Reader reader;
    reader.major = r.u16();
    r.skip(2);
    if (reader.major < 3) throw ImageError(kPspVersionUnsupported);
    std::optional<Bitmap> layer;
    bool have_attributes = false;
    while (auto block = reader.next_block(r)) {
      switch (block->id) {
        case kImageAttributes:
          reader.read_attributes(block->body);
          have_attributes = true;
          break;
        case kPalette: reader.read_palette(block->body); break;
        case kCompositeBank:
          if (!have_attributes) throw ImageError(kPspNotValid);
          if (auto composite = reader.read_composite_bank(block->body)) return std::move(*composite);
          break;
        case kLayerBank:
          if (!have_attributes) throw ImageError(kPspNotValid);
          if (!layer) layer = reader.read_layer_bank(block->body);
          break;
        default: break;
      }
    }
    if (layer) return std::move(*layer);
    throw ImageError(kPspNoImage);
  } catch (const ReadError&) {
    throw ImageError(kPspNotValid);
  }
}

}  // namespace

Result<Bitmap> ReadPaintShopProPicture(std::span<const uint8_t> bytes) {
  return CatchImageErrors([&] { return ReadPsp(bytes); });
}

}  // namespace diascope::platform
