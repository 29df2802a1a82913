// The moving, blend and fuse effects run through the engine on a
// bitmap-backed control.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "coded_pictures.h"
#include "common/random.h"
#include "moving_effect_runner.h"
#include "platform/graphics/display_settings.h"
#include "transitions/blend_transition.h"
#include "transitions/drip_transition.h"
#include "transitions/fuse_transition.h"
#include "transitions/push_transition.h"
#include "transitions/roll_transition.h"
#include "transitions/slide_transition.h"
#include "transitions/te_chrono.h"
#include "transitions/wipe_transition.h"

namespace diascope {
namespace {

using namespace testing;
using platform::Bitmap;
using D = TTEEffectDirection;

// Gives each effect a direction it refuses and expects the default to survive. SetDirection
// reports nothing to the caller, so the unchanged value is the sign of refusal that is checked
// here.
TEST(MovingEffects, NamesDirectionsAndDefaults) {
  struct Case {
    std::unique_ptr<TTransitionEffect> effect;
    const char* name;
    D default_direction;
    D refused;
    bool two_passes;
  };
  Case cases[] = {
      {std::make_unique<TPushTransition>(), "Push", D::tedDown, D::tedIn, true},
      {std::make_unique<TSlideTransition>(), "Slide", D::tedDown, D::tedNone, true},
      {std::make_unique<TWipeTransition>(), "Wipe", D::tedRight, D::tedNone, true},
      {std::make_unique<TDripTransition>(), "Drip", D::tedLeft, D::tedUpLeft, false},
      {std::make_unique<TRollTransition>(), "Roll", D::tedDown, D::tedOut, true},
      {std::make_unique<TBlendTransition>(), "Alpha blend", D::tedNone, D::tedDown, true},
      {std::make_unique<TFuseTransition>(), "Fuse", D::tedNone, D::tedDown, true},
  };
  for (auto& c : cases) {
    EXPECT_EQ(c.effect->Description(), c.name);
    EXPECT_EQ(c.effect->Direction(), c.default_direction) << c.name;
    c.effect->SetDirection(c.refused);
    EXPECT_EQ(c.effect->Direction(), c.default_direction) << c.name;
    EXPECT_EQ(c.effect->AllowsTwoPasses(), c.two_passes) << c.name;
  }
  // A supported direction must be taken, otherwise the loop above would also pass with a
  // SetDirection that does nothing.
  TPushTransition push;
  push.SetDirection(D::tedLeft);
  EXPECT_EQ(push.Direction(), D::tedLeft);
}

TEST(MovingEffects, PushOn800x600) {
  const auto from = Coded(800, 600, kOld), to = Coded(800, 600, kNew);
  TPushTransition push;
  push.SetDirection(D::tedIn);  // ignored: stays tedDown
  Bitmap at150;
  // The count and the picture come from one run, so the totals checked below belong to the same
  // frames as the surface kept at frame 150.
  const int frames = RunEffect(push, from, to, [&](int k, const Bitmap& s) {
    if (k == 150) at150 = s;
  });
  EXPECT_EQ(push.TotalFrames(), 600);
  EXPECT_EQ(frames, 600);  // 599 drawn, then the destination
  // At frame 150 the bottom 150 rows of the new picture fill the top, so surface row 0 shows new
  // row 600 - 150 = 450 and row 149 shows new row 599. The old picture starts at row 150 and has
  // lost its last 150 rows.
  for (int x : {0, 512, 799}) {
    EXPECT_EQ(At(at150, x, 0), Code(kNew, x, 450));
    EXPECT_EQ(At(at150, x, 149), Code(kNew, x, 599));
    EXPECT_EQ(At(at150, x, 150), Code(kOld, x, 0));
    EXPECT_EQ(At(at150, x, 599), Code(kOld, x, 449));
  }
  push.SetReversed(true);
  // Runs the same object a second time, so a finished effect has to accept another Prepare. Pushed
  // upwards, the new picture enters at row 600 - 150 = 450 and row 0 shows old row 150.
  const Bitmap rev = SurfaceAtFrame(push, from, to, 150);
  EXPECT_EQ(At(rev, 3, 450), Code(kNew, 3, 0));  // reversed: pushed upwards
  EXPECT_EQ(At(rev, 3, 0), Code(kOld, 3, 150));
}

TEST(MovingEffects, SlideLeftReversedLeavesToTheRight) {
  const auto from = Coded(80, 60, kOld), to = Coded(80, 60, kNew);
  TSlideTransition slide;
  slide.SetDirection(D::tedLeft);
  slide.SetReversed(true);
  slide.ElasticSrc = true;  // stretches the incoming picture while reversed
  // Frame 20 of 80 leaves the incoming picture 20 columns, each standing for 80 / 20 = 4 source
  // columns. The expected values sample at x * 4 + 2, which turns column 0 into 2 and column 19
  // into 78.
  const Bitmap f = SurfaceAtFrame(slide, from, to, 20);
  EXPECT_EQ(slide.TotalFrames(), 80);
  for (int y = 0; y < 60; y += 11) {
    for (int x = 20; x < 80; ++x) ASSERT_EQ(At(f, x, y), Code(kOld, x - 20, y));  // moved right, rigid
    EXPECT_EQ(At(f, 0, y), Code(kNew, 2, y));  // the whole new picture squeezed into 20 columns
    EXPECT_EQ(At(f, 19, y), Code(kNew, 78, y));
  }
}

// Pins how the band enters the frame count. Wiping right adds it to the width, 800 + 64 = 864,
// while the two diagonals take no band: down-right needs 800 + 600 = 1400 frames and down-left
// 800.
TEST(MovingEffects, WipeFrameCountsAndBand) {
  const auto from = Coded(800, 600, kOld), to = Coded(800, 600, kNew);
  struct Case {
    D dir;
    int band, frames;
  } cases[] = {{D::tedRight, 64, 864}, {D::tedDownRight, 64, 1400}, {D::tedDownLeft, 64, 800}, {D::tedUp, 0, 600}};
  for (const auto& c : cases) {
    TWipeTransition wipe;
    wipe.SetDirection(c.dir);
    wipe.SetBandWidth(c.band);
    // Asked before the run, so the answer must follow from the direction and band settings alone.
    // Of these cases just the straight wipe with a band needs the work picture.
    EXPECT_EQ(wipe.NeedsWorkPicture(), c.band > 0 && c.dir == D::tedRight);
    RunEffect(wipe, from, to);
    EXPECT_EQ(wipe.TotalFrames(), c.frames) << static_cast<int>(c.dir);
  }
  // The getter reports the band in effect rather than the number passed in, so a diagonal wipe
  // reads 0 after 64 was set.
  TWipeTransition diagonal;
  diagonal.SetDirection(D::tedDownRight);
  diagonal.SetBandWidth(64);
  EXPECT_EQ(diagonal.BandWidth(), 0);
}

// The band is limited to the range from 0 to the picture's size along the wipe. A band of 81 on 80
// columns counts as 80 and gives 160 frames, and -5 counts as 0 and gives 60. INT32_MAX on 60 rows
// must become 60 before it is added, since the plain sum would overflow an int.
TEST(MovingEffects, WipeBandIsKeptToThePicture) {
  const auto from = Coded(80, 60, kOld), to = Coded(80, 60, kNew);
  struct Case {
    D dir;
    int32_t band;
    int frames;
  } cases[] = {{D::tedRight, 80, 160}, {D::tedRight, 81, 160}, {D::tedUp, INT32_MAX, 120}, {D::tedDown, -5, 60}};
  for (const auto& c : cases) {
    TWipeTransition wipe;
    wipe.SetDirection(c.dir);
    wipe.SetBandWidth(c.band);
    Bitmap last;
    RunEffect(wipe, from, to, [&](int, const Bitmap& s) { last = s; });
    EXPECT_EQ(wipe.TotalFrames(), c.frames) << c.band;
    // An extreme band may change the number of frames but must leave nothing of itself on the
    // closing picture.
    EXPECT_EQ(last, to);
  }
}

TEST(MovingEffects, WipeBandNoiseIsTheSameInEveryRun) {
  const auto from = Coded(200, 100, kOld), to = Coded(200, 100, kNew);
  auto frames_of_run = [&](uint32_t seed_before) {
    // Puts the shared generator in a different state before each run. Equal frames then show that
    // the band's noise doesn't depend on random numbers drawn earlier in the program.
    set_rand_seed(seed_before);
    TWipeTransition wipe;
    wipe.SetBandWidth(32);
    std::vector<Bitmap> frames;
    RunEffect(wipe, from, to, [&](int k, const Bitmap& s) {
      // Keeps frames 10, 20, 30 and so on, so index i holds frame 10 * (i + 1).
      if (k % 10 == 0) frames.push_back(s);
    });
    return frames;
  };
  const auto a = frames_of_run(1), b = frames_of_run(77777);
  // Has to stop the test on a mismatch, because the loop below indexes b with the size of a.
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i], b[i]) << i;
  // And the noise does move from frame to frame: two frames' bands differ
  // in more than their position.
  EXPECT_NE(a[1], a[2]);
}

// The drip starts by smearing the leading column over the whole surface: with the default left
// direction, each pixel of row y in frame 1 equals new pixel (0, y). Nothing of the old picture
// remains, which is why the effect doesn't ask for it.
TEST(MovingEffects, DripFrame1) {
  const auto from = Coded(800, 600, kOld), to = Coded(800, 600, kNew);
  TDripTransition drip;
  EXPECT_FALSE(drip.NeedsSourcePicture());
  const Bitmap f1 = SurfaceAtFrame(drip, from, to, 1);
  for (int y = 0; y < 600; y += 41)
    for (int x = 0; x < 800; x += 3) ASSERT_EQ(At(f1, x, y), Code(kNew, 0, y)) << x << "," << y;
  // Two passes are never run.
  TDripTransition twice;
  // The setting is accepted but has no effect on the run: TwoPasses stays false and the total is
  // still one frame for each of the 800 columns.
  twice.SetPassSetting(TTEPassSettingType::teTwoPasses);
  RunEffect(twice, from, to);
  EXPECT_EQ(twice.TotalFrames(), 800);
  EXPECT_FALSE(twice.TwoPasses());
}

// Rolls up downwards over a uniform grey, so mirroring the old picture can't change a pixel and
// the band shows the shading alone.
TEST(MovingEffects, RollBandAtFrame10) {
  const auto from = Filled(120, 200, 0x00808080), to = Coded(120, 200, kNew);
  TRollTransition roll;
  roll.Unroll = false;
  EXPECT_EQ(roll.Size, 60);
  const Bitmap f10 = SurfaceAtFrame(roll, from, to, 10);
  EXPECT_EQ(roll.TotalFrames(), 201);
  EXPECT_TRUE(roll.RunShades());
  // The band grows by one row a frame until it reaches Size, so at frame 10 it is 10 rows wide and
  // the table must be built for 10, not for 60.
  const auto shades = RollShadeTable(10);
  for (int x : {0, 64, 119}) {
    for (int y = 0; y < 10; ++y) EXPECT_EQ(At(f10, x, y), Code(kNew, x, y));
    for (int i = 0; i < 10; ++i) {
      // The shades run from -110 to 110, so 0x80 plus a shade stays between 18 and 238. No channel
      // clips and the plain sum is the expected value.
      const uint32_t v = static_cast<uint32_t>(0x80 + shades[static_cast<size_t>(i)]);
      EXPECT_EQ(At(f10, x, 10 + i), v | (v << 8) | (v << 16)) << i;
    }
    EXPECT_EQ(At(f10, x, 20), 0x00808080u);
  }
  // Without packed integers (or with Use3D off) the roll is not shaded.
  platform::ScopedDisplaySettings plain(32, false);
  // Runs under the display settings declared just above, which last to the end of the test.
  TRollTransition flat;
  flat.Unroll = false;
  const Bitmap g10 = SurfaceAtFrame(flat, from, to, 10);
  EXPECT_FALSE(flat.RunShades());
  // Row 15 lies inside the band of rows 10 to 19. With shading it would be 128 + 110 = 238, so
  // plain grey shows that none was applied.
  EXPECT_EQ(At(g10, 5, 15), 0x00808080u);
}

// Reversing swaps both the mode and the side: an unroll to the right runs as a roll-up that starts
// at the right edge. The Unroll field keeps its value, and RunUnrolls tells what the run really
// did.
TEST(MovingEffects, RollReversedUnrollsTheOtherWay) {
  const auto from = Coded(60, 40, kOld), to = Coded(60, 40, kNew);
  TRollTransition roll;  // unrolls by default
  // Without shading, the pixels of the roll can be compared exactly with the old picture.
  roll.Use3D = false;
  roll.SetReversed(true);
  roll.SetDirection(D::tedRight);
  const Bitmap f = SurfaceAtFrame(roll, from, to, 5);
  EXPECT_FALSE(roll.RunUnrolls());
  // Rolling up from the right edge: the last five columns are new.
  EXPECT_EQ(At(f, 55, 7), Code(kNew, 55, 7));
  EXPECT_EQ(At(f, 54, 7), Code(kOld, 55, 7));  // the roll, mirrored about the edge
  // At frame 5 the band is five columns wide, 50 to 54, so column 10 hasn't been reached yet.
  EXPECT_EQ(At(f, 10, 7), Code(kOld, 10, 7));
}

// The display's colour depth decides how many blend steps there are: 255 at 24 and 32 bits, 64 at
// 8 bits and 32 at 15 and 16 bits. Lack of packed integers changes the work format and the equal
// percentage but not the count.
TEST(MovingEffects, BlendFramesByDisplay) {
  const auto from = Filled(64, 8, 0x00000000), to = Filled(64, 8, 0x00FFFFFF);
  struct Case {
    int bits;
    int frames;
    bool packed = true;
  } cases[] = {{32, 255}, {32, 255, false}, {24, 255}, {16, 32}, {15, 32}, {8, 64}};
  for (const auto& c : cases) {
    // Must be in force before the blend is built and run, and ends with each pass of the loop so
    // that one case can't leak into the next.
    platform::ScopedDisplaySettings display(c.bits, c.packed);
    TBlendTransition blend;
    const int painted = RunEffect(blend, from, to);
    EXPECT_EQ(blend.TotalFrames(), c.frames) << c.bits;
    EXPECT_EQ(painted, c.frames) << c.bits;
    EXPECT_EQ(blend.EqualPercentage() >= 0, c.bits == 16 || c.bits == 15 || !c.packed) << c.bits;
    EXPECT_EQ(blend.WorkPixelFormat(),
              c.bits == 24 || !c.packed ? platform::PixelFormat::pf24bit : platform::PixelFormat::pf32bit);
  }
  TBlendTransition blend;
  // Uses the settings that hold outside the loop. The expected grey is 0x7F = 127, one below the
  // frame number, so the check fixes the rounding as well as the progress.
  const Bitmap f128 = SurfaceAtFrame(blend, from, to, 128);
  EXPECT_EQ(At(f128, 10, 3), 0x007F7F7Fu);
}

TEST(MovingEffects, FuseStyles) {
  const auto from = Coded(32, 24, kOld), to = Coded(32, 24, kNew);
  TFuseTransition fuse;
  fuse.SetStyle(2);
  fuse.SetReversed(true);
  const Bitmap f1 = SurfaceAtFrame(fuse, from, to, 1);
  // Reversing maps style 2 to its counterpart 3 for the run, while the setting itself stays 2.
  // Both are listed, so RunStyle is read after the run has chosen it.
  EXPECT_EQ(fuse.RunStyle(), 3);
  EffectSettings listed;
  fuse.ListSettings(listed);
  // Guards the size() - 2 index below, which would wrap around on a shorter list.
  ASSERT_GE(listed.size(), 2u);
  EXPECT_EQ(listed[listed.size() - 2].Name, "Style");
  EXPECT_EQ(listed[listed.size() - 2].Value, SettingValue{int64_t{2}});
  EXPECT_EQ(listed.back().Name, "RunStyle");
  EXPECT_EQ(listed.back().Value, SettingValue{int64_t{3}});
  // This style reveals one row in eight with each frame and begins with the last row of each
  // group: 7, 15 and 23 in frame 1.
  EXPECT_EQ(fuse.TotalFrames(), 8);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 32; ++x) ASSERT_EQ(At(f1, x, y), Code(y % 8 == 7 ? kNew : kOld, x, y)) << x << "," << y;

  TFuseTransition spiral;
  spiral.SetStyle(8);
  const Bitmap s1 = SurfaceAtFrame(spiral, from, to, 1);
  // This style reveals one pixel of each 8 by 8 block per frame, hence 64 frames. It begins near
  // the block's centre, at column 4 and row 3.
  EXPECT_EQ(spiral.TotalFrames(), 64);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 32; ++x)
      ASSERT_EQ(At(s1, x, y), Code(x % 8 == 4 && y % 8 == 3 ? kNew : kOld, x, y)) << x << "," << y;

  fuse.SetStyle(14);  // out of range: ignored
  EXPECT_EQ(fuse.Style(), 2);
}

TEST(MovingEffects, FuseRandomStyleHoldsForBothPasses) {
  const auto from = Coded(16, 16, kOld), to = Coded(16, 16, kNew);
  for (int run = 0; run < 5; ++run) {
    TFuseTransition fuse;
    // Style 0 stands for a random choice from 1 to 13, made for the run and repeated here a few
    // times to see different picks.
    fuse.SetStyle(0);
    fuse.SetPassSetting(TTEPassSettingType::teTwoPasses);
    std::vector<int> styles;
    int last_total = -1;
    RunEffect(fuse, from, to, [&](int, const Bitmap&) {
      // Notes the style on the first painted frame and again when the frame total changes.
      if (fuse.TotalFrames() != last_total || styles.empty()) styles.push_back(fuse.RunStyle());
      last_total = fuse.TotalFrames();
    });
    ASSERT_FALSE(styles.empty());
    for (int s : styles) EXPECT_EQ(s, styles.front());
    EXPECT_GE(styles.front(), 1);
    EXPECT_LE(styles.front(), 13);
  }
}

// Whatever the effect and direction, the surface ends on the destination,
// after two passes too.
TEST(MovingEffects, EveryRunEndsOnTheDestination) {
  const auto from = Coded(48, 36, kOld), to = Coded(48, 36, kNew);
  // Overwrites the copy on each frame, so what remains is the surface after the last painted one.
  auto check = [&](TTransitionEffect& e, const char* what) {
    Bitmap last;
    RunEffect(e, from, to, [&](int, const Bitmap& s) { last = s; });
    EXPECT_EQ(last, to) << what << " direction " << static_cast<int>(e.Direction()) << " reversed " << e.Reversed();
  };
  // Not each effect supports all ten. A refused direction leaves the default in place, so those
  // rounds simply run the default again.
  const D all[] = {D::tedRight,    D::tedLeft,    D::tedDown,   D::tedUp, D::tedDownRight,
                   D::tedDownLeft, D::tedUpRight, D::tedUpLeft, D::tedIn, D::tedOut};
  for (bool reversed : {false, true}) {
    for (D d : all) {
      TSlideTransition slide;
      slide.SetDirection(d);
      slide.SetReversed(reversed);
      slide.ElasticDst = true;
      check(slide, "Slide");
      TWipeTransition wipe;
      wipe.SetDirection(d);
      wipe.SetReversed(reversed);
      wipe.SetBandWidth(9);
      wipe.SetPassSetting(TTEPassSettingType::teTwoPasses);
      check(wipe, "Wipe");
      TPushTransition push;
      push.SetDirection(d);
      push.SetReversed(reversed);
      check(push, "Push");
      TDripTransition drip;
      drip.SetDirection(d);
      check(drip, "Drip");
      TRollTransition roll;
      roll.SetDirection(d);
      roll.SetReversed(reversed);
      check(roll, "Roll");
    }
    // Blend and fuse have no direction to vary, so they stay outside the inner loop.
    TBlendTransition blend;
    blend.SetPassSetting(TTEPassSettingType::teTwoPasses);
    check(blend, "Blend");
    for (int style = 0; style <= 13; ++style) {
      TFuseTransition fuse;
      fuse.SetStyle(static_cast<uint16_t>(style));
      fuse.SetReversed(reversed);
      check(fuse, "Fuse");
    }
  }
}

// Records which frames the loop asked for.
template <class E>
class FrameLog : public E {
 public:
  void ExecuteFrame(TTETransitionData& Data, int CurrentFrame, int Step, int TotalFrames,
                    int LastExecutedFrame) override {
    // Logs the number and then lets the real effect draw, so the logged run paints the same
    // pictures as an unlogged one.
    frames.push_back(CurrentFrame);
    E::ExecuteFrame(Data, CurrentFrame, Step, TotalFrames, LastExecutedFrame);
  }
  std::vector<int> frames;
};

// On a slow machine the timed loop skips frames; every frame it does draw
// is the same picture the untimed run shows at that frame number.
template <class E>
void CheckSkippedFrames(const std::function<void(E&)>& setup, const char* what) {
  const auto from = Coded(90, 60, kOld), to = Coded(90, 60, kNew);
  FrameLog<E> reference;
  // The same setup goes to both objects, so the timing is the one thing that differs between the
  // runs.
  setup(reference);
  std::vector<Bitmap> untimed;
  RunEffect(reference, from, to, [&](int, const Bitmap& s) { untimed.push_back(s); });

  FrameLog<E> timed;
  setup(timed);
  ManualClock clock(0.01);
  timed.SetClock(&clock);
  timed.SetMilliseconds(3000);
  // RunEffect would set the duration to 0, so its steps are repeated here by hand: Prepare while
  // the control shows the old picture, switch to the new one, then Execute.
  BitmapControl control(90, 60);
  control.Picture() = from;
  std::vector<Bitmap> shots;
  control.on_frame = [&](const TTERenderWindow& s) {
    shots.push_back(s.Pixels());
    clock.Advance(100);  // each frame costs 100 ms
  };
  ASSERT_TRUE(timed.Prepare(control, control.ClientRect()));
  control.Picture() = to;
  timed.Execute();
  ASSERT_GE(timed.frames.size(), 2u) << what;
  // At 100 ms a frame, 3000 ms leave room for about 30 frames. The limit of 40 allows some slack
  // but fails a loop that draws all 90 frames of a push.
  EXPECT_LT(timed.frames.size(), 40u) << what;
  for (size_t i = 0; i < timed.frames.size(); ++i) {
    if (i > 0) {
      EXPECT_GT(timed.frames[i], timed.frames[i - 1]) << what;
    }
    const int k = timed.frames[i];
    // Frame numbers start at 1 and the untimed pictures at index 0, so k may equal the size but
    // not exceed it.
    ASSERT_LT(static_cast<size_t>(k), untimed.size() + 1);
    // Pairing by index relies on each drawn frame being shown once. The closing destination comes
    // after them and is checked separately.
    EXPECT_EQ(shots[i], untimed[static_cast<size_t>(k - 1)]) << what << " frame " << k;
  }
  EXPECT_EQ(shots.back(), to) << what;
}

TEST(MovingEffects, SkippedFramesShowTheSamePictures) {
  using D = TTEEffectDirection;
  // The effect type is spelled out because a lambda can't be used to deduce the template argument
  // of std::function.
  CheckSkippedFrames<TPushTransition>([](TPushTransition& e) { e.SetDirection(D::tedLeft); }, "Push");
  for (D d : {D::tedUp, D::tedUpRight, D::tedIn}) {
    CheckSkippedFrames<TSlideTransition>([d](TSlideTransition& e) { e.SetDirection(d); }, "Slide");
    CheckSkippedFrames<TSlideTransition>(
        [d](TSlideTransition& e) {
          e.SetDirection(d);
          e.SlideOut = true;
          e.ElasticSrc = true;
        },
        "Slide out elastic");
  }
  CheckSkippedFrames<TWipeTransition>([](TWipeTransition& e) { e.SetDirection(D::tedDownLeft); }, "Wipe");
  CheckSkippedFrames<TWipeTransition>([](TWipeTransition& e) { e.SetDirection(D::tedOut); }, "Wipe out");
  CheckSkippedFrames<TDripTransition>([](TDripTransition& e) { e.SetDirection(D::tedDown); }, "Drip");
  // The default Size of 60 would equal the height of the 90 by 60 picture. A band of 12 leaves
  // frames where finished picture, roll and untouched picture are all visible.
  CheckSkippedFrames<TRollTransition>([](TRollTransition& e) { e.Size = 12; }, "Unroll");
  CheckSkippedFrames<TRollTransition>(
      [](TRollTransition& e) {
        e.Size = 12;
        e.Unroll = false;
        e.SetDirection(D::tedLeft);
      },
      "Roll up");
  CheckSkippedFrames<TBlendTransition>([](TBlendTransition&) {}, "Blend");
  for (uint16_t style : {1, 6, 9, 12}) {
    CheckSkippedFrames<TFuseTransition>([style](TFuseTransition& e) { e.SetStyle(style); }, "Fuse");
  }
}

}  // namespace
}  // namespace diascope
