#pragma once
// The enumerations and sets of the show document. Their numbers are what
// show files store.
#include <cstdint>

#include "common/bit_set.h"

namespace diascope {

enum class TSlideDurationType : uint8_t {
  sdEnterPressed = 0,
  sdTimeElapsed = 1,
  sdForeSoundEnded = 2,
  sdBackSoundEnded = 3,
  sdForeSoundSync = 4,
  sdBackSoundSync = 5,
};

enum class TRotation : uint8_t { r0 = 0, r90 = 1, r180 = 2, r270 = 3 };

enum class TFadeOption : uint8_t { foNone = 0, foFadeUp = 1, foFadeDown = 2 };

enum class TDayOfWeek : uint8_t { Sun = 0, Mon = 1, Tue = 2, Wed = 3, Thu = 4, Fri = 5, Sat = 6 };
using SDayOfWeek = BitSet<TDayOfWeek>;

enum class TStyleSheetOptions : uint8_t {
  ssTransition = 0,
  ssBackground = 1,
  ssCaptionFont = 2,
  ssCaptionJustification = 3,
  ssCaptionBorder = 4,
  ssCaptionBackground = 5,
  ssDuration = 6,
};
using SStyleSheetOptions = BitSet<TStyleSheetOptions>;

}  // namespace diascope
