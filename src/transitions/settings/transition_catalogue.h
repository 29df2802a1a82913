#pragma once
// The fixed catalogue of predefined transitions. Show files store entry
// numbers, so the numbering and contents never change.
#include <array>
#include <cstdint>

#include "transitions/settings/transition.h"

namespace diascope {

struct TTransitionEntry {
  TTransitionType Type;
  uint32_t Style;  // only the low 16 bits are used
  uint16_t SubStyle;
  uint16_t SettingsMask;  // carried, never read by the player
};

inline constexpr int kTransitionCount = 166;

const std::array<TTransitionEntry, kTransitionCount>& TransitionCatalogue();

// The first entry (searched from 0) whose type, style and substyle all
// match, or kRandomTransitionNumber when none does.
uint8_t FindTransition(TTransitionType type, uint32_t style, uint16_t sub_style);

}  // namespace diascope
