#pragma once
// A set over an enumeration of at most eight members, stored as one byte
// with bit n standing for member n, as sets are kept in show files.
#include <cstdint>
#include <initializer_list>

namespace diascope {

template <typename E>
class BitSet {
 public:
  constexpr BitSet() = default;
  constexpr BitSet(std::initializer_list<E> members) {
    for (E e : members) include(e);
  }
  static constexpr BitSet from_byte(uint8_t b) {
    BitSet s;
    s.bits_ = b;
    return s;
  }
  constexpr uint8_t to_byte() const { return bits_; }
  constexpr bool contains(E e) const { return (bits_ >> static_cast<unsigned>(e)) & 1u; }
  constexpr void include(E e) { bits_ = static_cast<uint8_t>(bits_ | (1u << static_cast<unsigned>(e))); }
  constexpr void exclude(E e) { bits_ = static_cast<uint8_t>(bits_ & ~(1u << static_cast<unsigned>(e))); }
  constexpr bool empty() const { return bits_ == 0; }
  constexpr bool operator==(const BitSet&) const = default;

 private:
  uint8_t bits_ = 0;
};

}  // namespace diascope
