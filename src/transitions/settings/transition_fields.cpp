/*
 * Gives readers and editors one ordered table through which they reach the transition settings by
 * name or position. Each row holds a pointer to a member, and the accessors visit it so that the
 * right conversion is compiled for each field type. The kind derived from that type answers
 * questions of size and range without needing a settings object.
 */
#include "transitions/settings/transition_fields.h"

#include <limits>

namespace diascope {
namespace {

using V = FieldVersion;
using T = TTransition;

// Row order is the byte order of the stored record. Moving a row, or giving it the wrong version,
// shifts the reads of those after it.
constexpr TransitionField kFields[] = {
    {"TransitionNumber", &T::TransitionNumber, V::v60},
    {"Milliseconds", &T::Milliseconds, V::v60},
    {"Pass2DistributedTime", &T::Pass2DistributedTime, V::v60},
    {"Pass2Reversed", &T::Pass2Reversed, V::v60},
    {"Pass2SolidColor", &T::Pass2SolidColor, V::v60},
    {"Pass2UseSolidColor", &T::Pass2UseSolidColor, V::v60},
    {"PassSetting", &T::PassSetting, V::v60},
    {"BlockHeight", &T::BlockHeight, V::v60},
    {"BlockWidth", &T::BlockWidth, V::v60},
    {"Puzzle", &T::Puzzle, V::v60},
    {"Reversed", &T::Reversed, V::v60},
    {"Direction", &T::Direction, V::v60},
    {"ElasticDst", &T::ElasticDst, V::v60},
    {"ElasticSrc", &T::ElasticSrc, V::v60},
    {"BandWidth", &T::BandWidth, V::v60},
    {"Dual", &T::Dual, V::v70},
    {"Smoothing", &T::Smoothing, V::v70},
    {"Unroll", &T::Unroll, V::v70},
    {"ThreeD", &T::ThreeD, V::v70},
    {"SlideOut", &T::SlideOut, V::v70},
};

}  // namespace

int TransitionField::StoredSize() const {
  switch (kind_) {
    case FieldKind::U16: return 2;
    case FieldKind::I32:
    case FieldKind::Color: return 4;
    case FieldKind::Bool:
    case FieldKind::U8:
    case FieldKind::Enum: return 1;
  }
  return 1;
}

int64_t TransitionField::Lowest() const { return kind_ == FieldKind::I32 ? std::numeric_limits<int32_t>::min() : 0; }

int64_t TransitionField::Highest() const {
  switch (kind_) {
    case FieldKind::Bool: return 1;
    case FieldKind::U8: return std::numeric_limits<uint8_t>::max();
    case FieldKind::U16: return std::numeric_limits<uint16_t>::max();
    case FieldKind::I32: return std::numeric_limits<int32_t>::max();
    case FieldKind::Color: return std::numeric_limits<TColor>::max();
    // Works because the enumerations count from 0 without gaps: the 11 direction names give a
    // highest value of 10.
    case FieldKind::Enum: return static_cast<int64_t>(names_.size()) - 1;
  }
  return 0;
}

int64_t TransitionField::Get(const TTransition& t) const {
  return std::visit([&](auto member) { return static_cast<int64_t>(t.*member); }, member_);
}

void TransitionField::Set(TTransition& t, int64_t value) const {
  std::visit(
      [&](auto member) {
        using Value = std::remove_reference_t<decltype(t.*member)>;
        if constexpr (std::is_same_v<Value, bool>) {
          t.*member = value != 0;
        } else {
          // The cast does not check the range. 65536 given to a 16-bit field would be stored as 0,
          // so callers hold to Lowest() and Highest() first.
          t.*member = static_cast<Value>(value);
        }
      },
      member_);
}

void TransitionField::Read(ByteReader& r, TTransition& t) const {
  std::visit(
      [&](auto member) {
        using Value = std::remove_reference_t<decltype(t.*member)>;
        // Booleans and enumerations go to their own readers; only plain integers and colours reach
        // the generic read.
        if constexpr (std::is_same_v<Value, bool>) {
          ReadBool(r, t.*member);
        } else if constexpr (std::is_enum_v<Value>) {
          ReadEnum(r, t.*member);
        } else {
          r.some_value(t.*member);
        }
      },
      member_);
}

std::span<const TransitionField> TransitionFields() { return kFields; }

// The returned pointer refers to the constant table, so it stays valid for the whole run of the
// program.
const TransitionField* FindTransitionField(std::string_view name) {
  for (const TransitionField& f : kFields)
    if (name == f.Name()) return &f;
  return nullptr;
}

}  // namespace diascope
