#pragma once
// The fields of TTransition as one table, in the order the show file stores
// them. The show-file reader, the JSON view of a show, the toolkit's --set,
// the test show writer and the settings dialog all walk this table, so a
// field's name, type and place are written down once.
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>
#include <variant>

#include "common/byte_reader.h"
#include "transitions/settings/transition.h"

namespace diascope {

// What a field holds, and so how the file stores it and the tools show it.
enum class FieldKind : uint8_t {
  Bool,   // one byte, any value but 0 is True
  U8,     // one byte
  U16,    // two bytes, little-endian
  I32,    // four bytes, little-endian, signed
  Color,  // a TColor, four bytes
  Enum,   // one byte, a member of the field's enumeration
};

// The show-file version that added a field: the transition record came
// with 6.0; 7.0 added five fields at its end.
enum class FieldVersion : uint8_t { v60 = 60, v70 = 70 };

class TransitionField {
 public:
  using Member =
      std::variant<bool TTransition::*, uint8_t TTransition::*, uint16_t TTransition::*, int32_t TTransition::*,
                   TColor TTransition::*, TTEPassSettingType TTransition::*, TTEEffectDirection TTransition::*>;

  template <typename T>
  constexpr TransitionField(const char* name, T TTransition::*member, FieldVersion added)
      : name_(name), member_(member), kind_(KindOf<T>()), added_(added) {
    if constexpr (std::is_enum_v<T>) names_ = member_names<T>();
  }

  // The name the show's JSON view, --set and the settings dialog use: the
  // member's own name.
  const char* Name() const { return name_; }
  FieldKind Kind() const { return kind_; }
  FieldVersion Added() const { return added_; }
  // The members of an Enum field's enumeration, in value order; empty for
  // the other kinds.
  std::span<const char* const> Names() const { return names_; }
  // The bytes the field takes in the show file.
  int StoredSize() const;
  // The values the field can hold: 0 and 1 for a Boolean, the members of
  // an enumeration, the range of the stored integer otherwise.
  int64_t Lowest() const;
  int64_t Highest() const;

  // The value as a number: 0 or 1, the member's value, the integer.
  int64_t Get(const TTransition& t) const;
  // `value` lies between Lowest() and Highest().
  void Set(TTransition& t, int64_t value) const;
  // Reads the field from a show file as far as the bytes go: what the file
  // ends inside keeps the value it had.
  void Read(ByteReader& reader, TTransition& t) const;

 private:
  template <typename T>
  static constexpr FieldKind KindOf() {
    if constexpr (std::is_same_v<T, bool>) {
      return FieldKind::Bool;
    } else if constexpr (std::is_same_v<T, uint8_t>) {
      return FieldKind::U8;
    } else if constexpr (std::is_same_v<T, uint16_t>) {
      return FieldKind::U16;
    } else if constexpr (std::is_same_v<T, int32_t>) {
      return FieldKind::I32;
    } else if constexpr (std::is_same_v<T, TColor>) {
      return FieldKind::Color;
    } else {
      static_assert(std::is_enum_v<T>, "a transition field is a Boolean, an integer, a colour or an enumeration");
      return FieldKind::Enum;
    }
  }

  const char* name_;
  Member member_;
  FieldKind kind_;
  FieldVersion added_;
  std::span<const char* const> names_;
};

// Every field, in the order of the show file.
std::span<const TransitionField> TransitionFields();

// The field of that name (letter case included), or none.
const TransitionField* FindTransitionField(std::string_view name);

}  // namespace diascope
