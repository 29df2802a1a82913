#pragma once
// Reading the value encodings of show files: plain fields, which keep what
// they had when the file ends inside them, and the string encodings, which
// raise LoadError when they are malformed or cut short.
#include <cstdint>
#include <string>
#include <vector>

#include "common/bit_set.h"
#include "common/byte_reader.h"
#include "document/load_context.h"

namespace diascope {

namespace show_stream {

using ::diascope::ReadBool;
using ::diascope::ReadEnum;
using ::diascope::ReadPlain;

template <typename E>
void ReadSet(ByteReader& r, BitSet<E>& field) {
  uint8_t b;
  if (r.some(&b, 1) == 1) field = BitSet<E>::from_byte(b);
}

// A type byte (0x06: one-byte length, 0x0C: int32 length) and the text.
std::string ReadStringValue(ByteReader& r);
// 0x01, a string value, 0x00.
std::string ReadWrappedString(ByteReader& r);
// 0x01, string values up to the type byte 0x00. `lines` is emptied first,
// then filled as the values are read.
void ReadStringList(ByteReader& r, std::vector<std::string>& lines);

// Every byte of 32 (blank) or less removed from both ends.
std::string TrimBlanks(const std::string& s);

}  // namespace show_stream
}  // namespace diascope
