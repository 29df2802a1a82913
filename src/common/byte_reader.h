#pragma once
// A little-endian reader over bytes read from an untrusted file. Every read
// is checked against what remains; a read past the end raises ReadError with
// the stream's own message, so callers never see a short value by accident.
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>

namespace diascope {

inline constexpr const char* kStreamReadError = "Stream read error";

class ReadError : public std::runtime_error {
 public:
  explicit ReadError(const std::string& what) : std::runtime_error(what) {}
};

class ByteReader {
 public:
  explicit ByteReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  size_t position() const { return pos_; }
  size_t size() const { return bytes_.size(); }
  size_t remaining() const { return bytes_.size() - pos_; }
  bool at_end() const { return pos_ >= bytes_.size(); }
  // Moves to an absolute position, clamped to the end.
  void seek(size_t pos) { pos_ = pos < bytes_.size() ? pos : bytes_.size(); }

  // Exact reads: ReadError when fewer bytes remain.
  uint8_t u8() { return take<uint8_t>(); }
  bool boolean() { return u8() != 0; }
  int16_t i16() { return take<int16_t>(); }
  uint16_t u16() { return take<uint16_t>(); }
  int32_t i32() { return take<int32_t>(); }
  uint32_t u32() { return take<uint32_t>(); }
  int64_t i64() { return take<int64_t>(); }
  double f64() { return take<double>(); }
  void bytes(void* dst, size_t n) {
    need(n);
    if (n) std::memcpy(dst, bytes_.data() + pos_, n);
    pos_ += n;
  }
  std::string string(size_t n) {
    need(n);
    std::string s(reinterpret_cast<const char*>(bytes_.data() + pos_), n);
    pos_ += n;
    return s;
  }
  std::span<const uint8_t> span(size_t n) {
    need(n);
    auto s = bytes_.subspan(pos_, n);
    pos_ += n;
    return s;
  }
  void skip(size_t n) {
    need(n);
    pos_ += n;
  }

  // A partial read: copies what is there (up to n bytes) and returns the
  // count, for plain fields that keep what they had when the file ends.
  size_t some(void* dst, size_t n) {
    const size_t k = n < remaining() ? n : remaining();
    if (k) std::memcpy(dst, bytes_.data() + pos_, k);
    pos_ += k;
    return k;
  }
  // Reads a little-endian value into `value` over as many bytes as remain:
  // the bytes that are missing keep their old contents.
  template <typename T>
  size_t some_value(T& value) {
    return some(&value, sizeof(T));
  }
  void skip_some(size_t n) { pos_ += n < remaining() ? n : remaining(); }

 private:
  void need(size_t n) const {
    if (n > remaining()) throw ReadError(kStreamReadError);
  }
  template <typename T>
  T take() {
    T v;
    bytes(&v, sizeof v);
    return v;
  }

  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
};

// Plain fields of a record, read as far as the bytes go: a field the file
// ends inside keeps what it had. A Boolean byte is True for any value but 0.
template <typename T>
void ReadPlain(ByteReader& r, T& field) {
  r.some_value(field);
}
inline void ReadBool(ByteReader& r, bool& field) {
  uint8_t b;
  if (r.some(&b, 1) == 1) field = b != 0;
}
template <typename E>
void ReadEnum(ByteReader& r, E& field) {
  uint8_t b;
  if (r.some(&b, 1) == 1) field = static_cast<E>(b);
}

}  // namespace diascope
