// TSound on the headless sink: playing, positions, pausing, looping, the
// MIDI rules and the end, measured on what was mixed in virtual time.
#include <gtest/gtest.h>

#include "../support/show_writer.h"
#include "../support/sound_fixtures.h"
#include "../support/sound_rig.h"
#include "sound/sound.h"
#include "sound_observer_log.h"

namespace diascope::testing {
namespace {

using fixtures::MakeMidi;
using fixtures::MidiNote;
using fixtures::MidiSpec;
using fixtures::ScratchFolder;
using fixtures::SoundRig;
using fixtures::Tone;
using fixtures::ToneFile;

struct Rig {
  SoundRig rig;
  SoundLog log{rig.loop()};
  Rig() { rig.library().observer = &log; }
  std::unique_ptr<TSound> Sound(const std::string& path, uint8_t kind = 0) {
    return std::make_unique<TSound>(rig.library(), path, kind);
  }
};

// A file of 60 s: silent for its first 5 s, then a tone.
std::string Minute() { return ToneFile("minute.wav", Tone{55.0, 440, 0.8, 0, 5.0}); }

std::string MidiFile(ScratchFolder& dir, const std::string& name, int quarters = 2) {
  MidiSpec spec;
  for (int i = 0; i < quarters; ++i)
    spec.notes.push_back(MidiNote{static_cast<uint32_t>(480 * i), 480, static_cast<uint8_t>(60 + 2 * i), 110});
  const std::string path = dir.file(name);
  EXPECT_TRUE(fixtures::WriteBytes(path, MakeMidi(spec)));
  return path;
}

TEST(Sound, MidiByExtensionGoesThroughThePlayersRules) {
  ScratchFolder dir;
  Rig r;
  const std::string mp3 = ToneFile("intro.mp3", Tone{1.0, 440, 0.5});
  auto midi = r.Sound(MidiFile(dir, "Intro.MID"));
  auto other = r.Sound(mp3);
  EXPECT_TRUE(midi->IsMidi);
  EXPECT_FALSE(other->IsMidi);
  EXPECT_TRUE(midi->Open());
  EXPECT_EQ(midi->Length(), 1000);
  EXPECT_TRUE(other->Open());
  EXPECT_NEAR(other->Length(), 1000, 60);
}

TEST(Sound, PlayStartsAtItsPositionAndVolume) {
  Rig r;
  auto s = r.Sound(Minute());
  const double t0 = r.rig.Now();
  ASSERT_TRUE(s->Play(200, false, 5000));
  EXPECT_EQ(s->GetVolume(), 200);
  EXPECT_EQ(s->Length(), 60000);
  r.rig.Run(40);
  const int32_t p = s->GetPosition();
  EXPECT_GT(p, 5000);
  EXPECT_LE(p, 5040);
  // The tone that starts at 5 s is heard at once, at 200/255 of its level.
  EXPECT_NEAR(r.rig.Peak(t0, t0 + 40), 0.8 * 200 / 255, 0.01);
  ASSERT_EQ(r.log.Of("start").size(), 1u);
  EXPECT_EQ(r.log.Of("start")[0].value, 5000);
}

TEST(Sound, APausedStartIsSilentUntilResume) {
  Rig r;
  auto s = r.Sound(Minute());
  const double t0 = r.rig.Now();
  ASSERT_TRUE(s->Play(255, true, 6000));
  r.rig.Run(1000);
  EXPECT_EQ(r.rig.Peak(t0, t0 + 1000), 0.0f);
  EXPECT_EQ(s->GetPosition(), 6000);
  s->Resume();
  r.rig.Run(500);
  EXPECT_GT(r.rig.Peak(t0 + 1000, t0 + 1500), 0.7f);
  s->Pause();
  const int32_t paused_at = s->GetPosition();
  r.rig.Run(500);
  EXPECT_EQ(s->GetPosition(), paused_at);
  EXPECT_EQ(r.rig.Peak(t0 + 1501, t0 + 2000), 0.0f);
}

TEST(Sound, WhatIsNotThereDoesNotPlay) {
  ScratchFolder dir;
  Rig r;
  auto missing = r.Sound(dir.file("gone.mp3"));
  EXPECT_EQ(missing->GetPosition(), -1) << "never opened";
  EXPECT_FALSE(missing->Open());
  EXPECT_FALSE(missing->Play(255, false, 0));
  EXPECT_EQ(missing->Stream(), 0u);
  EXPECT_FALSE(missing->Playing());
  // Without a started library nothing plays either.
  auto tone = r.Sound(Minute());
  ShutdownSoundLibrary(r.rig.library());
  EXPECT_FALSE(tone->Play(255, false, 0));
}

TEST(Sound, FileNamesAreFoundWithoutRegardToCase) {
  ScratchFolder dir;
  Rig r;
  ASSERT_TRUE(fixtures::Shell("cp '" + Minute() + "' '" + dir.file("Theme.WAV") + "'"));
  auto s = r.Sound(dir.file("theme.wav"));
  EXPECT_TRUE(s->Open());
}

// SetLoop on a playing stream makes it repeat; the same value twice is
// one change.
TEST(Sound, LoopingIsSwitchedOncePerChange) {
  Rig r;
  const std::string path = ToneFile("second.wav", Tone{1.0, 440, 0.8});
  auto s = r.Sound(path);
  int ends = 0;
  s->OnEnd = [&](TSound*) { ++ends; };
  const double t0 = r.rig.Now();
  ASSERT_TRUE(s->Play(255, false, 0));
  s->SetLoop(true);
  s->SetLoop(true);
  EXPECT_EQ(r.log.Of("loop").size(), 1u);
  EXPECT_TRUE(s->Loop());
  r.rig.Run(3500);
  EXPECT_EQ(ends, 0);
  EXPECT_GT(r.rig.Peak(t0 + 3000, t0 + 3500), 0.7f) << "still playing in its fourth pass";
  s->SetLoop(false);
  r.rig.Run(1000);
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(r.log.Of("loop").size(), 2u);
}

// A looping MIDI sound is played again by the sound when the player stops
// at the end, and raises no OnEnd; a non-looping one raises it once.
TEST(Sound, MidiLoopsByPlayingAgainAndEndsOnceOtherwise) {
  ScratchFolder dir;
  const std::string path = MidiFile(dir, "tune.mid");
  for (bool loop : {false, true}) {
    Rig r;
    auto s = r.Sound(path);
    int ends = 0;
    s->OnEnd = [&](TSound*) { ++ends; };
    s->SetLoop(loop);
    const double t0 = r.rig.Now();
    ASSERT_TRUE(s->Play(255, false, 0));
    r.rig.Run(3500);
    EXPECT_EQ(ends, loop ? 0 : 1) << loop;
    // The third pass of the tune sounds only when it loops.
    EXPECT_EQ(r.rig.Peak(t0 + 2100, t0 + 2400) > 0.02f, loop) << loop;
    if (!loop) {
      ASSERT_EQ(r.log.Of("end").size(), 1u);
      EXPECT_NEAR(r.log.Of("end")[0].t - t0, 1000, 21);
    }
  }
}

// A MIDI sound paused at its end does not report it; its notification is
// switched on again by Resume.
TEST(Sound, APausedMidiSoundReportsNoEnd) {
  ScratchFolder dir;
  Rig r;
  auto s = r.Sound(MidiFile(dir, "tune.mid"));
  int ends = 0;
  s->OnEnd = [&](TSound*) { ++ends; };
  ASSERT_TRUE(s->Play(255, false, 0));
  r.rig.Run(500);
  s->Pause();
  r.rig.Run(2000);
  EXPECT_EQ(ends, 0);
  s->Resume();
  r.rig.Run(1000);
  EXPECT_EQ(ends, 1);
}

TEST(Sound, StopSilencesAndCloseForgetsTheHandler) {
  Rig r;
  const std::string path = ToneFile("second.wav", Tone{1.0, 440, 0.8});
  auto s = r.Sound(path);
  int ends = 0;
  s->OnEnd = [&](TSound*) { ++ends; };
  const double t0 = r.rig.Now();
  ASSERT_TRUE(s->Play(255, false, 0));
  r.rig.Run(300);
  s->Stop();
  EXPECT_FALSE(s->Playing());
  r.rig.Run(1500);
  EXPECT_EQ(ends, 0) << "a stopped stream reports no end";
  EXPECT_EQ(r.rig.Peak(t0 + 301, t0 + 1800), 0.0f);
  // A sound can be played again after Stop.
  ASSERT_TRUE(s->Play(255, false, 0));
  s->Close();
  EXPECT_EQ(s->Stream(), 0u);
  EXPECT_FALSE(s->OnEnd);
  r.rig.Run(2000);
  EXPECT_EQ(ends, 0);
  const std::vector<SoundEvent> stops = r.log.Of("stop");
  EXPECT_EQ(stops.size(), 2u);
}

// The end handler may destroy its sound.
TEST(Sound, TheEndHandlerMayDestroyTheSound) {
  Rig r;
  auto s = r.Sound(ToneFile("second.wav", Tone{1.0, 440, 0.8}));
  bool ended = false;
  s->OnEnd = [&](TSound* sender) {
    EXPECT_EQ(sender, s.get());
    sender->Close();
    s.reset();
    ended = true;
  };
  ASSERT_TRUE(s->Play(255, false, 0));
  r.rig.Run(1500);
  EXPECT_TRUE(ended);
  EXPECT_EQ(r.log.Of("end").size(), 1u);
  EXPECT_TRUE(r.log.Of("stop").empty()) << "closing a sound that has ended is no stop";
}

}  // namespace
}  // namespace diascope::testing
