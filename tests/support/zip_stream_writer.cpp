/*
 * Writes a ZIP file entry by entry (local header, name, data), then the central directory and the
 * end record. CRC and packed size are known only after the data has been streamed, so each local
 * header goes out with zeros there and is overwritten by seeking back. A Written per entry keeps
 * these values and the header's offset for the central directory, which is built in memory and
 * written last.
 */
#include "zip_stream_writer.h"

#include <zlib.h>

#include <cstdio>
#include <memory>

namespace diascope::fixtures {
namespace {

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Low byte first, as ZIP stores its numbers; bits above the low 16 are dropped.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

struct Written {
  uint32_t crc = 0, packed = 0, offset = 0;
};

// The fixed part of a local or central header from the method on.
void Fields(std::vector<uint8_t>& out, const StreamedEntry& e, const Written& w) {
  // 8 is deflate, 0 is stored.
  Put16(out, e.deflate ? 8 : 0);
  Put16(out, 0);     // time
  Put16(out, 0x21);  // date: 1980-01-01
  Put32(out, w.crc);
  Put32(out, w.packed);
  // The test is for presence, so a declared size of 0 also replaces the real one.
  Put32(out, e.declared_size ? *e.declared_size : static_cast<uint32_t>(e.size));
  Put16(out, static_cast<uint32_t>(e.name.size()));
  Put16(out, 0);  // extra field
}

bool WriteBytes(FILE* f, const void* data, size_t n) { return std::fwrite(data, 1, n, f) == n; }

// Makes the entry's bytes piece by piece, deflated or not; CRC and packed
// size come out.
bool WriteData(FILE* f, const StreamedEntry& e, Written& w) {
  constexpr size_t kPiece = 1 << 20;
  // With bytes given, `piece` stays empty and the loop reads straight from the entry's data.
  std::vector<uint8_t> piece(e.data.empty() ? kPiece : 0, e.fill), packed(kPiece + 1024);
  z_stream z{};
  // Negative window bits make raw deflate data without the zlib header and trailer, which is what
  // a ZIP entry holds.
  if (e.deflate && deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK)
    return false;
  uLong crc = crc32(0, nullptr, 0);
  uint64_t left = e.size, packed_total = 0, at = 0;
  bool ok = true;
  // The body runs at least once, so an empty entry still gets its Z_FINISH call and a valid
  // deflate end.
  do {
    const uint8_t* bytes = e.data.empty() ? piece.data() : e.data.data() + at;
    const size_t n = static_cast<size_t>(left < kPiece ? left : kPiece);
    crc = crc32(crc, bytes, static_cast<uInt>(n));
    left -= n;
    at += n;
    if (!e.deflate) {
      ok = WriteBytes(f, bytes, n);
      packed_total += n;
      continue;
    }
    z.next_in = const_cast<uint8_t*>(bytes);
    z.avail_in = static_cast<uInt>(n);
    const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    int r;
    // A full output buffer may mean that more is pending, so deflate is called again; the last
    // piece goes on until the stream reports its end.
    do {
      z.next_out = packed.data();
      z.avail_out = static_cast<uInt>(packed.size());
      r = deflate(&z, flush);
      const size_t out = packed.size() - z.avail_out;
      ok = ok && WriteBytes(f, packed.data(), out);
      packed_total += out;
    } while (ok && (z.avail_out == 0 || (flush == Z_FINISH && r != Z_STREAM_END)));
  } while (ok && left > 0);
  if (e.deflate) deflateEnd(&z);
  w.crc = static_cast<uint32_t>(crc);
  w.packed = static_cast<uint32_t>(packed_total);
  return ok && packed_total <= UINT32_MAX;
}

}  // namespace

bool WriteStreamedZip(const std::string& path, const std::vector<StreamedEntry>& entries) {
  File f(std::fopen(path.c_str(), "wb"));
  if (!f) return false;
  std::vector<Written> written;
  for (const StreamedEntry& e : entries) {
    Written w;
    w.offset = static_cast<uint32_t>(std::ftell(f.get()));
    std::vector<uint8_t> head;
    Put32(head, 0x04034b50);
    Put16(head, 20);  // version needed
    Put16(head, 0);   // flags
    Fields(head, e, w);
    if (!WriteBytes(f.get(), head.data(), head.size()) || !WriteBytes(f.get(), e.name.data(), e.name.size()) ||
        !WriteData(f.get(), e, w))
      return false;
    // The CRC and packed size are known now: into the local header.
    const long end = std::ftell(f.get());
    head.clear();
    Fields(head, e, w);
    // 8 skips the signature (4), version (2) and flags (2). Fields writes 22 bytes both times, so
    // the name behind them stays intact.
    if (std::fseek(f.get(), static_cast<long>(w.offset) + 8, SEEK_SET) != 0 ||
        !WriteBytes(f.get(), head.data(), head.size()) || std::fseek(f.get(), end, SEEK_SET) != 0)
      return false;
    written.push_back(w);
  }
  const long directory = std::ftell(f.get());
  std::vector<uint8_t> central;
  for (size_t i = 0; i < entries.size(); ++i) {
    Put32(central, 0x02014b50);
    Put16(central, 20);  // made by
    Put16(central, 20);  // version needed
    Put16(central, 0);   // flags
    Fields(central, entries[i], written[i]);
    Put16(central, 0);  // comment
    Put16(central, 0);  // disk
    Put16(central, 0);  // internal attributes
    Put32(central, 0);  // external attributes
    Put32(central, written[i].offset);
    central.insert(central.end(), entries[i].name.begin(), entries[i].name.end());
  }
  // Taken before the end record joins the same buffer, as the record must not count itself.
  const size_t directory_size = central.size();
  Put32(central, 0x06054b50);
  Put16(central, 0);
  Put16(central, 0);
  // The entry count appears twice: for this disk and for the whole archive.
  Put16(central, static_cast<uint32_t>(entries.size()));
  Put16(central, static_cast<uint32_t>(entries.size()));
  Put32(central, static_cast<uint32_t>(directory_size));
  Put32(central, static_cast<uint32_t>(directory));
  Put16(central, 0);
  // The flush brings out late write errors here; FileCloser drops the result of fclose.
  return WriteBytes(f.get(), central.data(), central.size()) && std::fflush(f.get()) == 0;
}

}  // namespace diascope::fixtures
