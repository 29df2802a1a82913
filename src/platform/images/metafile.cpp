#include "platform/images/metafile.h"

#include <algorithm>
#include <cstdlib>
#include <map>

#include "common/byte_reader.h"
#include "platform/graphics/bmp_reader.h"
#include "platform/images/image_error.h"

namespace diascope::platform {
namespace {

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr int kScreenDpi = 96;
// Objects a metafile may hold at once; a larger table is refused.
constexpr unsigned kMaxObjects = 4096;
// Points in all shapes together: filling costs rows times edges, and a
// file of millions of vertices would stall every drawing of it.
constexpr size_t kMaxPoints = 1 << 17;

TColor ColorRef(uint32_t v) { return v & 0xFFFFFF; }

TPen MakePen(unsigned style, int width, uint32_t color) {
  TPen pen;
  pen.Color = ColorRef(color);
  pen.Width = std::max(1, width);
  // Dashed and dotted pens draw solid; the null pen draws nothing.
  pen.Style = (style & 0x0F) == 5 ? TPenStyle::psClear : TPenStyle::psSolid;
  return pen;
}

TBrush MakeBrush(unsigned style, uint32_t color, unsigned hatch) {
  TBrush brush;
  brush.Color = ColorRef(color);
  if (style == 1)
    brush.Style = TBrushStyle::bsClear;
  else if (style == 2 && hatch <= 5)
    brush.Style = static_cast<TBrushStyle>(static_cast<unsigned>(TBrushStyle::bsHorizontal) + hatch);
  else
    brush.Style = TBrushStyle::bsSolid;  // patterns and DIB brushes draw solid
  return brush;
}

Metafile::Record Shape(Metafile::Op op, std::vector<TPoint> points);
Metafile::Record PenRecord(const TPen& pen) {
  Metafile::Record r = Shape(Metafile::Op::Pen, {});
  r.pen = pen;
  return r;
}
Metafile::Record BrushRecord(const TBrush& brush) {
  Metafile::Record r = Shape(Metafile::Op::Brush, {});
  r.brush = brush;
  return r;
}

// GDI's stock objects, numbered as the enhanced form names them.
bool StockObject(unsigned index, Metafile::Record& out) {
  switch (index) {
    case 0: out = BrushRecord(MakeBrush(0, 0xFFFFFF, 0)); return true;
    case 1: out = BrushRecord(MakeBrush(0, 0xC0C0C0, 0)); return true;
    case 2: out = BrushRecord(MakeBrush(0, 0x808080, 0)); return true;
    case 3: out = BrushRecord(MakeBrush(0, 0x404040, 0)); return true;
    case 4: out = BrushRecord(MakeBrush(0, 0, 0)); return true;
    case 5: out = BrushRecord(MakeBrush(1, 0, 0)); return true;
    case 6: out = PenRecord(MakePen(0, 1, 0xFFFFFF)); return true;
    case 7: out = PenRecord(MakePen(0, 1, 0)); return true;
    case 8: out = PenRecord(MakePen(5, 1, 0)); return true;
    default: return false;
  }
}

// The object table of a metafile being read: pens and brushes by index.
struct Objects {
  std::map<unsigned, Metafile::Record> table;
  // The 16-bit form puts each new object in the lowest free slot.
  unsigned free_slot() const {
    unsigned i = 0;
    for (const auto& [index, record] : table) {
      if (index != i) break;
      ++i;
    }
    return i;
  }
};

Metafile::Record Shape(Metafile::Op op, std::vector<TPoint> points) {
  Metafile::Record r{op, {}, {}, std::move(points), {}, nullptr, {}};
  return r;
}

constexpr uint32_t kSrcCopy = 0x00CC0020;

// A bitmap record's picture: the packed header, palette and bits of a
// device-independent bitmap, read by our bitmap reader behind a file header
// of its own. `bits_offset` is where the pixel bits start in `dib`, or 0 to
// have it worked out from the header. Nothing when it cannot be read.
//
// A run-length coded bitmap of 2^28 pixels fits in a few bytes, and every
// bitmap of a metafile is kept: the sizes its bitmap records state may
// together come to no more than one picture may have. `pixels_left` is
// what is left of that; a record that states more fails the whole file.
std::shared_ptr<const Bitmap> DecodeDib(std::span<const uint8_t> dib, size_t bits_offset, uint64_t& pixels_left) {
  if (dib.size() < 40) return nullptr;
  ByteReader r(dib);
  const uint32_t header = r.u32();
  if (header < 40 || header > dib.size()) return nullptr;
  const int64_t width = r.i32(), height = r.i32();
  const uint64_t pixels = static_cast<uint64_t>(std::llabs(width)) * static_cast<uint64_t>(std::llabs(height));
  if (pixels > pixels_left) throw ImageError(kPictureTooLarge);
  pixels_left -= pixels;
  r.seek(14);
  const uint16_t bits = r.u16();
  const uint32_t compression = r.u32();
  r.seek(32);
  const uint32_t used = r.u32();
  if (bits_offset == 0) {
    bits_offset = header;
    if (bits <= 8) bits_offset += 4 * static_cast<size_t>(used ? std::min<uint32_t>(used, 256) : 1u << bits);
    if (compression == 3 && header == 40) bits_offset += 12;
  }
  if (bits_offset > dib.size()) return nullptr;
  std::vector<uint8_t> file = {'B', 'M'};
  const auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  put32(static_cast<uint32_t>(14 + dib.size()));
  put32(0);
  put32(static_cast<uint32_t>(14 + bits_offset));
  file.insert(file.end(), dib.begin(), dib.end());
  auto bitmap = decode_bmp(file);
  if (!bitmap) return nullptr;
  return std::make_shared<const Bitmap>(std::move(*bitmap));
}

// A bitmap copied from (sx, sy, sw, sh) of the picture into the logical
// rectangle at (dx, dy) of size dw x dh. Source rows count from the bottom
// of the picture, as they are stored.
void AddImage(std::vector<Metafile::Record>& out, std::shared_ptr<const Bitmap> image, int64_t sx, int64_t sy,
              int64_t sw, int64_t sh, int64_t dx, int64_t dy, int64_t dw, int64_t dh) {
  if (!image || sw == 0 || sh == 0) return;
  // Corners are sums of any two 32-bit numbers of the file; far beyond any
  // drawing they are all the same.
  const auto at = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, -(1 << 30), 1 << 30)); };
  Metafile::Record rec = Shape(Metafile::Op::Image, {{at(dx), at(dy)}, {at(dx + dw), at(dy + dh)}});
  const int64_t top = image->height() - sy - sh;
  rec.source = {at(sx), at(top), at(sx + sw), at(top + sh)};
  rec.image = std::move(image);
  out.push_back(std::move(rec));
}


using Op = Metafile::Op;
using Record = Metafile::Record;

// What the records of a metafile being read have set so far.
struct ReadState {
  std::vector<Record> records;
  Objects objects;
  uint64_t image_pixels = kMaxPicturePixels;
  TPoint window_org{0, 0}, window_ext{0, 0};

  void window_changed() { records.push_back(Shape(Op::Window, {window_org, window_ext})); }
  // The 16-bit form puts a new object in the lowest free slot.
  void add_object(Record object) {
    const unsigned slot = objects.free_slot();
    if (slot >= kMaxObjects) throw ImageError(kMetafileNotValid);
    objects.table[slot] = std::move(object);
  }
  // The enhanced form names the slot.
  void set_object(uint32_t index, Record object) {
    if (index >= kMaxObjects) throw ImageError(kMetafileNotValid);
    objects.table[index] = std::move(object);
  }
};

// The records of the 16-bit form that draw or set something, one handler
// each; `p` reads the record's parameters. Every other record is skipped.
using WmfHandler = void (*)(ReadState& s, uint16_t function, ByteReader& p);

constexpr uint16_t kWmfRectangle = 0x041B, kWmfPolygon = 0x0324, kWmfMoveTo = 0x0214;
constexpr uint16_t kWmfBitBlt = 0x0940, kWmfStretchDib = 0x0F43;

void WmfWindowOrigin(ReadState& s, uint16_t, ByteReader& p) {  // y, x
  const int16_t y = p.i16(), x = p.i16();
  s.window_org = {x, y};
  s.window_changed();
}

void WmfWindowExtent(ReadState& s, uint16_t, ByteReader& p) {  // y, x
  const int16_t y = p.i16(), x = p.i16();
  s.window_ext = {x, y};
  s.window_changed();
}

void WmfCreatePen(ReadState& s, uint16_t, ByteReader& p) {  // style, width (x, y), colour
  const uint16_t style = p.u16();
  const int16_t width = p.i16();
  p.skip(2);
  const uint32_t color = p.u32();
  s.add_object(PenRecord(MakePen(style, width, color)));
}

void WmfCreateBrush(ReadState& s, uint16_t, ByteReader& p) {  // style, colour, hatch
  const uint16_t style = p.u16();
  const uint32_t color = p.u32();
  const uint16_t hatch = p.u16();
  s.add_object(BrushRecord(MakeBrush(style, color, hatch)));
}

// Palettes, fonts, regions and pattern brushes take a slot too; the
// placeholder is never selected as pen or brush.
void WmfOtherObject(ReadState& s, uint16_t, ByteReader&) { s.add_object(Shape(Op::Window, {})); }

void WmfSelectObject(ReadState& s, uint16_t, ByteReader& p) {
  const auto it = s.objects.table.find(p.u16());
  if (it != s.objects.table.end() && it->second.op != Op::Window) s.records.push_back(it->second);
}

void WmfDeleteObject(ReadState& s, uint16_t, ByteReader& p) { s.objects.table.erase(p.u16()); }

void WmfBox(ReadState& s, uint16_t function, ByteReader& p) {  // bottom, right, top, left
  const int16_t bottom = p.i16(), right = p.i16(), top = p.i16(), left = p.i16();
  s.records.push_back(Shape(function == kWmfRectangle ? Op::Rectangle : Op::Ellipse, {{left, top}, {right, bottom}}));
}

void WmfPoly(ReadState& s, uint16_t function, ByteReader& p) {  // count, points
  const uint16_t count = p.u16();
  std::vector<TPoint> points(count);
  for (TPoint& pt : points) pt.X = p.i16(), pt.Y = p.i16();
  s.records.push_back(Shape(function == kWmfPolygon ? Op::Polygon : Op::Polyline, std::move(points)));
  if (function == kWmfPolygon) s.records.back().polygon_sizes = {count};
}

void WmfPolyPolygon(ReadState& s, uint16_t, ByteReader& p) {  // count, sizes, points
  const uint16_t parts = p.u16();
  std::vector<int> sizes(parts);
  size_t total = 0;
  for (int& n : sizes) total += (n = p.u16());
  if (total > kMaxPoints) throw ImageError(kMetafileNotValid);
  std::vector<TPoint> points(total);
  for (TPoint& pt : points) pt.X = p.i16(), pt.Y = p.i16();
  Record rec = Shape(Op::Polygon, std::move(points));
  rec.polygon_sizes = std::move(sizes);
  s.records.push_back(std::move(rec));
}

void WmfPoint(ReadState& s, uint16_t function, ByteReader& p) {  // y, x
  const int16_t y = p.i16(), x = p.i16();
  s.records.push_back(Shape(function == kWmfMoveTo ? Op::MoveTo : Op::LineTo, {{x, y}}));
}

// Bitmap copy: rop, source y, x, height, width, destination y, x, bitmap.
// Stretched copy: rop, source height, width, y, x, destination height,
// width, y, x, bitmap. Stretched bitmap: as before with the colour usage
// after the rop.
void WmfBitmap(ReadState& s, uint16_t function, ByteReader& p) {
  const uint32_t rop = p.u32();
  if (function == kWmfStretchDib) p.skip(2);
  int sh = 0, sw = 0, sy, sx, dh, dw, dy, dx;
  if (function == kWmfBitBlt) {
    sy = p.i16(), sx = p.i16(), dh = p.i16(), dw = p.i16(), dy = p.i16(), dx = p.i16();
    sw = dw, sh = dh;
  } else {
    sh = p.i16(), sw = p.i16(), sy = p.i16(), sx = p.i16();
    dh = p.i16(), dw = p.i16(), dy = p.i16(), dx = p.i16();
  }
  if (rop == kSrcCopy)
    AddImage(s.records, DecodeDib(p.span(p.remaining()), 0, s.image_pixels), sx, sy, sw, sh, dx, dy, dw, dh);
}

struct WmfRecordKind {
  uint16_t function;
  WmfHandler read;
};

constexpr WmfRecordKind kWmfRecords[] = {
    {0x020B, WmfWindowOrigin},
    {0x020C, WmfWindowExtent},
    {0x02FA, WmfCreatePen},
    {0x02FC, WmfCreateBrush},
    {0x00F7, WmfOtherObject},  // palette
    {0x02FB, WmfOtherObject},  // font
    {0x06FF, WmfOtherObject},  // region
    {0x0142, WmfOtherObject},  // pattern brush from a bitmap
    {0x01F9, WmfOtherObject},  // pattern brush
    {0x012D, WmfSelectObject},
    {0x01F0, WmfDeleteObject},
    {kWmfRectangle, WmfBox},
    {0x0418, WmfBox},  // ellipse
    {kWmfPolygon, WmfPoly},
    {0x0325, WmfPoly},  // polyline
    {0x0538, WmfPolyPolygon},
    {kWmfMoveTo, WmfPoint},
    {0x0213, WmfPoint},  // line to
    {kWmfBitBlt, WmfBitmap},
    {0x0B41, WmfBitmap},  // stretched copy
    {kWmfStretchDib, WmfBitmap},
};

WmfHandler WmfHandlerFor(uint16_t function) {
  for (const WmfRecordKind& kind : kWmfRecords)
    if (kind.function == function) return kind.read;
  return nullptr;
}

// The records of the enhanced form, likewise. The handler also sees the
// record itself: the bitmap record's offsets count from its start.
struct EmfRecord {
  uint32_t type;
  uint32_t size;
  std::span<const uint8_t> body;
};
using EmfHandler = void (*)(ReadState& s, const EmfRecord& record, ByteReader& p);

constexpr uint32_t kEmfWindowOrigin = 10, kEmfRectangle = 43, kEmfPolygon = 3, kEmfPolygon16 = 86;
constexpr uint32_t kEmfPolyPolygon16 = 91, kEmfMoveTo = 27;

// Points of a shape; 16-bit ones in the records for small drawings.
std::vector<TPoint> ReadPoints(ByteReader& p, size_t count, bool small) {
  if (count > kMaxPoints || count * (small ? 4 : 8) > p.remaining()) throw ImageError(kMetafileNotValid);
  std::vector<TPoint> points(count);
  for (TPoint& pt : points) {
    if (small)
      pt.X = p.i16(), pt.Y = p.i16();
    else
      pt.X = p.i32(), pt.Y = p.i32();
  }
  return points;
}

void EmfWindow(ReadState& s, const EmfRecord& record, ByteReader& p) {  // origin or extent
  const int32_t x = p.i32(), y = p.i32();
  (record.type == kEmfWindowOrigin ? s.window_org : s.window_ext) = {x, y};
  s.window_changed();
}

void EmfCreatePen(ReadState& s, const EmfRecord&, ByteReader& p) {  // index, style, width (x, y), colour
  const uint32_t index = p.u32(), style = p.u32();
  const int32_t width = p.i32();
  p.skip(4);
  const uint32_t color = p.u32();
  s.set_object(index, PenRecord(MakePen(style, width, color)));
}

// Index, offsets and sizes, style, width, brush style, colour.
void EmfExtendedPen(ReadState& s, const EmfRecord&, ByteReader& p) {
  const uint32_t index = p.u32();
  p.skip(16);
  const uint32_t style = p.u32(), width = p.u32();
  p.skip(4);
  const uint32_t color = p.u32();
  s.set_object(index, PenRecord(MakePen(style, static_cast<int>(std::min<uint32_t>(width, 1 << 16)), color)));
}

void EmfCreateBrush(ReadState& s, const EmfRecord&, ByteReader& p) {  // index, style, colour, hatch
  const uint32_t index = p.u32(), style = p.u32(), color = p.u32(), hatch = p.u32();
  s.set_object(index, BrushRecord(MakeBrush(style, color, hatch)));
}

void EmfSelectObject(ReadState& s, const EmfRecord&, ByteReader& p) {
  const uint32_t index = p.u32();
  Record stock;
  if (index & 0x80000000u) {
    if (StockObject(index & 0x7FFFFFFF, stock)) s.records.push_back(stock);
  } else if (const auto it = s.objects.table.find(index); it != s.objects.table.end()) {
    s.records.push_back(it->second);
  }
}

void EmfDeleteObject(ReadState& s, const EmfRecord&, ByteReader& p) { s.objects.table.erase(p.u32()); }

void EmfBox(ReadState& s, const EmfRecord& record, ByteReader& p) {  // left, top, right, bottom
  const int32_t left = p.i32(), top = p.i32(), right = p.i32(), bottom = p.i32();
  s.records.push_back(
      Shape(record.type == kEmfRectangle ? Op::Rectangle : Op::Ellipse, {{left, top}, {right, bottom}}));
}

void EmfPoly(ReadState& s, const EmfRecord& record, ByteReader& p) {  // bounds, count, points
  p.skip(16);
  const uint32_t count = p.u32();
  const bool polygon = record.type == kEmfPolygon || record.type == kEmfPolygon16;
  Record rec = Shape(polygon ? Op::Polygon : Op::Polyline, ReadPoints(p, count, record.type >= kEmfPolygon16));
  if (polygon) rec.polygon_sizes = {static_cast<int>(count)};
  s.records.push_back(std::move(rec));
}

void EmfPolyPolygon(ReadState& s, const EmfRecord& record, ByteReader& p) {  // bounds, counts, sizes, points
  p.skip(16);
  const uint32_t parts = p.u32(), total = p.u32();
  if (parts > kMaxPoints || parts * 4ull > p.remaining()) throw ImageError(kMetafileNotValid);
  std::vector<int> sizes(parts);
  uint64_t sum = 0;
  for (int& n : sizes) sum += static_cast<uint32_t>(n = static_cast<int>(p.u32()));
  if (sum != total) throw ImageError(kMetafileNotValid);
  Record rec = Shape(Op::Polygon, ReadPoints(p, total, record.type == kEmfPolyPolygon16));
  rec.polygon_sizes = std::move(sizes);
  s.records.push_back(std::move(rec));
}

void EmfPoint(ReadState& s, const EmfRecord& record, ByteReader& p) {  // x, y
  const int32_t x = p.i32(), y = p.i32();
  s.records.push_back(Shape(record.type == kEmfMoveTo ? Op::MoveTo : Op::LineTo, {{x, y}}));
}

void EmfStretchDib(ReadState& s, const EmfRecord& record, ByteReader& p) {
  p.skip(16);
  const int32_t dx = p.i32(), dy = p.i32(), sx = p.i32(), sy = p.i32(), sw = p.i32(), sh = p.i32();
  const uint32_t bmi_offset = p.u32(), bmi_size = p.u32(), bits_offset = p.u32(), bits_size = p.u32();
  p.skip(4);
  const uint32_t rop = p.u32();
  const int32_t dw = p.i32(), dh = p.i32();
  const uint64_t size = record.size;
  if (rop != kSrcCopy || bmi_offset < 8 || bits_offset < 8 || bmi_offset + uint64_t{bmi_size} > size ||
      bits_offset + uint64_t{bits_size} > size || bits_offset < bmi_offset + uint64_t{bmi_size})
    return;
  // The header and the bits are contiguous in what we hand the reader.
  const std::span<const uint8_t> body = record.body;
  std::vector<uint8_t> dib(body.begin() + (bmi_offset - 8), body.begin() + (bmi_offset - 8 + bmi_size));
  dib.insert(dib.end(), body.begin() + (bits_offset - 8), body.begin() + (bits_offset - 8 + bits_size));
  AddImage(s.records, DecodeDib(dib, bmi_size, s.image_pixels), sx, sy, sw, sh, dx, dy, dw, dh);
}

struct EmfRecordKind {
  uint32_t type;
  EmfHandler read;
};

constexpr EmfRecordKind kEmfRecords[] = {
    {kEmfWindowOrigin, EmfWindow},
    {9, EmfWindow},  // window extent
    {38, EmfCreatePen},
    {95, EmfExtendedPen},
    {39, EmfCreateBrush},
    {37, EmfSelectObject},
    {40, EmfDeleteObject},
    {kEmfRectangle, EmfBox},
    {42, EmfBox},  // ellipse
    {kEmfPolygon, EmfPoly},
    {4, EmfPoly},  // polyline
    {kEmfPolygon16, EmfPoly},
    {87, EmfPoly},  // polyline, 16-bit points
    {8, EmfPolyPolygon},
    {kEmfPolyPolygon16, EmfPolyPolygon},
    {kEmfMoveTo, EmfPoint},
    {54, EmfPoint},  // line to
    {81, EmfStretchDib},
};

EmfHandler EmfHandlerFor(uint32_t type) {
  for (const EmfRecordKind& kind : kEmfRecords)
    if (kind.type == type) return kind.read;
  return nullptr;
}

}  // namespace

Metafile Metafile::Checked(Metafile m) {
  size_t points = 0;
  for (const Record& r : m.records_) points += r.points.size();
  if (points > kMaxPoints) throw ImageError(kMetafileTooComplex);
  return m;
}

Result<Metafile> Metafile::Read(std::span<const uint8_t> bytes) {
  return CatchImageErrors([&] {
    try {
      if (bytes.size() >= 44) {
        ByteReader r(bytes);
        const uint32_t type = r.u32();
        r.seek(40);
        if (type == 1 && r.u32() == 0x464D4520) return Checked(ReadEmf(bytes));  // " EMF"
      }
      return Checked(ReadWmf(bytes));
    } catch (const ReadError&) {
      throw ImageError(kMetafileNotValid);
    }
  });
}

Metafile Metafile::ReadWmf(std::span<const uint8_t> bytes) {
  ByteReader r(bytes);
  Metafile m;
  bool placeable = false;
  if (bytes.size() >= 22 && r.u32() == kPlaceableKey) {
    placeable = true;
    r.skip(2);
    const int16_t left = r.i16(), top = r.i16(), right = r.i16(), bottom = r.i16();
    const uint16_t inch = r.u16();
    r.skip(4 + 2);
    if (right <= left || bottom <= top || inch == 0) throw ImageError(kMetafileNotValid);
    m.bounds_ = {left, top, right, bottom};
    m.width_ = static_cast<int>((static_cast<int64_t>(right - left) * kScreenDpi + inch / 2) / inch);
    m.height_ = static_cast<int>((static_cast<int64_t>(bottom - top) * kScreenDpi + inch / 2) / inch);
  } else {
    r.seek(0);
  }
  const uint16_t file_type = r.u16(), header_words = r.u16();
  if ((file_type != 1 && file_type != 2) || header_words != 9) throw ImageError(kMetafileNotValid);
  r.skip(2 + 4 + 2 + 4 + 2);
  ReadState state;
  while (r.remaining() >= 6) {
    const uint32_t words = r.u32();
    const uint16_t function = r.u16();
    if (words < 3 || (words - 3) > r.remaining() / 2) throw ImageError(kMetafileNotValid);
    ByteReader p(r.span((words - 3) * 2));
    if (function == 0) break;  // end of file
    if (const WmfHandler read = WmfHandlerFor(function)) read(state, function, p);
  }
  m.records_ = std::move(state.records);
  const TPoint window_org = state.window_org, window_ext = state.window_ext;
  if (!placeable) {
    // Without the placeable header the window extent gives the size, one
    // logical unit a pixel.
    if (window_ext.X == 0 || window_ext.Y == 0) throw ImageError(kMetafileNotValid);
    m.bounds_ = {window_org.X, window_org.Y, window_org.X + std::abs(window_ext.X),
                 window_org.Y + std::abs(window_ext.Y)};
    m.width_ = std::abs(window_ext.X);
    m.height_ = std::abs(window_ext.Y);
  }
  RequirePictureSize(m.width_, m.height_);
  return m;
}

Metafile Metafile::ReadEmf(std::span<const uint8_t> bytes) {
  ByteReader r(bytes);
  Metafile m;
  m.enhanced_ = true;
  r.skip(4);
  const uint32_t header_size = r.u32();
  const int32_t bl = r.i32(), bt = r.i32(), br = r.i32(), bb = r.i32();
  const int32_t fl = r.i32(), ft = r.i32(), fr = r.i32(), fb = r.i32();
  if (header_size < 88 || header_size > bytes.size() || br < bl || bb < bt || fr <= fl || fb <= ft)
    throw ImageError(kMetafileNotValid);
  const auto fits = [](int64_t v) { return v > -(int64_t{1} << 30) && v < (int64_t{1} << 30); };
  // The frame is in hundredths of a millimetre, the bounds in pixels of the
  // recording device. Playing maps the frame onto the rectangle, so a
  // drawing smaller than its frame keeps its margins; the device's size in
  // pixels and millimetres converts. Without a usable device size the
  // bounds stand in for the frame.
  // Coordinates within 2^30 of the origin, so that sizes and differences
  // of the rectangle never overflow.
  bool have_bounds = fits(bl) && fits(bt) && fits(int64_t{br} + 1) && fits(int64_t{bb} + 1);
  if (have_bounds) m.bounds_ = {bl, bt, br + 1, bb + 1};
  {
    ByteReader d(bytes);
    d.seek(72);
    const int32_t px_x = d.i32(), px_y = d.i32(), mm_x = d.i32(), mm_y = d.i32();
    if (px_x > 0 && px_y > 0 && mm_x > 0 && mm_y > 0) {
      const auto to_px = [](int64_t hundredths, int64_t px, int64_t mm) {
        const int64_t v = hundredths * px;
        const int64_t q = 100 * mm;
        return (v >= 0 ? v + q / 2 : v - q / 2) / q;
      };
      const int64_t l = to_px(fl, px_x, mm_x), t = to_px(ft, px_y, mm_y);
      const int64_t rr = to_px(fr, px_x, mm_x), b = to_px(fb, px_y, mm_y);
      if (rr > l && b > t && fits(l) && fits(t) && fits(rr) && fits(b)) {
        m.bounds_ = {static_cast<int32_t>(l), static_cast<int32_t>(t), static_cast<int32_t>(rr),
                     static_cast<int32_t>(b)};
        have_bounds = true;
      }
    }
  }
  if (!have_bounds) throw ImageError(kMetafileNotValid);
  m.width_ = static_cast<int>(((static_cast<int64_t>(fr) - fl) * kScreenDpi + 1270) / 2540);
  m.height_ = static_cast<int>(((static_cast<int64_t>(fb) - ft) * kScreenDpi + 1270) / 2540);
  if (m.width_ <= 0 || m.height_ <= 0) throw ImageError(kMetafileNotValid);
  RequirePictureSize(m.width_, m.height_);
  r.seek(header_size);
  ReadState state;
  while (r.remaining() >= 8) {
    const uint32_t type = r.u32(), size = r.u32();
    if (size < 8 || size % 4 != 0 || size - 8 > r.remaining()) throw ImageError(kMetafileNotValid);
    const EmfRecord record{type, size, r.span(size - 8)};
    ByteReader p(record.body);
    if (type == 14) break;  // end of file
    if (const EmfHandler read = EmfHandlerFor(type)) read(state, record, p);
  }
  m.records_ = std::move(state.records);
  return m;
}

void Metafile::Play(Canvas& canvas, const TRect& dest) const {
  if (dest.IsEmpty()) return;
  const TPen saved_pen = canvas.Pen;
  const TBrush saved_brush = canvas.Brush;
  const TPoint saved_pos = canvas.PenPos;
  // A device context starts with the black pen and the white brush.
  canvas.Pen = TPen{};
  canvas.Brush = TBrush{};
  TPoint org = bounds_.TopLeft(), ext = {bounds_.Width(), bounds_.Height()};
  const auto map = [&](TPoint p) {
    const int64_t x = dest.Left + (static_cast<int64_t>(p.X) - org.X) * (int64_t{dest.Right} - dest.Left) / ext.X;
    const int64_t y = dest.Top + (static_cast<int64_t>(p.Y) - org.Y) * (int64_t{dest.Bottom} - dest.Top) / ext.Y;
    const auto clamp = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, -(1 << 28), 1 << 28)); };
    return TPoint{clamp(x), clamp(y)};
  };
  std::vector<TPoint> mapped;
  for (const Record& rec : records_) {
    switch (rec.op) {
      case Op::Window:
        // A metafile that sets its own window maps that window onto the
        // rectangle; until then its bounds are mapped.
        if (rec.points[1].X != 0 && rec.points[1].Y != 0) {
          org = rec.points[0];
          ext = rec.points[1];
        }
        break;
      case Op::Pen: {
        canvas.Pen = rec.pen;
        // Pen widths are logical units too.
        const int64_t w = static_cast<int64_t>(rec.pen.Width) * std::llabs(int64_t{dest.Right} - dest.Left) /
                          std::max<int64_t>(1, std::llabs(int64_t{ext.X}));
        canvas.Pen.Width = static_cast<int32_t>(std::clamp<int64_t>(w, 1, 1 << 12));
        break;
      }
      case Op::Brush: canvas.Brush = rec.brush; break;
      case Op::Rectangle:
      case Op::Ellipse: {
        TPoint a = map(rec.points[0]), b = map(rec.points[1]);
        if (a.X > b.X) std::swap(a.X, b.X);
        if (a.Y > b.Y) std::swap(a.Y, b.Y);
        if (rec.op == Op::Rectangle)
          canvas.Rectangle(a.X, a.Y, b.X, b.Y);
        else
          canvas.Ellipse(a.X, a.Y, b.X, b.Y);
        break;
      }
      case Op::Polygon: {
        size_t at = 0;
        for (int n : rec.polygon_sizes) {
          mapped.clear();
          for (int i = 0; i < n && at < rec.points.size(); ++i) mapped.push_back(map(rec.points[at++]));
          if (mapped.size() >= 2) canvas.Polygon(mapped);
        }
        break;
      }
      case Op::Polyline:
        mapped.clear();
        for (const TPoint& pt : rec.points) mapped.push_back(map(pt));
        if (mapped.size() >= 2) canvas.Polyline(mapped);
        break;
      case Op::MoveTo: {
        const TPoint p = map(rec.points[0]);
        canvas.MoveTo(p.X, p.Y);
        break;
      }
      case Op::LineTo: {
        const TPoint p = map(rec.points[0]);
        canvas.LineTo(p.X, p.Y);
        break;
      }
      case Op::Image: {
        // Negative sizes mirror, as they do in a stretched copy.
        const TPoint a = map(rec.points[0]), b = map(rec.points[1]);
        canvas.CopyRect({a.X, a.Y, b.X, b.Y}, *rec.image, rec.source);
        break;
      }
    }
  }
  canvas.Pen = saved_pen;
  canvas.Brush = saved_brush;
  canvas.PenPos = saved_pos;
}

}  // namespace diascope::platform
