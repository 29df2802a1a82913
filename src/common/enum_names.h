#pragma once
// The names of an enumeration's members, as the tools print and read them
// and the settings dialog lists them. An enumeration that has names
// specialises EnumNames beside its own definition:
//
//   template <>
//   struct EnumNames<TTEPassSettingType> {
//     static constexpr const char* names[] = {"teOnePass", "teTwoPasses", "tePaletteDependent"};
//   };
//
// The names are in value order, starting at 0.
#include <cstddef>
#include <span>

namespace diascope {

template <typename E>
struct EnumNames;

template <typename E>
constexpr std::span<const char* const> member_names() {
  return EnumNames<E>::names;
}

// The member's name. A value past the last member (read from a damaged
// file) has none of its own and reads as the first member, value 0.
template <typename E>
constexpr const char* name_of(E value) {
  const std::span<const char* const> names = member_names<E>();
  const auto i = static_cast<size_t>(value);
  return i < names.size() ? names[i] : names[0];
}

}  // namespace diascope
