#pragma once
// The settings of one transition: which catalogue entry runs and the options
// the effects take. Every slide and the style sheet own one.
#include <cstdint>
#include <iterator>

#include "common/byte_reader.h"
#include "common/color.h"
#include "common/enum_names.h"

namespace diascope {

enum class TTransitionType : uint8_t {
  ttBlend = 0,
  ttBlock = 1,
  ttCircle = 2,
  ttDiagonal = 3,
  ttDrip = 4,
  ttFlickerFree = 5,
  ttFuse = 6,
  ttPush = 7,
  ttRadial = 8,
  ttSlide = 9,
  ttWipe = 10,
  ttInterlaced = 11,
  ttRoll = 12,
  ttWaterfall = 13,
};
template <>
struct EnumNames<TTransitionType> {
  static constexpr const char* names[] = {"ttBlend",       "ttBlock",      "ttCircle", "ttDiagonal", "ttDrip",
                                          "ttFlickerFree", "ttFuse",       "ttPush",   "ttRadial",   "ttSlide",
                                          "ttWipe",        "ttInterlaced", "ttRoll",   "ttWaterfall"};
};
static_assert(std::size(EnumNames<TTransitionType>::names) == static_cast<size_t>(TTransitionType::ttWaterfall) + 1);

enum class TTEEffectDirection : uint8_t {
  tedNone = 0,
  tedRight = 1,
  tedLeft = 2,
  tedDown = 3,
  tedUp = 4,
  tedDownRight = 5,
  tedDownLeft = 6,
  tedUpRight = 7,
  tedUpLeft = 8,
  tedIn = 9,
  tedOut = 10,
};
template <>
struct EnumNames<TTEEffectDirection> {
  static constexpr const char* names[] = {"tedNone",     "tedRight",   "tedLeft",   "tedDown", "tedUp", "tedDownRight",
                                          "tedDownLeft", "tedUpRight", "tedUpLeft", "tedIn",   "tedOut"};
};
static_assert(std::size(EnumNames<TTEEffectDirection>::names) == static_cast<size_t>(TTEEffectDirection::tedOut) + 1);

enum class TTEPassSettingType : uint8_t { teOnePass = 0, teTwoPasses = 1, tePaletteDependent = 2 };
template <>
struct EnumNames<TTEPassSettingType> {
  static constexpr const char* names[] = {"teOnePass", "teTwoPasses", "tePaletteDependent"};
};
static_assert(std::size(EnumNames<TTEPassSettingType>::names) ==
              static_cast<size_t>(TTEPassSettingType::tePaletteDependent) + 1);

// The number that picks a transition at random from the show's list.
inline constexpr uint8_t kRandomTransitionNumber = 255;

// The catalogue number every new transition starts with: the first
// flicker-free entry, so a new slide simply cuts to its picture.
uint8_t DefaultTransitionNumber();

class TTransition {
 public:
  TTransition();

  // Fields in the order the show file stores them.
  uint8_t TransitionNumber;
  int32_t Milliseconds = 3000;
  bool Pass2DistributedTime = true;
  bool Pass2Reversed = false;
  TColor Pass2SolidColor = clBlack;
  bool Pass2UseSolidColor = true;
  TTEPassSettingType PassSetting = TTEPassSettingType::teOnePass;
  uint16_t BlockHeight = 100;
  uint16_t BlockWidth = 100;
  bool Puzzle = false;
  bool Reversed = false;
  TTEEffectDirection Direction = TTEEffectDirection::tedNone;
  bool ElasticDst = false;
  bool ElasticSrc = false;
  int32_t BandWidth = 0;
  // Only newer show files carry these five.
  bool Dual = false;
  uint8_t Smoothing = 0;
  bool Unroll = false;
  bool ThreeD = true;
  bool SlideOut = false;

  // ttBlend for the random number, else the type of the catalogue entry.
  // A number outside the catalogue has no type of its own; it reads as
  // ttBlend too, the type the random number reports.
  TTransitionType TransitionType() const;

  void CopyFrom(const TTransition& source);

  // Reads the record in field order (the table of transition_fields.h);
  // the five fields of 7.0 only when `with_newest`. The record holds only
  // plain fields, so a file that ends inside it leaves the missing fields
  // as they were.
  void LoadFromStream(ByteReader& reader, bool with_newest);

  bool operator==(const TTransition&) const = default;
};

}  // namespace diascope
