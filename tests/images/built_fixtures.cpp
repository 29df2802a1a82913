/*
 * Builds picture files in memory as byte vectors, and finds, reads and patches tags in TIFF files
 * that already exist. The builders mostly append fields in file order, so an offset written into a
 * header has to agree with what is pushed after it. Paint Shop Pro files are nested: channel data
 * is wrapped in blocks, those in layer or composite blocks, innermost first, because a block's
 * length is known only once its body is complete. The TIFF helpers work in sequence: FindTiffTag
 * locates an entry, which TiffValue and SetTiffValue then use. Calls share no state beyond the
 * constant picture size.
 */
#include "built_fixtures.h"

#include <zlib.h>

#include <cstring>
#include <string>

#include "fixtures.h"

namespace diascope::testing {

// Low byte first. Bits above the lowest 16 are dropped, so a negative number cast to unsigned
// keeps its 16-bit two's complement form.
void Put16(ByteVec& v, uint32_t x) {
  v.push_back(static_cast<uint8_t>(x));
  v.push_back(static_cast<uint8_t>(x >> 8));
}
void Put32(ByteVec& v, uint32_t x) {
  Put16(v, x & 0xFFFF);
  Put16(v, x >> 16);
}

namespace {
void PutBE16(ByteVec& v, uint32_t x) {
  v.push_back(static_cast<uint8_t>(x >> 8));
  v.push_back(static_cast<uint8_t>(x));
}
void PutBE32(ByteVec& v, uint32_t x) {
  PutBE16(v, x >> 16);
  PutBE16(v, x & 0xFFFF);
}
// Overwrites in place instead of appending, so v must already reach at + 2 bytes.
void SetBE16(ByteVec& v, size_t at, uint32_t x) {
  v[at] = static_cast<uint8_t>(x >> 8);
  v[at + 1] = static_cast<uint8_t>(x);
}
// c counts from the top byte down: 0 is red, 1 green, 2 blue. For 0x336699, channel 1 shifts by 8
// and keeps 0x66.
uint8_t Channel(uint32_t rgb, int c) { return static_cast<uint8_t>(rgb >> (16 - 8 * c)); }

constexpr int W = 7, H = 5;
}  // namespace

ByteVec MakeRla() {
  ByteVec v(740, 0);
  // window and active window: left, right, bottom, top
  const uint32_t window[4] = {0, W - 1, 0, H - 1};
  // The same four values go to offsets 0 to 7 and again to 8 to 15. The edges are inclusive, so a
  // width of 7 is stored as right = 6, at offsets 2 and 10.
  for (int i = 0; i < 4; ++i) SetBE16(v, 2 * i, window[i]), SetBE16(v, 8 + 2 * i, window[i]);
  SetBE16(v, 16, 1);       // frame
  SetBE16(v, 18, 0);       // storage: bytes
  SetBE16(v, 20, 3);       // channels
  SetBE16(v, 26, 0xFFFE);  // revision
  SetBE16(v, 658, 8);      // bits a channel
  ByteVec table, data;
  // Line offsets count from the start of the file, so they must include the header and the table
  // itself: 740 + 4 * 5 = 760 for the first line stored.
  const size_t base = 740 + 4 * H;
  // Scan lines are stored bottom first.
  for (int row = 0; row < H; ++row) {
    const int y = H - 1 - row;
    // Taken before the line's data is added, so it points at the line's first channel. A line
    // takes 3 * (2 + 1 + 7) = 30 bytes, which gives offsets 760, 790, 820 and so on.
    PutBE32(table, static_cast<uint32_t>(base + data.size()));
    for (int c = 0; c < 3; ++c) {
      // One literal run of the whole line: count -W, then W bytes.
      PutBE16(data, 1 + W);
      // A negative count marks literals: -7 is stored as 0xF9. The length before it covers this
      // count byte too, hence 1 + W.
      data.push_back(static_cast<uint8_t>(-W));
      for (int x = 0; x < W; ++x) data.push_back(Channel(ReferencePixel(x, y), c));
    }
  }
  v.insert(v.end(), table.begin(), table.end());
  v.insert(v.end(), data.begin(), data.end());
  return v;
}

ByteVec MakeCut() {
  ByteVec v;
  Put16(v, W);
  Put16(v, H);
  Put16(v, 0);
  for (int y = 0; y < H; ++y) {
    // Built apart from v because its byte length has to be stored in front of it. Row 3 becomes
    // 0x82, 3, 5, 23, 33, 43, 53, 63, 0, which is 9 bytes.
    ByteVec line;
    // A run of the first pixel value repeated twice, then literals.
    line.push_back(0x80 | 2);
    line.push_back(static_cast<uint8_t>(y));
    line.push_back(W - 2);
    for (int x = 2; x < W; ++x) line.push_back(static_cast<uint8_t>(x * 10 + y));
    // A zero count ends the line and is included in the stored length.
    line.push_back(0);
    Put16(v, static_cast<uint32_t>(line.size()));
    v.insert(v.end(), line.begin(), line.end());
  }
  return v;
}

ByteVec MakeAutodesk() {
  ByteVec v;
  Put16(v, 0x9119);
  Put16(v, W);
  Put16(v, H);
  Put16(v, 0);
  Put16(v, 0);
  v.push_back(8);
  v.push_back(0);
  Put32(v, W * H);
  // The fields so far take 16 bytes; zeros fill the header up to 32, where the palette begins.
  v.resize(32, 0);
  // Colours are sampled from row 0 alone and serve rows 0 to 3, while row 4 uses the white entry.
  // A nonzero channel becomes full level, so this holds only for reference colours whose channels
  // are either zero or full.
  ByteVec palette(768, 0);
  // index x + 1 is the reference colour of column x; index 9 is white. The
  // levels are 6-bit: 63 is full.
  for (int x = 0; x < W; ++x)
    for (int c = 0; c < 3; ++c) palette[(x + 1) * 3 + c] = Channel(ReferencePixel(x, 0), c) ? 63 : 0;
  for (int c = 0; c < 3; ++c) palette[9 * 3 + c] = 63;
  v.insert(v.end(), palette.begin(), palette.end());
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) v.push_back(static_cast<uint8_t>(y == 4 ? 9 : x + 1));
  return v;
}

namespace {

// Hides the two layouts from the functions below: major decides whether a block header has one
// length or two, and whether field groups carry a length of their own.
struct PspWriter {
  int major;
  ByteVec block(uint16_t id, const ByteVec& body) const {
    ByteVec b = {'~', 'B', 'K', 0};
    Put16(b, id);
    // Below 4 the length is stored twice, making the block header 14 bytes instead of 10. Both
    // copies hold the whole body size, since the body is passed in complete.
    if (major < 4) Put32(b, static_cast<uint32_t>(body.size()));
    Put32(b, static_cast<uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    return b;
  }
  // A chunk with its own leading length in version 6+ files.
  ByteVec chunk(const ByteVec& fields) const {
    // The length counts its own four bytes: 12 bytes of fields are stored with the length 16.
    // Older files get the bare fields, so callers can wrap without asking for the version.
    if (major < 4) return fields;
    ByteVec c;
    Put32(c, static_cast<uint32_t>(fields.size() + 4));
    c.insert(c.end(), fields.begin(), fields.end());
    return c;
  }
};

// Packs one channel. row matters only for uncompressed data, where raw must be a whole number of
// rows; the other two methods treat raw as one stream, so a run may cross from one row into the
// next.
ByteVec Compress(const ByteVec& raw, PspCompression compression, size_t row) {
  ByteVec out;
  switch (compression) {
    case PspCompression::None:
      // Uncompressed rows are padded to four bytes.
      for (size_t at = 0; at < raw.size(); at += row) {
        // Each row starts at a multiple of four in out, so padding the total size pads the row: 7
        // bytes become 8, and five rows take 40.
        out.insert(out.end(), raw.begin() + static_cast<long>(at), raw.begin() + static_cast<long>(at + row));
        while (out.size() % 4) out.push_back(0);
      }
      return out;
    case PspCompression::Rle:
      // Runs of equal bytes as count + 128, the rest as literals.
      for (size_t at = 0; at < raw.size();) {
        // Runs stop at 127 so that 128 + n still fits in a byte. 35 equal bytes become 163 and the
        // value; a byte unlike its successor becomes a literal of length 1.
        size_t n = 1;
        while (at + n < raw.size() && raw[at + n] == raw[at] && n < 127) ++n;
        if (n >= 2) {
          out.push_back(static_cast<uint8_t>(128 + n));
          out.push_back(raw[at]);
        } else {
          out.push_back(1);
          out.push_back(raw[at]);
        }
        at += n;
      }
      return out;
    case PspCompression::Lz77: {
      // length goes into compress as the room available and comes back as the bytes written, so
      // out is sized for the worst case first and trimmed afterwards.
      uLongf length = compressBound(static_cast<uLong>(raw.size()));
      out.resize(length);
      compress(out.data(), &length, raw.data(), static_cast<uLong>(raw.size()));
      out.resize(length);
      return out;
    }
  }
  return out;
}

// Makes one block per channel, three at 24 bits and one at 8. With 8 bits the pixel function must
// return a palette index instead of a colour.
ByteVec Channels(const PspWriter& w, PspCompression compression, int depth, uint32_t (*pixel)(int, int)) {
  ByteVec out;
  const int count = depth == 24 ? 3 : 1;
  for (int c = 0; c < count; ++c) {
    ByteVec raw;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        raw.push_back(depth == 24 ? Channel(pixel(x, y), c) : static_cast<uint8_t>(pixel(x, y)));
    const ByteVec stored = Compress(raw, compression, W);
    // The unpacked length includes row padding only when the data is stored uncompressed: 40 for
    // this picture, otherwise 35.
    const uint32_t expected =
        compression == PspCompression::None ? static_cast<uint32_t>(stored.size()) : static_cast<uint32_t>(raw.size());
    ByteVec info;
    Put32(info, static_cast<uint32_t>(stored.size()));
    Put32(info, expected);
    Put16(info, 0);                        // image bitmap
    Put16(info, depth == 24 ? 1 + c : 0);  // red, green, blue or composite
    ByteVec body = w.chunk(info);
    body.insert(body.end(), stored.begin(), stored.end());
    const ByteVec b = w.block(5, body);
    out.insert(out.end(), b.begin(), b.end());
  }
  return out;
}

// depth and compression must be those later given to Layer, since they are stated here for the
// picture as a whole.
ByteVec Attributes(const PspWriter& w, int depth, PspCompression compression) {
  ByteVec a;
  Put32(a, W);
  Put32(a, H);
  a.resize(a.size() + 8, 0);  // resolution
  a.push_back(1);
  Put16(a, static_cast<uint32_t>(compression));
  Put16(a, static_cast<uint32_t>(depth));
  Put16(a, 1);
  Put32(a, depth == 24 ? 1u << 24 : 256);
  a.push_back(0);  // not greyscale
  Put32(a, 0);
  Put32(a, 0);
  Put16(a, 1);
  if (w.major >= 4) Put32(a, 1);
  return w.block(0, w.chunk(a));
}

ByteVec Layer(const PspWriter& w, int depth, PspCompression compression, uint32_t (*pixel)(int, int)) {
  ByteVec info;
  if (w.major < 4) {
    // Older files have a fixed 256-byte name field padded with zeros; newer ones store the name's
    // length and then just its 10 letters. The raster layer type differs as well, 0 against 1.
    info.resize(256, 0);
    std::memcpy(info.data(), "Background", 10);
    info.push_back(0);  // raster layer
  } else {
    Put16(info, 10);
    info.insert(info.end(), {'B', 'a', 'c', 'k', 'g', 'r', 'o', 'u', 'n', 'd'});
    info.push_back(1);  // raster layer
  }
  for (int pass = 0; pass < 2; ++pass) {  // image rectangle and saved rectangle
    Put32(info, 0);
    Put32(info, 0);
    Put32(info, W);
    Put32(info, H);
  }
  info.insert(info.end(), {255, 0, 1, 0, 0});
  info.resize(info.size() + 32 + 3 + 2 + 40, 0);
  ByteVec body;
  if (w.major < 4) {
    // The bitmap and channel counts follow the layer fields directly here, but form a chunk of
    // their own in newer files. The channel count must match the number of blocks Channels
    // returns.
    body = info;
    Put16(body, 1);
    Put16(body, depth == 24 ? 3 : 1);
  } else {
    body = w.chunk(info);
    ByteVec counts;
    Put16(counts, 1);
    Put16(counts, depth == 24 ? 3 : 1);
    const ByteVec c = w.chunk(counts);
    body.insert(body.end(), c.begin(), c.end());
  }
  const ByteVec channels = Channels(w, compression, depth, pixel);
  body.insert(body.end(), channels.begin(), channels.end());
  // The layer block sits inside an outer block, whose length therefore covers the inner block's
  // header too.
  return w.block(3, w.block(4, body));
}

ByteVec Header(int major) {
  // The 27 signature bytes are padded with zeros to 32, and the two version numbers bring the
  // header to 36 bytes.
  ByteVec v(32, 0);
  std::memcpy(v.data(), "Paint Shop Pro Image File\n\x1a", 27);
  Put16(v, static_cast<uint32_t>(major));
  Put16(v, 0);
  return v;
}

// Pixel sources with the signature Channels expects. Gray and Black differ from the reference, so
// a reader that picks the wrong image gives visibly wrong pixels.
uint32_t Gray(int, int) { return 0x808080; }
uint32_t Black(int, int) { return 0; }
// Numbers the pixels row by row from 0 to 34, matching the palette that MakePspPalette lays out.
uint32_t Index(int x, int y) { return static_cast<uint32_t>(y * W + x); }

// Returns two sibling blocks, attributes and then image data, always with 24-bit channels.
ByteVec Composite(const PspWriter& w, PspCompression compression, int type, uint32_t (*pixel)(int, int)) {
  ByteVec a;
  Put32(a, W);
  Put32(a, H);
  Put16(a, 24);
  Put16(a, static_cast<uint32_t>(compression));
  Put16(a, 1);
  Put32(a, 1u << 24);
  Put16(a, static_cast<uint32_t>(type));
  ByteVec out = w.block(17, w.chunk(a));
  ByteVec counts;
  Put16(counts, 1);
  Put16(counts, 3);
  ByteVec body = w.chunk(counts);
  const ByteVec channels = Channels(w, compression, 24, pixel);
  body.insert(body.end(), channels.begin(), channels.end());
  const ByteVec image = w.block(9, body);
  out.insert(out.end(), image.begin(), image.end());
  return out;
}

}  // namespace

ByteVec MakePsp(int major, PspCompression compression, bool composite) {
  const PspWriter w{major};
  ByteVec v = Header(major);
  const ByteVec attributes = Attributes(w, 24, compression);
  v.insert(v.end(), attributes.begin(), attributes.end());
  // Below version 4 the composite request has no effect, and the reference goes into the layer.
  if (composite && major >= 4) {
    ByteVec bank;
    // The count must equal the number of composites appended below. The black thumbnail comes
    // first, so taking simply the first composite yields the wrong picture.
    Put32(bank, 2);
    bank = w.chunk(bank);
    const ByteVec thumb = Composite(w, compression, 1, Black);
    const ByteVec full = Composite(w, compression, 0, ReferencePixel);
    bank.insert(bank.end(), thumb.begin(), thumb.end());
    bank.insert(bank.end(), full.begin(), full.end());
    const ByteVec layer = Layer(w, 24, compression, Gray);
    v.insert(v.end(), layer.begin(), layer.end());
    const ByteVec b = w.block(16, bank);
    v.insert(v.end(), b.begin(), b.end());
  } else {
    const ByteVec layer = Layer(w, 24, compression, ReferencePixel);
    v.insert(v.end(), layer.begin(), layer.end());
  }
  return v;
}

ByteVec MakePspPalette(PspCompression compression) {
  const PspWriter w{4};
  ByteVec v = Header(4);
  const ByteVec attributes = Attributes(w, 8, compression);
  v.insert(v.end(), attributes.begin(), attributes.end());
  ByteVec palette;
  Put32(palette, 256);
  palette = w.chunk(palette);
  for (int i = 0; i < 256; ++i) {
    // Entry i holds the colour of pixel (i % 7, i / 7): entry 9 is column 2 of row 1, the pixel
    // for which Index returns 9. Colours may repeat; entries from 35 on are black.
    const uint32_t rgb = i < W * H ? ReferencePixel(i % W, i / W) : 0;
    palette.insert(palette.end(), {Channel(rgb, 2), Channel(rgb, 1), Channel(rgb, 0), 0});
  }
  const ByteVec p = w.block(2, palette);
  v.insert(v.end(), p.begin(), p.end());
  const ByteVec layer = Layer(w, 8, compression, Index);
  v.insert(v.end(), layer.begin(), layer.end());
  return v;
}

ByteVec MakeEps(const ByteVec& tiff) {
  const std::string ps = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 7 5\nshowpage\n";
  ByteVec v = {0xC5, 0xD0, 0xD3, 0xC6};
  // The binary header is 4 + 6 * 4 + 2 = 30 bytes, so the PostScript text starts at 30 and the
  // TIFF directly after it. The two zeros between their entries say that there is no metafile
  // preview.
  Put32(v, 30);
  Put32(v, static_cast<uint32_t>(ps.size()));
  Put32(v, 0);
  Put32(v, 0);
  Put32(v, static_cast<uint32_t>(30 + ps.size()));
  Put32(v, static_cast<uint32_t>(tiff.size()));
  Put16(v, 0xFFFF);
  v.insert(v.end(), ps.begin(), ps.end());
  v.insert(v.end(), tiff.begin(), tiff.end());
  return v;
}

ByteVec MakeOldJpegTiff(const ByteVec& jpeg, int width, int height, int sub_h, int sub_v) {
  ByteVec v = {'I', 'I', 42, 0};
  const uint32_t data = 8, length = static_cast<uint32_t>(jpeg.size());
  // Rounds the end of the stream up to an even offset, as TIFF asks of a directory: 101 JPEG bytes
  // end at 109 and the directory starts at 110.
  const uint32_t ifd = static_cast<uint32_t>((data + jpeg.size() + 1) / 2 * 2);
  constexpr uint16_t kShort = 3, kLong = 4;
  struct Entry {
    uint16_t tag, type;
    uint32_t count, value;
  };
  // The directory is a 2-byte count, 13 entries of 12 bytes and a 4-byte link, so the bit depths
  // lie at ifd + 162. Three SHORTs need 6 bytes and do not fit in an entry's 4-byte value field.
  const uint32_t entries = 13, bits_at = ifd + 2 + entries * 12 + 4;
  // Entries stay in ascending tag order, as TIFF requires. Two SHORTs do fit in the value field,
  // so tag 530 packs sub_h in the low half and sub_v in the high half, which little-endian writing
  // puts in that order.
  const Entry e[entries] = {
      {256, kShort, 1, static_cast<uint32_t>(width)},
      {257, kShort, 1, static_cast<uint32_t>(height)},
      {258, kShort, 3, bits_at},  // 8, 8, 8 after the directory
      {259, kShort, 1, 6},        // old-style JPEG
      {262, kShort, 1, 6},        // YCbCr
      {273, kLong, 1, data},
      {277, kShort, 1, 3},
      {278, kShort, 1, static_cast<uint32_t>(height)},
      {279, kLong, 1, length},
      {284, kShort, 1, 1},
      {513, kLong, 1, data},  // the JPEG interchange format stream
      {514, kLong, 1, length},
      {530, kShort, 2, static_cast<uint32_t>(sub_h) | (static_cast<uint32_t>(sub_v) << 16)},
  };
  Put32(v, ifd);
  v.insert(v.end(), jpeg.begin(), jpeg.end());
  v.resize(ifd, 0);
  Put16(v, entries);
  for (const Entry& x : e) {
    Put16(v, x.tag);
    Put16(v, x.type);
    Put32(v, x.count);
    Put32(v, x.value);
  }
  // A zero link ends the chain of pages. The bit depths must come right after it, where bits_at
  // points.
  Put32(v, 0);
  for (int i = 0; i < 3; ++i) Put16(v, 8);
  return v;
}

namespace {
// Reads 1 to 4 bytes in the file's own order: a file starting with M keeps the lowest byte last.
// There is no range check here, so at + bytes must lie within t.
uint32_t TiffGet(const ByteVec& t, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= uint32_t{t[at + (t[0] == 'M' ? bytes - 1 - i : i)]} << (8 * i);
  return v;
}
}  // namespace

std::optional<TiffTag> FindTiffTag(const ByteVec& tiff, int page, uint16_t tag) {
  if (tiff.size() < 8) return std::nullopt;
  size_t ifd = TiffGet(tiff, 4, 4);
  // Follows the links from page to page and checks that each directory lies wholly inside the file
  // before reading its entries. A zero link before the wanted page gives nullopt.
  for (int p = 0;; ++p) {
    if (ifd == 0 || ifd + 2 > tiff.size()) return std::nullopt;
    const size_t count = TiffGet(tiff, ifd, 2);
    if (ifd + 2 + count * 12 + 4 > tiff.size()) return std::nullopt;
    if (p == page) {
      for (size_t i = 0; i < count; ++i) {
        const size_t entry = ifd + 2 + i * 12;
        if (TiffGet(tiff, entry, 2) == tag)
          return TiffTag{entry, static_cast<uint16_t>(TiffGet(tiff, entry + 2, 2)), TiffGet(tiff, entry + 4, 4)};
      }
      return std::nullopt;
    }
    ifd = TiffGet(tiff, ifd + 2 + count * 12, 4);
  }
}

uint32_t TiffValue(const ByteVec& tiff, const TiffTag& tag) {
  const int size = tag.type == 3 ? 2 : 4;
  size_t at = tag.entry + 8;
  // Values over 4 bytes in total lie elsewhere, and the field holds their offset: two SHORTs are
  // inline, three are not. The 64-bit product keeps a huge count from wrapping round to a small
  // size.
  if (static_cast<uint64_t>(tag.count) * size > 4) at = TiffGet(tiff, at, 4);
  return TiffGet(tiff, at, size);
}

// Writes into the entry itself, so the tag must hold a single value; for a longer list this would
// overwrite the offset of its data. A SHORT keeps only the low 16 bits of value.
void SetTiffValue(ByteVec& tiff, const TiffTag& tag, uint32_t value) {
  const int size = tag.type == 3 ? 2 : 4;
  for (int i = 0; i < size; ++i)
    tiff[tag.entry + 8 + (tiff[0] == 'M' ? size - 1 - i : i)] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace diascope::testing
