#include "transitions/settings/transition_catalogue.h"

namespace diascope {
namespace {

using T = TTransitionType;

struct Run {
  T type;
  uint32_t style;      // style of the first entry
  uint16_t sub_style;  // substyle of the first entry
  int count;           // entries in the run
  bool style_counts;   // the style, not the substyle, goes up along the run
  uint16_t mask;
};

// The catalogue as runs of consecutive entries, in entry order.
constexpr Run kRuns[] = {
    {T::ttBlend, 0, 0, 1, false, 0x0001},        // 0
    {T::ttBlock, 0, 0, 1, false, 0x021B},        // 1
    {T::ttBlock, 1, 0, 1, false, 0x021B},        // 2
    {T::ttBlock, 2, 0, 9, false, 0x021B},        // 3-11
    {T::ttBlock, 3, 0, 5, false, 0x021B},        // 12-16
    {T::ttBlock, 4, 0, 5, false, 0x021B},        // 17-21
    {T::ttCircle, 1, 0, 3, false, 0x0407},       // 22-24
    {T::ttCircle, 2, 0, 9, false, 0x0407},       // 25-33
    {T::ttCircle, 3, 0, 9, false, 0x0407},       // 34-42
    {T::ttDiagonal, 0, 0, 1, false, 0x0407},     // 43
    {T::ttDiagonal, 1, 0, 5, false, 0x0407},     // 44-48
    {T::ttDiagonal, 2, 0, 5, false, 0x0007},     // 49-53
    {T::ttDrip, 0, 0, 1, false, 0x0021},         // 54
    {T::ttFlickerFree, 0, 0, 1, false, 0x0000},  // 55
    {T::ttFuse, 0, 0, 14, true, 0x0003},         // 56-69
    {T::ttPush, 0, 0, 1, false, 0x0021},         // 70
    {T::ttRadial, 1, 0, 9, false, 0x0407},       // 71-79
    {T::ttRadial, 2, 0, 9, false, 0x0407},       // 80-88
    {T::ttRadial, 3, 0, 9, false, 0x0407},       // 89-97
    {T::ttRadial, 4, 0, 9, false, 0x0407},       // 98-106
    {T::ttRadial, 5, 0, 17, false, 0x0407},      // 107-123
    {T::ttRadial, 6, 0, 9, false, 0x0407},       // 124-132
    {T::ttRadial, 7, 0, 17, false, 0x0407},      // 133-149
    {T::ttSlide, 0, 0, 1, false, 0x20E1},        // 150
    {T::ttWipe, 0, 0, 1, false, 0x0161},         // 151
    {T::ttInterlaced, 0, 0, 1, false, 0x0407},   // 152
    {T::ttInterlaced, 1, 1, 10, false, 0x0407},  // 153-162
    {T::ttInterlaced, 2, 1, 1, false, 0x0407},   // 163
    {T::ttRoll, 0, 0, 1, false, 0x1921},         // 164
    {T::ttWaterfall, 0, 0, 1, false, 0x0021},    // 165
};

constexpr std::array<TTransitionEntry, kTransitionCount> Build() {
  std::array<TTransitionEntry, kTransitionCount> table{};
  int n = 0;
  for (const Run& r : kRuns) {
    for (int i = 0; i < r.count; ++i, ++n) {
      table[n] = {r.type, r.style_counts ? r.style + static_cast<uint32_t>(i) : r.style,
                  static_cast<uint16_t>(r.style_counts ? r.sub_style : r.sub_style + i), r.mask};
    }
  }
  return table;
}

constexpr int CountEntries() {
  int n = 0;
  for (const Run& r : kRuns) n += r.count;
  return n;
}
static_assert(CountEntries() == kTransitionCount);

constexpr std::array<TTransitionEntry, kTransitionCount> kCatalogue = Build();

constexpr uint8_t FirstFlickerFree() {
  for (int n = 0; n < kTransitionCount; ++n)
    if (kCatalogue[n].Type == T::ttFlickerFree) return static_cast<uint8_t>(n);
  return kRandomTransitionNumber;
}

}  // namespace

const std::array<TTransitionEntry, kTransitionCount>& TransitionCatalogue() { return kCatalogue; }

uint8_t FindTransition(TTransitionType type, uint32_t style, uint16_t sub_style) {
  for (int n = 0; n < kTransitionCount; ++n) {
    const TTransitionEntry& e = kCatalogue[n];
    if (e.Type == type && e.Style == style && e.SubStyle == sub_style) return static_cast<uint8_t>(n);
  }
  return kRandomTransitionNumber;
}

// Found by searching the catalogue, once, before the program runs anything:
// the search is done at compile time, so no start-up code (a transition in a
// static object included) can ever see the number unset.
constexpr uint8_t kDefaultTransitionNumber = FirstFlickerFree();

uint8_t DefaultTransitionNumber() { return kDefaultTransitionNumber; }

}  // namespace diascope
