#pragma once
// Keys, modifier state and mouse buttons as the windows' event handlers
// receive them. Keys are the 16-bit virtual-key codes the shows' player was
// written against: letters and digits are their upper-case ASCII codes,
// the rest the constants below. Every back end translates its own key
// symbols into these codes; a key without a code here is delivered as
// VK_NONAME so that "any key" still counts.
#include <cstdint>

#include "common/bit_set.h"

namespace diascope::ui {

inline constexpr uint16_t VK_BACK = 8;
inline constexpr uint16_t VK_TAB = 9;
inline constexpr uint16_t VK_RETURN = 13;
inline constexpr uint16_t VK_SHIFT = 16;
inline constexpr uint16_t VK_CONTROL = 17;
inline constexpr uint16_t VK_MENU = 18;  // Alt
inline constexpr uint16_t VK_PAUSE = 19;
inline constexpr uint16_t VK_CAPITAL = 20;
inline constexpr uint16_t VK_ESCAPE = 27;
inline constexpr uint16_t VK_SPACE = 32;
inline constexpr uint16_t VK_PRIOR = 33;  // Page Up
inline constexpr uint16_t VK_NEXT = 34;   // Page Down
inline constexpr uint16_t VK_END = 35;
inline constexpr uint16_t VK_HOME = 36;
inline constexpr uint16_t VK_LEFT = 37;
inline constexpr uint16_t VK_UP = 38;
inline constexpr uint16_t VK_RIGHT = 39;
inline constexpr uint16_t VK_DOWN = 40;
inline constexpr uint16_t VK_INSERT = 45;
inline constexpr uint16_t VK_DELETE = 46;
// '0'..'9' are 48..57 and 'A'..'Z' are 65..90.
inline constexpr uint16_t VK_LWIN = 91;
inline constexpr uint16_t VK_APPS = 93;
inline constexpr uint16_t VK_NUMPAD0 = 96;  // .. VK_NUMPAD0 + 9
inline constexpr uint16_t VK_F1 = 112;      // .. VK_F1 + 11 is F12
inline constexpr uint16_t VK_NONAME = 252;

enum class TShiftStateMember : uint8_t { ssShift = 0, ssAlt = 1, ssCtrl = 2, ssLeft = 3, ssRight = 4, ssMiddle = 5 };
using TShiftState = BitSet<TShiftStateMember>;

enum class TMouseButton : uint8_t { mbLeft = 0, mbRight = 1, mbMiddle = 2 };

}  // namespace diascope::ui
