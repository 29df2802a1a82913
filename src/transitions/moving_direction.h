#pragma once
// Placeholder for the direction type until the settings land.
#include <cstdint>
namespace diascope {
enum class TTEEffectDirection : uint8_t {
  tedNone, tedRight, tedLeft, tedDown, tedUp, tedDownRight, tedDownLeft, tedUpRight, tedUpLeft, tedIn, tedOut
};
}
