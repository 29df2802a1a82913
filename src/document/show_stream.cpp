/*
 * Decodes the tagged strings of a show file, with ReadText doing the work for single, wrapped and
 * listed strings. Data that ends too soon raises kStreamReadError, and a wrong marker or length
 * raises kInvalidPropertyValue.
 */
#include "document/show_stream.h"

#include "document/load_error.h"

namespace diascope {

namespace show_stream {
namespace {

constexpr uint8_t kListStart = 0x01;
constexpr uint8_t kListEnd = 0x00;
constexpr uint8_t kShortString = 0x06;
constexpr uint8_t kLongString = 0x0C;

uint8_t ReadByte(ByteReader& r) {
  if (r.at_end()) throw LoadError(kStreamReadError);
  return r.u8();
}

// The caller reads the type byte, since ReadStringList must first see whether it ends the list.
// After type 0x06, the bytes 02 41 42 give "AB".
std::string ReadText(ByteReader& r, uint8_t type) {
  int64_t length;
  if (type == kShortString) {
    length = ReadByte(r);
  } else if (type == kLongString) {
    if (r.remaining() < 4) throw LoadError(kStreamReadError);
    length = r.i32();
    // No string has a negative length: the file is damaged here.
    if (length < 0) throw LoadError(kInvalidPropertyValue);
  } else {
    throw LoadError(kInvalidPropertyValue);
  }
  // Checked before the read, so a false length near 2 GB is refused without building a string.
  if (static_cast<uint64_t>(length) > r.remaining()) throw LoadError(kStreamReadError);
  return r.string(static_cast<size_t>(length));
}

void Expect(ByteReader& r, uint8_t marker) {
  if (ReadByte(r) != marker) throw LoadError(kInvalidPropertyValue);
}

}  // namespace

std::string ReadStringValue(ByteReader& r) { return ReadText(r, ReadByte(r)); }

std::string ReadWrappedString(ByteReader& r) {
  Expect(r, kListStart);
  std::string s = ReadStringValue(r);
  Expect(r, kListEnd);
  return s;
}

void ReadStringList(ByteReader& r, std::vector<std::string>& lines) {
  // A wrong start marker throws before `lines` is emptied, so the old lines survive.
  Expect(r, kListStart);
  lines.clear();
  for (;;) {
    const uint8_t type = ReadByte(r);
    if (type == kListEnd) break;
    lines.push_back(ReadText(r, type));
  }
}

// Without the unsigned cast, accented letters could count as negative and be trimmed. An all-blank
// string gives an empty one.
std::string TrimBlanks(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
  return s.substr(b, e - b);
}

}  // namespace show_stream
}  // namespace diascope
