// The masked effects as the run operation builds them from catalogue
// entries.
#include <gtest/gtest.h>

#include "transitions/block_transition.h"
#include "transitions/circle_transition.h"
#include "transitions/diagonal_transition.h"
#include "transitions/interlaced_transition.h"
#include "transitions/radial_transition.h"
#include "transitions/run_transition.h"
#include "transitions/settings/transition_catalogue.h"
#include "transitions/waterfall_transition.h"

namespace diascope {
namespace {

using T = TTransitionType;

// A type missing from this list is skipped in the catalogue sweep without any failure there. Only
// the total checked at the end of the sweep would show the gap.
bool IsMaskedType(T type) {
  switch (type) {
    case T::ttBlock:
    case T::ttCircle:
    case T::ttDiagonal:
    case T::ttRadial:
    case T::ttInterlaced:
    case T::ttWaterfall: return true;
    default: return false;
  }
}

// The default branch answers for the waterfall, so any unmasked type would get that name too. The
// sweep therefore filters with IsMaskedType before it calls this.
const char* DescriptionOf(T type) {
  switch (type) {
    case T::ttBlock: return "Blocks";
    case T::ttCircle: return "Circle";
    case T::ttDiagonal: return "Diagonal";
    case T::ttRadial: return "Radial";
    case T::ttInterlaced: return "Interlaced";
    default: return "Waterfall";
  }
}

TEST(MaskedCatalogue, EveryEntryBuildsItsEffectWithStyleAndSubStyle) {
  int masked = 0;
  for (int n = 0; n < kTransitionCount; ++n) {
    const TTransitionEntry& e = TransitionCatalogue()[n];
    if (!IsMaskedType(e.Type)) continue;
    ++masked;
    // A fresh record with only the number set, so the style and substyle compared below can only
    // come from the catalogue entry with that index.
    TTransition t;
    t.TransitionNumber = static_cast<uint8_t>(n);
    auto fx = CreateEffect(t);
    EXPECT_EQ(fx->Description(), DescriptionOf(e.Type)) << n;
    auto* m = dynamic_cast<TMaskedTransition*>(fx.get());
    // Asserted rather than expected, because the checks below dereference m.
    ASSERT_NE(m, nullptr) << n;
    if (e.Type == T::ttWaterfall) continue;
    EXPECT_EQ(m->Style(), e.Style) << n;
    EXPECT_EQ(m->SubStyle(), e.SubStyle) << n;
  }
  EXPECT_EQ(masked, 145);  // 21 block, 21 circle, 11 diagonal, 79 radial, 12 interlaced, 1 waterfall
}

// One record serves the whole test and only the number changes between effects. Each effect
// therefore sees every option set, and an option it does not take has to show its default.
TEST(MaskedCatalogue, SettingsCopiedPerType) {
  TTransition t;
  t.BlockWidth = 64;
  t.BlockHeight = 48;
  t.Puzzle = true;
  t.Dual = true;
  t.Reversed = true;
  t.Smoothing = 4;
  t.Direction = TTEEffectDirection::tedLeft;

  t.TransitionNumber = 12;  // block style 3, random substyle
  auto block = CreateEffect(t);
  auto* b = dynamic_cast<TBlockTransition*>(block.get());
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->BlockWidth(), 64);
  EXPECT_EQ(b->BlockHeight(), 48);
  EXPECT_TRUE(b->Puzzle());
  EXPECT_TRUE(b->Dual());
  EXPECT_TRUE(b->Reversed());

  t.TransitionNumber = 90;  // radial style 3 substyle 1
  auto radial = CreateEffect(t);
  auto* r = dynamic_cast<TRadialTransition*>(radial.get());
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->SmoothingLevel(), 4);
  EXPECT_TRUE(r->Reversed());

  t.TransitionNumber = 153;  // interlaced: smoothing, but not Reversed
  auto inter = CreateEffect(t);
  EXPECT_FALSE(inter->Reversed());
  EXPECT_EQ(dynamic_cast<TMaskedTransition*>(inter.get())->SmoothingLevel(), 4);

  t.TransitionNumber = 165;  // waterfall: direction only
  auto water = CreateEffect(t);
  EXPECT_EQ(water->Direction(), TTEEffectDirection::tedLeft);
  EXPECT_FALSE(water->Reversed());
  // The number is still 165, so this builds a second waterfall from the same record.
  t.Direction = TTEEffectDirection::tedNone;  // not accepted: the default stays
  EXPECT_EQ(CreateEffect(t)->Direction(), TTEEffectDirection::tedDown);

  t.Smoothing = 9;  // ignored
  t.TransitionNumber = 22;
  EXPECT_EQ(dynamic_cast<TMaskedTransition*>(CreateEffect(t).get())->SmoothingLevel(), 0);
}

TEST(MaskedCatalogue, RunTransitionEndsOnTheIncomingSlide) {
  for (int n : {1, 2, 7, 16, 21, 22, 30, 43, 50, 71, 110, 140, 152, 163, 165}) {
    TTransition t;
    t.TransitionNumber = static_cast<uint8_t>(n);
    t.Milliseconds = 0;
    t.BlockWidth = t.BlockHeight = 8;
    // The two remainders mix the settings over the list: 1 runs smooth in one pass, 2 hard in one,
    // 21 smooth in two and 30 hard in two.
    t.Smoothing = n % 2 ? 3 : 0;
    t.PassSetting = n % 3 ? TTEPassSettingType::teOnePass : TTEPassSettingType::teTwoPasses;
    BitmapControl image(48, 32);
    platform::Bitmap incoming(48, 32);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 48; ++x) {
        image.Picture().row32(y)[x] = 0x112233;
        // The factor stops at 63, which gives 0x3F7EBD at most. No channel carries into the next
        // and the top byte stays zero, so the final comparison needs to mask only the image side.
        incoming.row32(y)[x] = static_cast<uint32_t>(0x010203 * ((x + y) % 64));
      }
    int frames = 0;
    image.on_frame = [&](const TTERenderWindow&) { ++frames; };
    RunTransition({.Transition = t}, incoming, image);
    // Zero milliseconds must still play the frames, not jump straight to the incoming slide.
    EXPECT_GT(frames, 2) << n;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 48; ++x) ASSERT_EQ(image.Picture().row32(y)[x] & 0xFFFFFF, incoming.row32(y)[x]) << n;
  }
}

}  // namespace
}  // namespace diascope
