// The mixer and its streams on the headless sink, measured by what was
// mixed.
#include <gtest/gtest.h>

#include <cmath>

#include "../support/sound_fixtures.h"
#include "../support/sound_rig.h"
#include "platform/media/audio_engine.h"

namespace diascope::media {
namespace {

using fixtures::SoundRig;
using fixtures::Tone;
using fixtures::ToneFile;

// Counts the end notices that reach it, with their times.
class EndCounter : public ui::MessageTarget {
 public:
  explicit EndCounter(ui::Loop& loop) : ui::MessageTarget(loop) {}
  void HandleMessage(const ui::Message& m) override {
    if (m.Msg == 0x401) times.push_back(loop().Now());
  }
  EndNotice Notice() { return EndNotice{&loop(), Handle(), ui::Message{0x401, 0, 0}}; }
  std::vector<double> times;
};

struct Playing {
  SoundRig rig;
  EndCounter ends{rig.loop()};
  AudioEngine& engine() { return *rig.library().engine(); }
  StreamId Start(const std::string& path, bool loop, int volume = 255) {
    Result<StreamId> s = engine().open_stream(path, loop);
    EXPECT_TRUE(s) << path;
    if (!s) return 0;
    engine().set_end_notice(*s, ends.Notice());
    engine().set_volume(*s, volume);
    engine().set_paused(*s, false);
    return *s;
  }
};

TEST(AudioEngine, AVolumeScalesTheAmplitudeByItsShareOf255) {
  const std::string tone = ToneFile("steady.wav", Tone{10.0, 440, 0.8});
  Playing p;
  const double t0 = p.rig.Now();
  const StreamId s = p.Start(tone, false);
  p.rig.Run(1000);
  p.engine().set_volume(s, 128);
  p.rig.Run(1000);
  p.engine().set_volume(s, 0);
  p.rig.Run(500);
  const float full = p.rig.Rms(t0, t0 + 1000), half = p.rig.Rms(t0 + 1000, t0 + 2000);
  EXPECT_NEAR(full, 0.8 / std::sqrt(2.0), 0.02);
  EXPECT_NEAR(half / full, 128.0 / 255.0, 0.005);
  EXPECT_EQ(p.rig.Peak(t0 + 2000, t0 + 2500), 0.0f);
}

TEST(AudioEngine, ThePositionIsWhatHasBeenHeard) {
  const std::string tone = ToneFile("steady.wav", Tone{10.0, 440, 0.8});
  Playing p;
  const StreamId s = p.Start(tone, false);
  p.engine().set_paused(s, true);
  p.rig.Run(300);
  EXPECT_EQ(p.engine().position(s), 0) << "a paused stream does not move";
  p.engine().seek(s, 5000);
  EXPECT_EQ(p.engine().position(s), 5000) << "at once, before anything is decoded";
  p.engine().set_paused(s, false);
  p.rig.Run(1234);
  EXPECT_EQ(p.engine().position(s), 6234);
  EXPECT_EQ(p.engine().length(s), 10000);
}

TEST(AudioEngine, AStreamEndsOnceAtItsLength) {
  const std::string tone = ToneFile("short.wav", Tone{1.5, 440, 0.8});
  Playing p;
  const double t0 = p.rig.Now();
  const StreamId s = p.Start(tone, false);
  p.rig.Run(3000);
  ASSERT_EQ(p.ends.times.size(), 1u);
  EXPECT_NEAR(p.ends.times[0] - t0, 1500, 11);
  EXPECT_GT(p.rig.Peak(t0 + 1400, t0 + 1490), 0.7f);
  EXPECT_EQ(p.rig.Peak(t0 + 1510, t0 + 3000), 0.0f);
  EXPECT_FALSE(p.engine().playing());
  // A seek plays it again, and it ends again.
  p.engine().seek(s, 1000);
  p.rig.Run(1000);
  EXPECT_EQ(p.ends.times.size(), 2u);
}

// A loop wraps seamlessly: every pass is the file again, sample for
// sample, with nothing between two passes.
TEST(AudioEngine, ALoopWrapsWithoutAGap) {
  const std::string tone = ToneFile("crest.wav", Tone{1.0, 441, 0.5, 0.25});
  Playing p;
  const double t0 = p.rig.Now();
  p.Start(tone, true);
  p.rig.Run(3500);
  EXPECT_TRUE(p.ends.times.empty());
  const std::vector<float> left = p.rig.Left(t0, t0 + 3500);
  ASSERT_GE(left.size(), 3 * 44100u);
  int differences = 0;
  for (size_t i = 0; i < 44100; ++i)
    differences += (left[i + 44100] != left[i]) + (left[i + 2 * 44100] != left[i]);
  EXPECT_EQ(differences, 0);
  EXPECT_GT(std::fabs(left[44100]), 0.4f) << "the pass starts at the crest, not in a gap";
}

// Switched off, a loop ends at the end of the pass it is in, even though
// the decoder has already wrapped ahead.
TEST(AudioEngine, LoopingSwitchedOffEndsAtTheEndOfThePass) {
  const std::string tone = ToneFile("short.wav", Tone{1.5, 440, 0.8});
  Playing p;
  const double t0 = p.rig.Now();
  const StreamId s = p.Start(tone, true);
  p.rig.Run(2000);  // into the second pass
  EXPECT_EQ(p.engine().position(s), 500);
  p.engine().set_loop(s, false);
  p.rig.Run(2000);
  ASSERT_EQ(p.ends.times.size(), 1u);
  EXPECT_NEAR(p.ends.times[0] - t0, 3000, 11);
  EXPECT_EQ(p.rig.Peak(t0 + 3010, t0 + 4000), 0.0f);
}

TEST(AudioEngine, StreamsAreMixedAndTheSumIsClamped) {
  const std::string a = ToneFile("steady.wav", Tone{10.0, 440, 0.8});
  Playing p;
  const double t0 = p.rig.Now();
  p.Start(a, false);
  p.Start(a, false);
  p.rig.Run(500);
  // Two loud tones in phase would reach 1.6: the sum stops at full scale.
  EXPECT_FLOAT_EQ(p.rig.Peak(t0, t0 + 500), 1.0f);
}

}  // namespace
}  // namespace diascope::media
