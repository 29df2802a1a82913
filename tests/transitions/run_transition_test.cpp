#include "transitions/run_transition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "common/random.h"
#include "transitions/settings/transition_catalogue.h"

namespace diascope {
namespace {

using platform::Bitmap;
using T = TTransitionType;

struct ScaleCase {
  int32_t image_w, image_h, design_w, design_h;
  uint16_t block_w, block_h;
  int32_t band;
  uint16_t want_block_w, want_block_h;
  int32_t want_band;
};

TEST(RunTransition, ScalesSizesRoundingHalvesToEvenWithAMinimumOf8) {
  const ScaleCase cases[] = {
      // 800 x 600 design on a 1024 x 768 image.
      {1024, 768, 800, 600, 100, 100, 50, 128, 128, 64},
      // No design size: as stored, but never below 8.
      {1024, 768, 0, 0, 5, 100, 0, 8, 100, 8},
      // Factor 0.5: 25 gives 12.5, halves to even 12; 15 gives 7.5, which
      // rounds to 8; 21 gives 10.5, which rounds to 10.
      {400, 300, 800, 600, 25, 15, 21, 12, 8, 10},
      // 13 x 0.5 = 6.5 rounds to 6, raised to 8.
      {400, 300, 800, 600, 13, 27, 13, 8, 14, 8},
      // The band width follows the vertical factor in every direction.
      {1600, 600, 800, 600, 50, 50, 50, 100, 50, 50},
      // One zero design dimension: that axis is left unscaled.
      {1024, 768, 0, 600, 100, 100, 50, 100, 128, 64},
      // The block sizes keep the low 16 bits: 60000 x 2 = 120000 -> 54464.
      {1600, 1200, 800, 600, 60000, 100, 50, 54464, 200, 100},
      // A negative band width ends at the minimum.
      {800, 600, 800, 600, 100, 100, -20, 100, 100, 8},
      // A band width from a damaged show is held to 16 bits, so the band's
      // pattern and frame count stay bounded.
      {800, 600, 800, 600, 100, 100, 2000000000, 100, 100, 65535},
      {1024, 768, 1, 1, 100, 100, 50, 36864, 11264, 38400},
  };
  for (const ScaleCase& c : cases) {
    TTransition t;
    t.BlockWidth = c.block_w;
    t.BlockHeight = c.block_h;
    t.BandWidth = c.band;
    ScaleTransitionSizes(t, {c.image_w, c.image_h}, {c.design_w, c.design_h});
    EXPECT_EQ(t.BlockWidth, c.want_block_w) << c.block_w << " on " << c.image_w << "/" << c.design_w;
    EXPECT_EQ(t.BlockHeight, c.want_block_h) << c.block_h << " on " << c.image_h << "/" << c.design_h;
    EXPECT_EQ(t.BandWidth, c.want_band) << c.band << " on " << c.image_h << "/" << c.design_h;
  }
}

TEST(RunTransition, RandomEntriesComeFromTheListAboutEquallyOften) {
  set_rand_seed(20261218);
  TTransition t;
  t.TransitionNumber = kRandomTransitionNumber;
  const std::vector<uint8_t> list = {3, 150};
  int threes = 0;
  constexpr int kRuns = 2000;
  for (int i = 0; i < kRuns; ++i) {
    uint8_t entry = 0;
    auto effect = MakeTransitionEffect({.Transition = t, .RandomList = list, .DesignSize = {800, 600}, .Entry = &entry},
                                       {800, 600});
    ASSERT_TRUE(entry == 3 || entry == 150) << int(entry);
    if (entry == 3) ++threes;
  }
  EXPECT_GT(threes, kRuns * 45 / 100);
  EXPECT_LT(threes, kRuns * 55 / 100);
  EXPECT_EQ(t.TransitionNumber, kRandomTransitionNumber);  // the stored settings never change
}

TEST(RunTransition, NumbersWithoutACatalogueEntryRunAsTheCut) {
  TTransition t;
  for (int n : {166, 200, 254}) {
    t.TransitionNumber = static_cast<uint8_t>(n);
    uint8_t entry = 0;
    auto effect = MakeTransitionEffect({.Transition = t, .Entry = &entry}, {800, 600});
    EXPECT_EQ(entry, n);
    EXPECT_NE(dynamic_cast<TFlickerFreeTransition*>(effect.get()), nullptr) << n;
  }
  // The random number with an empty list, and a list holding numbers past
  // the catalogue.
  t.TransitionNumber = kRandomTransitionNumber;
  const uint32_t seed = rand_seed();
  auto empty = MakeTransitionEffect({.Transition = t}, {800, 600});
  EXPECT_NE(dynamic_cast<TFlickerFreeTransition*>(empty.get()), nullptr);
  EXPECT_EQ(rand_seed(), seed);  // nothing drawn from an empty list
  const std::vector<uint8_t> beyond = {170, 255};
  auto past = MakeTransitionEffect({.Transition = t, .RandomList = beyond}, {800, 600});
  EXPECT_NE(dynamic_cast<TFlickerFreeTransition*>(past.get()), nullptr);
}

// Every type of the catalogue has its own effect: only the flicker-free
// entry runs as the cut.
TEST(RunTransition, EveryCatalogueTypeBuildsItsOwnEffect) {
  for (int n = 0; n < kTransitionCount; ++n) {
    const T type = TransitionCatalogue()[n].Type;
    TTransition t;
    t.TransitionNumber = static_cast<uint8_t>(n);
    const bool cut = CreateEffect(t)->Description() == "Flicker free cut";
    EXPECT_EQ(cut, type == T::ttFlickerFree) << n;
  }
}

TEST(RunTransition, CopiesTimingAndSecondPassOptionsOnlyForTwoPasses) {
  TTransition t;
  t.Milliseconds = 1234;
  t.Pass2DistributedTime = true;
  t.Pass2Reversed = true;
  t.Pass2SolidColor = 0x123456;
  t.Pass2UseSolidColor = false;
  auto one = CreateEffect(t);
  EXPECT_EQ(one->Milliseconds(), 1234);
  EXPECT_EQ(one->PassSetting(), TTEPassSettingType::teOnePass);
  EXPECT_FALSE(one->Pass2Options().DistributedTime);
  EXPECT_EQ(one->Pass2Options().SolidColor, clNone);

  t.PassSetting = TTEPassSettingType::teTwoPasses;
  auto two = CreateEffect(t);
  EXPECT_EQ(two->PassSetting(), TTEPassSettingType::teTwoPasses);
  EXPECT_TRUE(two->Pass2Options().DistributedTime);
  EXPECT_TRUE(two->Pass2Options().Reversed);
  EXPECT_EQ(two->Pass2Options().SolidColor, 0x123456u);
  EXPECT_FALSE(two->Pass2Options().UseSolidColor);

  // The cut always runs one pass.
  auto made = MakeTransitionEffect({.Transition = t}, {800, 600});
  EXPECT_EQ(made->PassSetting(), TTEPassSettingType::teOnePass);
}

TEST(RunTransition, EndsWithTheIncomingPictureOnTheImage) {
  BitmapControl image(32, 24);
  Bitmap incoming(32, 24);
  for (int y = 0; y < 24; ++y) std::fill(incoming.row32(y), incoming.row32(y) + 32, 0x00445566u);
  TTransition t;
  t.Milliseconds = 0;
  const TTransition stored = t;
  RunTransition({.Transition = t, .DesignSize = {800, 600}}, incoming, image);
  EXPECT_EQ(image.Picture(), incoming);
  EXPECT_EQ(image.surface(), nullptr);
  EXPECT_FALSE(TTransitionEffect::AnyPrepared());
  EXPECT_EQ(t, stored);
  ASSERT_FALSE(image.events.empty());
  EXPECT_EQ(image.events.back().kind, SurfaceEvent::Kind::remove);
}

TEST(RunTransition, WithoutPreparationTheSlideStillChanges) {
  Bitmap incoming(8, 8);
  for (int y = 0; y < 8; ++y) std::fill(incoming.row32(y), incoming.row32(y) + 8, 0x00ABCDEFu);
  TTransition t;
  {
    // The image is not on screen.
    BitmapControl image(8, 8);
    image.SetVisible(false);
    RunTransition({.Transition = t}, incoming, image);
    EXPECT_EQ(image.Picture(), incoming);
    EXPECT_TRUE(image.events.empty());
  }
  {
    // Another effect is prepared.
    BitmapControl other(4, 4), image(8, 8);
    TFlickerFreeTransition busy;
    ASSERT_TRUE(busy.Prepare(other, other.ClientRect()));
    RunTransition({.Transition = t}, incoming, image);
    EXPECT_EQ(image.Picture(), incoming);
    EXPECT_TRUE(image.events.empty());
    EXPECT_TRUE(busy.Prepared());
  }
}

}  // namespace
}  // namespace diascope
