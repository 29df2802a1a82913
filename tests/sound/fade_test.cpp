// Volume fades: the worked values, cancelling, a second fade, SetVolume
// during a fade and the end of a fade to silence. The fades run on the
// virtual fade clock, so every tick has an exact virtual time.
#include <gtest/gtest.h>

#include "../support/sound_fixtures.h"
#include "../support/sound_rig.h"
#include "sound/fade_thread.h"
#include "sound/sound.h"
#include "sound_observer_log.h"

namespace diascope::testing {
namespace {

using fixtures::SoundRig;
using fixtures::Tone;
using fixtures::ToneFile;

struct Faded {
  SoundRig rig;
  SoundLog log{rig.loop()};
  std::unique_ptr<TSound> sound;
  int ends = 0;
  double t0 = 0;
  // A long tone playing at `volume`; t0 is when it started.
  explicit Faded(uint16_t volume) {
    rig.library().observer = &log;
    sound = std::make_unique<TSound>(rig.library(), ToneFile("long.wav", Tone{120.0, 440, 0.5}), 1);
    sound->OnEnd = [this](TSound*) { ++ends; };
    t0 = rig.Now();
    EXPECT_TRUE(sound->Play(volume, false, 0));
  }
  std::vector<double> TickTimes() const {
    std::vector<double> out;
    for (const SoundEvent& e : log.Of("volume")) out.push_back(e.t - t0);
    return out;
  }
};

std::vector<int> Range(int from, int step, int to) {
  std::vector<int> out;
  for (int v = from; step > 0 ? v <= to : v >= to; v += step) out.push_back(v);
  return out;
}

std::vector<int> Then(std::vector<int> v, int last) {
  v.push_back(last);
  return v;
}

TEST(Fade, TheWorkedValues) {
  struct Case {
    uint16_t start, target;
    int32_t time;
    int32_t step, interval, inc;
    std::vector<int> volumes;
  };
  const Case cases[] = {
      {4, 255, 5000, 19, 263, 13, Then(Range(17, 13, 251), 255)},
      {255, 0, 3000, -11, 272, -23, Then(Range(232, -23, 2), 0)},
      {255, 0, 100, 0, 0, 0, {0}},
      {200, 200, 1000, 0, 0, 0, {200}},
      {4, 10, 1000, 166, 6, 1, Range(5, 1, 10)},
  };
  for (const Case& c : cases) {
    const FadePlan plan = PlanFade(c.time, c.start, c.target);
    EXPECT_EQ(plan.Step, c.step) << c.start << "->" << c.target;
    EXPECT_EQ(plan.Interval, c.interval) << c.start << "->" << c.target;
    EXPECT_EQ(plan.inc, c.inc) << c.start << "->" << c.target;

    Faded f(c.start);
    f.sound->FadeUp(c.time, c.target);
    f.rig.Run(c.time + 1000);
    EXPECT_EQ(f.log.Volumes(), c.volumes) << c.start << "->" << c.target;
    // The ticks are one interval apart from the start of the fade.
    const std::vector<double> times = f.TickTimes();
    for (size_t i = 0; i < times.size(); ++i) EXPECT_EQ(times[i], i * c.interval) << c.start << "->" << c.target;
    EXPECT_FALSE(f.sound->Fading()) << "the finishing step has run";
    EXPECT_EQ(f.sound->GetVolume(), c.target);
  }
}

// A fade that ends at silence switches looping off and ends the sound;
// one that ends above does not.
TEST(Fade, AFadeToSilenceEndsTheSoundOnce) {
  for (int32_t time : {3000, 0, -5}) {
    Faded f(255);
    f.sound->SetLoop(true);
    f.sound->FadeDown(time, 0);
    f.rig.Run(4000);
    EXPECT_EQ(f.ends, 1) << time;
    EXPECT_FALSE(f.sound->Loop()) << time;
    ASSERT_EQ(f.log.Of("end").size(), 1u) << time;
    EXPECT_EQ(f.log.Of("end")[0].t - f.t0, time > 0 ? 11 * 272 : 0) << time;
  }
  Faded up(4);
  up.sound->FadeUp(5000, 255);
  up.rig.Run(6000);
  EXPECT_EQ(up.ends, 0);
}

// Cancelled half-way (Stop), a fade leaves the volume where it was and
// raises no end.
TEST(Fade, ACancelledFadeStopsWhereItWas) {
  Faded f(255);
  f.sound->FadeDown(3000, 0);
  f.rig.Run(1500);  // ticks at 0, 272, ..., 1360: six of them
  f.sound->Stop();
  EXPECT_FALSE(f.sound->Fading());
  EXPECT_EQ(f.sound->GetVolume(), 255 - 6 * 23);
  f.rig.Run(3000);
  EXPECT_EQ(f.ends, 0);
  EXPECT_EQ(f.log.Volumes().size(), 6u) << "no tick after the cancel";
}

TEST(Fade, SetVolumeIsLeftToTheFadeUntilItHasFinished) {
  Faded f(4);
  f.sound->FadeUp(1000, 200);
  f.rig.Run(300);
  f.sound->SetVolume(100);
  f.rig.Run(1000);
  EXPECT_EQ(f.sound->GetVolume(), 200);
  const std::vector<int> volumes = f.log.Volumes();
  EXPECT_EQ(std::count(volumes.begin(), volumes.end(), 100), 0);
  f.sound->SetVolume(100);
  EXPECT_EQ(f.sound->GetVolume(), 100);
}

// A second fade cancels the first (which raises no end) and starts from
// the volume it reached.
TEST(Fade, ASecondFadeStartsFromTheVolumeReached) {
  Faded f(255);
  f.sound->FadeDown(3000, 0);
  f.rig.Run(1000);  // ticks at 0, 272, 544, 816: 255 - 4 * 23 = 163
  ASSERT_EQ(f.sound->GetVolume(), 163);
  const size_t before = f.log.Volumes().size();
  f.sound->FadeUp(1000, 200);  // d 37: Step 27, Interval 37, inc 1
  f.rig.Run(2000);
  const std::vector<int> v = f.log.Volumes();
  ASSERT_GT(v.size(), before);
  EXPECT_EQ(v[before], 164);
  EXPECT_EQ(v.back(), 200);
  EXPECT_EQ(f.ends, 0);
}

// The peak of the long tone at full volume (one library runs at a time).
float ToneLevel() {
  Faded f(255);
  f.rig.Run(200);
  return f.rig.Peak(f.t0, f.t0 + 200);
}

// The audible level follows the fade.
TEST(Fade, WhatIsHeardFollowsTheVolume) {
  const float full = ToneLevel();
  Faded f(255);
  f.sound->FadeDown(3000, 0);
  f.rig.Run(3500);
  // The first tick comes at once (232), the sixth at 1360 ms (117).
  EXPECT_NEAR(f.rig.Peak(f.t0, f.t0 + 200), full * 232 / 255, 0.005);
  EXPECT_NEAR(f.rig.Peak(f.t0 + 1400, f.t0 + 1600), full * 117 / 255, 0.005);
  EXPECT_EQ(f.rig.Peak(f.t0 + 3000, f.t0 + 3500), 0.0f);
}

// On the system clock a sleeping fade wakes when it is cancelled: Stop
// does not wait out the interval, and no end follows.
TEST(Fade, ACancelWakesASleepingFadeOnTheSystemClock) {
  SoundRig rig;
  RealFadeClock clock;
  SoundLibrary library(rig.loop(), nullptr, clock, "");
  TSound sound(library, "none.wav", 0);  // never opened: the volume is the sound's own
  int ends = 0;
  sound.OnEnd = [&](TSound*) { ++ends; };
  sound.FadeDown(255000, 0);  // a tick every 1000 ms
  sound.Stop();
  EXPECT_FALSE(sound.Fading());
  // Cancelled before its first tick, after it, or between its check and
  // its set (the target at once).
  const uint16_t v = sound.GetVolume();
  EXPECT_TRUE(v == 255 || v == 254 || v == 0) << v;
  rig.loop().ProcessPending();
  EXPECT_EQ(ends, 0);
}

}  // namespace
}  // namespace diascope::testing
