#include "metafile_fixtures.h"

#include <utility>

#include "built_fixtures.h"

namespace diascope::testing {

namespace {
void Record(ByteVec& v, uint16_t function, std::initializer_list<int> words) {
  Put32(v, static_cast<uint32_t>(3 + words.size()));
  Put16(v, function);
  for (int w : words) Put16(v, static_cast<uint32_t>(w) & 0xFFFF);
}
void EmfRecord(ByteVec& v, uint32_t type, std::initializer_list<uint32_t> dwords) {
  Put32(v, type);
  Put32(v, static_cast<uint32_t>(8 + 4 * dwords.size()));
  for (uint32_t d : dwords) Put32(v, d);
}
// The placeable header: bounds (0, 0, right, bottom) at 96 units an inch.
void PlaceableHeader(ByteVec& v, int right, int bottom) {
  Put32(v, 0x9AC6CDD7);
  Put16(v, 0);
  for (int c : {0, 0, right, bottom}) Put16(v, static_cast<uint32_t>(c));
  Put16(v, 96);
  Put32(v, 0);
  Put16(v, 0);  // checksum, not checked
}
// The standard header, then the records of `body` and the closing record.
ByteVec HeaderAndRecords(ByteVec v, ByteVec body, uint16_t objects, uint32_t max_record_words) {
  Record(body, 0x0000, {});
  Put16(v, 1);
  Put16(v, 9);
  Put16(v, 0x300);
  Put32(v, static_cast<uint32_t>((18 + body.size()) / 2));
  Put16(v, objects);
  Put32(v, max_record_words);
  Put16(v, 0);
  v.insert(v.end(), body.begin(), body.end());
  return v;
}
}  // namespace

std::vector<uint8_t> MakeWmf(bool placeable) {
  ByteVec v;
  if (placeable) PlaceableHeader(v, 100, 50);
  ByteVec body;
  Record(body, 0x020B, {0, 0});             // window origin y, x
  Record(body, 0x020C, {50, 100});          // window extent y, x
  Record(body, 0x02FC, {0, 0x00FF, 0, 0});  // solid brush, COLORREF red (low word, high word), hatch
  Record(body, 0x012D, {0});
  Record(body, 0x02FA, {5, 0, 0, 0, 0});  // null pen
  Record(body, 0x012D, {1});
  Record(body, 0x041B, {50, 50, 0, 0});   // rectangle: bottom, right, top, left
  Record(body, 0x02FA, {0, 1, 0, 0, 0});  // black pen, width 1, into the free slot 2
  Record(body, 0x012D, {2});
  Record(body, 0x0214, {25, 50});  // move to y, x
  Record(body, 0x0213, {25, 100});
  return HeaderAndRecords(std::move(v), std::move(body), 3, 8);
}

std::vector<uint8_t> MakeEmf(bool margin) {
  ByteVec v;
  Put32(v, 1);
  Put32(v, 88);
  // bounds, inclusive: only the drawn rectangle when the frame has a margin
  for (uint32_t c : {margin ? 50u : 0u, 0u, 99u, 49u}) Put32(v, c);
  for (uint32_t c : {0u, 0u, 2646u, 1323u}) Put32(v, c);  // frame, 0.01 mm
  Put32(v, 0x464D4520);
  Put32(v, 0x10000);
  Put32(v, 0);  // size, patched below
  Put32(v, 5);
  Put16(v, 2);
  Put16(v, 0);
  for (int i = 0; i < 3; ++i) Put32(v, 0);
  for (uint32_t c : {1920u, 1080u, 508u, 286u}) Put32(v, c);
  EmfRecord(v, 39, {1, 0, 0x0000FF00, 0});  // brush 1: solid green
  EmfRecord(v, 37, {1});
  EmfRecord(v, 37, {0x80000008});  // stock null pen
  EmfRecord(v, 43, {50, 0, 100, 50});
  EmfRecord(v, 14, {0, 16, 20});
  const uint32_t size = static_cast<uint32_t>(v.size());
  for (int i = 0; i < 4; ++i) v[48 + i] = static_cast<uint8_t>(size >> (8 * i));
  return v;
}

std::vector<uint8_t> MakeWmfWithPolygons(int records, int points) {
  ByteVec v;
  PlaceableHeader(v, 100, 100);
  ByteVec body;
  for (int r = 0; r < records; ++r) {
    Put32(body, static_cast<uint32_t>(3 + 1 + 2 * points));
    Put16(body, 0x0324);
    Put16(body, static_cast<uint32_t>(points));
    for (int i = 0; i < points; ++i) {
      Put16(body, static_cast<uint32_t>(i % 100));
      Put16(body, static_cast<uint32_t>((i * 7) % 100));
    }
  }
  return HeaderAndRecords(std::move(v), std::move(body), 0, 0);
}

std::vector<uint8_t> MakeWmfWithBitmap(const std::vector<uint8_t>& bmp) {
  const ByteVec dib(bmp.begin() + 14, bmp.end());
  ByteVec v;
  PlaceableHeader(v, 14, 10);
  ByteVec body;
  // Stretched bitmap: rop (copy), colour usage, source height, width, y, x,
  // destination height, width, y, x, then the bitmap.
  Put32(body, static_cast<uint32_t>(3 + 2 + 1 + 8 + (dib.size() + 1) / 2));
  Put16(body, 0x0F43);
  Put32(body, 0x00CC0020);
  for (int w : {0, 5, 7, 0, 0, 10, 14, 0, 0}) Put16(body, static_cast<uint32_t>(w));
  body.insert(body.end(), dib.begin(), dib.end());
  if (dib.size() % 2) body.push_back(0);
  // The largest-record field is given the size of all records, in words.
  const auto largest = static_cast<uint32_t>((body.size() + 6) / 2);
  return HeaderAndRecords(std::move(v), std::move(body), 0, largest);
}

std::vector<uint8_t> MakeEmfWithBitmap(const std::vector<uint8_t>& bmp) {
  const ByteVec dib(bmp.begin() + 14, bmp.end());
  ByteVec v;
  Put32(v, 1);
  Put32(v, 88);
  for (uint32_t c : {0u, 0u, 13u, 9u}) Put32(v, c);
  for (uint32_t c : {0u, 0u, 370u, 265u}) Put32(v, c);
  Put32(v, 0x464D4520);
  Put32(v, 0x10000);
  Put32(v, 0);
  Put32(v, 3);
  Put16(v, 1);
  Put16(v, 0);
  for (int i = 0; i < 3; ++i) Put32(v, 0);
  for (uint32_t c : {1920u, 1080u, 508u, 286u}) Put32(v, c);
  // Header and palette, then the bits, where the file header says.
  const uint32_t header = (bmp[10] | (bmp[11] << 8)) - 14, bits = static_cast<uint32_t>(dib.size()) - header;
  const uint32_t size = (80 + static_cast<uint32_t>(dib.size()) + 3) / 4 * 4;
  Put32(v, 81);
  Put32(v, size);
  for (int i = 0; i < 4; ++i) Put32(v, 0);  // bounds
  for (uint32_t c : {0u, 0u, 0u, 0u, 7u, 5u}) Put32(v, c);
  for (uint32_t c : {80u, header, 80u + header, bits, 0u, 0x00CC0020u, 14u, 10u}) Put32(v, c);
  v.insert(v.end(), dib.begin(), dib.end());
  while (v.size() % 4) v.push_back(0);
  EmfRecord(v, 14, {0, 16, 20});
  const uint32_t total = static_cast<uint32_t>(v.size());
  for (int i = 0; i < 4; ++i) v[48 + i] = static_cast<uint8_t>(total >> (8 * i));
  return v;
}

}  // namespace diascope::testing
