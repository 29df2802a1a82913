// The catalogue entries of the moving, blend and fuse effects build their
// effects with the working copy's settings.
#include <gtest/gtest.h>

#include "coded_pictures.h"
#include "transitions/blend_transition.h"
#include "transitions/drip_transition.h"
#include "transitions/fuse_transition.h"
#include "transitions/push_transition.h"
#include "transitions/roll_transition.h"
#include "transitions/run_transition.h"
#include "transitions/slide_transition.h"
#include "transitions/wipe_transition.h"

namespace diascope {
namespace {

using namespace testing;
using platform::Bitmap;
using D = TTEEffectDirection;

// The fuse effects take fourteen entries in a row, 56 to 69 for styles 0 to 13, just before the
// push at 70.
constexpr uint8_t kBlendEntry = 0, kDripEntry = 54, kFirstFuseEntry = 56, kPushEntry = 70, kSlideEntry = 150,
                  kWipeEntry = 151, kRollEntry = 164;

template <class E>
E* As(const std::unique_ptr<TTransitionEffect>& e) {
  // Null when the effect is of another class. The pointer is borrowed, so the unique_ptr must
  // outlive it.
  return dynamic_cast<E*>(e.get());
}

TEST(CreateMovingEffects, EachEntryBuildsItsEffect) {
  TTransition t;
  t.TransitionNumber = kBlendEntry;
  EXPECT_NE(As<TBlendTransition>(CreateEffect(t)), nullptr);
  for (int style = 0; style <= 13; ++style) {
    t.TransitionNumber = static_cast<uint8_t>(kFirstFuseEntry + style);
    t.Reversed = style % 2 == 1;
    auto e = CreateEffect(t);
    ASSERT_NE(As<TFuseTransition>(e), nullptr) << style;
    EXPECT_EQ(As<TFuseTransition>(e)->Style(), style);
    EXPECT_EQ(e->Reversed(), t.Reversed);
  }
}

TEST(CreateMovingEffects, DirectionsGoThroughTheSetters) {
  // One TTransition is reused throughout, so fields set for one effect still hold for the next.
  TTransition t;
  t.Reversed = true;
  t.TransitionNumber = kPushEntry;
  t.Direction = D::tedNone;
  auto push = CreateEffect(t);
  ASSERT_NE(As<TPushTransition>(push), nullptr);
  EXPECT_EQ(push->Direction(), D::tedDown);  // tedNone leaves the default
  EXPECT_TRUE(push->Reversed());
  t.Direction = D::tedIn;
  // Push does not take tedIn, so its default direction stays, just as with tedNone.
  EXPECT_EQ(CreateEffect(t)->Direction(), D::tedDown);
  t.Direction = D::tedUp;
  EXPECT_EQ(CreateEffect(t)->Direction(), D::tedUp);

  t.TransitionNumber = kDripEntry;
  t.Direction = D::tedDownLeft;
  auto drip = CreateEffect(t);
  ASSERT_NE(As<TDripTransition>(drip), nullptr);
  // Drip turns this diagonal into a sideways direction: tedDownLeft is taken as tedLeft.
  EXPECT_EQ(drip->Direction(), D::tedLeft);

  t.TransitionNumber = kSlideEntry;
  t.ElasticSrc = true;
  t.SlideOut = true;
  auto slide = CreateEffect(t);
  ASSERT_NE(As<TSlideTransition>(slide), nullptr);
  // Still the direction set for the drip, which the slide takes unchanged.
  EXPECT_EQ(slide->Direction(), D::tedDownLeft);
  EXPECT_TRUE(As<TSlideTransition>(slide)->ElasticSrc);
  EXPECT_FALSE(As<TSlideTransition>(slide)->ElasticDst);
  EXPECT_TRUE(As<TSlideTransition>(slide)->SlideOut);
}

TEST(CreateMovingEffects, WipeAndRollTakeTheBandWidth) {
  TTransition t;
  t.TransitionNumber = kWipeEntry;
  t.Direction = D::tedUp;
  t.BandWidth = 64;
  auto wipe = CreateEffect(t);
  ASSERT_NE(As<TWipeTransition>(wipe), nullptr);
  EXPECT_EQ(As<TWipeTransition>(wipe)->BandWidth(), 64);

  // Band width and direction carry over from the wipe above, which is why 64 and tedUp are
  // expected again below.
  t.TransitionNumber = kRollEntry;
  t.Reversed = true;
  t.ThreeD = false;
  t.Unroll = false;
  auto roll = CreateEffect(t);
  ASSERT_NE(As<TRollTransition>(roll), nullptr);
  EXPECT_EQ(As<TRollTransition>(roll)->Size, 64);
  EXPECT_FALSE(As<TRollTransition>(roll)->Use3D);
  EXPECT_FALSE(As<TRollTransition>(roll)->Unroll);
  EXPECT_FALSE(roll->Reversed());  // the roll takes no Reversed
  EXPECT_EQ(roll->Direction(), D::tedUp);
}

TEST(CreateMovingEffects, DripRunsAsOnePass) {
  TTransition t;
  t.TransitionNumber = kDripEntry;
  t.PassSetting = TTEPassSettingType::teTwoPasses;
  auto e = MakeTransitionEffect({.Transition = t, .DesignSize = {800, 600}}, {800, 600});
  // Two passes were asked for, so one pass here shows the setting being overruled.
  EXPECT_EQ(e->PassSetting(), TTEPassSettingType::teOnePass);
}

TEST(CreateMovingEffects, RunTransitionEndsOnTheIncomingPicture) {
  const Bitmap from = Coded(64, 48, kOld), to = Coded(64, 48, kNew);
  // 57 and 69 stand for fuse styles 1 and 13, counted from entry 56.
  for (uint8_t entry :
       {kBlendEntry, kDripEntry, uint8_t{57}, uint8_t{69}, kPushEntry, kSlideEntry, kWipeEntry, kRollEntry}) {
    TTransition t;
    t.TransitionNumber = entry;
    // Even with no time to fill, more than two frames have to be shown, as checked at the end of
    // the loop.
    t.Milliseconds = 0;
    t.PassSetting = TTEPassSettingType::teTwoPasses;
    BitmapControl image(64, 48);
    image.Picture() = from;
    int frames = 0;
    Bitmap last;
    image.on_frame = [&](const TTERenderWindow& s) {
      ++frames;
      // Keeps the last frame shown apart from the control's own picture, so that both can be
      // compared with the incoming one.
      last = s.Pixels();
    };
    RunTransition({.Transition = t, .DesignSize = {800, 600}}, to, image);
    EXPECT_EQ(image.Picture(), to) << int{entry};
    EXPECT_EQ(last, to) << int{entry};
    EXPECT_GT(frames, 2) << int{entry};
  }
}

}  // namespace
}  // namespace diascope
