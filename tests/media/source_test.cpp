// Sound files through FFmpeg and MIDI files through FluidSynth: lengths,
// what they decode to, and bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <vector>

#include "../support/clips.h"
#include "../support/show_writer.h"
#include "../support/sound_fixtures.h"
#include "platform/media/audio_source.h"
#include "platform/media/sound_font.h"

namespace diascope::media {
namespace {

using fixtures::MakeMidi;
using fixtures::MidiNote;
using fixtures::MidiSpec;
using fixtures::ScratchFolder;
using fixtures::Tone;
using fixtures::ToneFile;

struct Decoded {
  int64_t frames = 0;
  float peak = 0;
};

// Reads the whole source, as a decoder thread does, to its end.
Decoded ReadAll(AudioSource& s) {
  std::vector<float> buf(4096 * kChannels);
  Decoded d;
  for (;;) {
    const int n = s.read(buf.data(), 4096);
    for (int i = 0; i < n * kChannels; ++i) d.peak = std::max(d.peak, std::fabs(buf[i]));
    d.frames += n;
    if (n < 4096) return d;
  }
}

std::vector<uint8_t> Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(FileSource, FilesOfTheRealToolsPlayAtTheirLength) {
  const Tone tone{3.0, 440, 0.5};
  for (const char* name : {"three.wav", "three.mp3", "three.ogg"}) {
    const std::string path = ToneFile(name, tone);
    ASSERT_FALSE(path.empty()) << name << " was not made";
    Result<std::unique_ptr<AudioSource>> s = OpenFileSource(path);
    ASSERT_TRUE(s) << name << ": " << s.error().text;
    // MP3 frames add a little padding at the ends.
    EXPECT_NEAR(MillisecondsOf((*s)->length_frames()), 3000, 60) << name;
    const Decoded d = ReadAll(**s);
    EXPECT_NEAR(MillisecondsOf(d.frames), 3000, 60) << name;
    EXPECT_NEAR(d.peak, 0.5, 0.06) << name;
  }
}

TEST(FileSource, AnMp3WithoutALengthHeaderIsMeasured) {
  ScratchFolder dir;
  const std::string path = dir.file("vbr.mp3");
  ASSERT_TRUE(fixtures::MakeHeaderlessVbrMp3(path, 10.0));
  Result<std::unique_ptr<AudioSource>> s = OpenFileSource(path);
  ASSERT_TRUE(s);
  EXPECT_NEAR(MillisecondsOf((*s)->length_frames()), 10000, 60);
}

TEST(FileSource, SeekingStartsAtThePosition) {
  // Five seconds of silence, then the tone.
  const std::string path = ToneFile("late.wav", Tone{5.0, 440, 0.5, 0, 5.0});
  Result<std::unique_ptr<AudioSource>> s = OpenFileSource(path);
  ASSERT_TRUE(s);
  std::vector<float> buf(441 * kChannels);
  for (auto [at, loud] : {std::pair{4900, false}, std::pair{5000, true}, std::pair{0, false}}) {
    ASSERT_TRUE((*s)->seek(FramesOf(at)));
    ASSERT_EQ((*s)->read(buf.data(), 441), 441);
    const float peak = std::fabs(*std::max_element(buf.begin(), buf.end(), [](float a, float b) {
      return std::fabs(a) < std::fabs(b);
    }));
    EXPECT_EQ(peak > 0.3f, loud) << at;
  }
}

TEST(MidiSource, RendersTheNotesForTheSongsLength) {
  ScratchFolder dir;
  MidiSpec spec;
  spec.notes = {MidiNote{0, 480, 60}, MidiNote{480, 480, 64}};
  const std::string path = dir.file("Intro.MID");
  ASSERT_TRUE(fixtures::WriteBytes(path, MakeMidi(spec)));
  Result<std::unique_ptr<AudioSource>> s = OpenMidiSource(path, SoundFontPath());
  ASSERT_TRUE(s) << s.error().text;
  EXPECT_EQ(MillisecondsOf((*s)->length_frames()), 1000);
  const Decoded d = ReadAll(**s);
  EXPECT_EQ(d.frames, FramesOf(1000));
  EXPECT_GT(d.peak, 0.05f) << "the notes sound";
  // After a seek into the second note, the rest of the song comes.
  ASSERT_TRUE((*s)->seek(FramesOf(600)));
  EXPECT_EQ(ReadAll(**s).frames, FramesOf(400));
  // Without a SoundFont nothing can be rendered.
  EXPECT_EQ(OpenMidiSource(path, dir.file("none.sf2")).error().code, kSourceNoSoundFont);
}

TEST(SoundFiles, MidiIsKnownByItsExtensionInAnyCase) {
  for (const char* name : {"a.mid", "A.MID", "x/Intro.Midi", "b.midi"}) EXPECT_TRUE(IsMidiFileName(name)) << name;
  for (const char* name : {"intro.mp3", "mid", "a.mid.wav", "x.mid/y", "a.mi"}) EXPECT_FALSE(IsMidiFileName(name)) << name;
}

// Files that are no sound, or a damaged one: opening fails, or the sound
// ends early; nothing hangs, and reading ends.
TEST(FileSource, BadInputFailsToOpenOrEndsEarly) {
  ScratchFolder dir;
  const std::string wav = ToneFile("bad-base.wav", Tone{4.0, 440, 0.5});
  const std::string mp3 = ToneFile("bad-base.mp3", Tone{4.0, 440, 0.5});
  ASSERT_FALSE(wav.empty());
  ASSERT_FALSE(mp3.empty());
  const std::vector<uint8_t> wav_bytes = Slurp(wav), mp3_bytes = Slurp(mp3);

  std::vector<uint8_t> huge = wav_bytes;  // the header claims 4 GB of data
  for (size_t at : {size_t{4}, size_t{40}}) huge[at] = huge[at + 1] = huge[at + 2] = huge[at + 3] = 0xF0;
  std::vector<uint8_t> damaged = mp3_bytes;  // garbage in the middle
  for (size_t i = damaged.size() / 3; i < damaged.size() / 2; ++i) damaged[i] = static_cast<uint8_t>(i * 7919);
  const std::string text = "These are not the sounds you are looking for.\n";

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool opens;
    int64_t most_ms;  // what it may play at most, when it opens
  };
  const Case cases[] = {
      {"empty.mp3", {}, false, 0},
      {"text.mp3", std::vector<uint8_t>(text.begin(), text.end()), false, 0},
      {"text.wav", std::vector<uint8_t>(text.begin(), text.end()), false, 0},
      {"header.wav", std::vector<uint8_t>(wav_bytes.begin(), wav_bytes.begin() + 44), false, 0},
      {"huge.wav", huge, true, 4000},
      {"half.wav", std::vector<uint8_t>(wav_bytes.begin(), wav_bytes.begin() + wav_bytes.size() / 2), true, 2100},
      {"half.mp3", std::vector<uint8_t>(mp3_bytes.begin(), mp3_bytes.begin() + mp3_bytes.size() / 2), true, 2100},
      {"damaged.mp3", damaged, true, 4100},
  };
  for (const Case& c : cases) {
    const std::string path = dir.file(c.name);
    ASSERT_TRUE(fixtures::WriteBytes(path, c.bytes));
    Result<std::unique_ptr<AudioSource>> s = OpenFileSource(path);
    ASSERT_EQ(s.ok(), c.opens) << c.name;
    if (!s) {
      EXPECT_EQ(s.error().code, kSourceNotSound) << c.name;
      continue;
    }
    // A length from a lying header is measured instead.
    EXPECT_LE(MillisecondsOf((*s)->length_frames()), c.most_ms + 100) << c.name;
    EXPECT_LE(MillisecondsOf(ReadAll(**s).frames), c.most_ms) << c.name;
  }
  EXPECT_EQ(OpenFileSource(dir.file("missing.mp3")).error().code, kSourceMissing);
  EXPECT_EQ(OpenFileSource(dir.path()).error().code, kSourceMissing) << "a folder";
}

// A video clip's sound is read by the AVI reader alone: the sound codecs of
// such clips decode at their length; a clip without sound, and a file that
// is no AVI, give no clip sound.
TEST(ClipSoundSource, TheSoundOfAnAviClip) {
  ScratchFolder dir;
  struct Case {
    const char* sound;
    int rate;
  };
  for (const Case& c : {Case{"pcm_s16le", 44100}, Case{"adpcm_ms", 22050}, Case{"pcm_u8", 11025}}) {
    const std::string clip = dir.file(std::string(c.sound) + ".avi");
    fixtures::ClipSpec spec{"mjpeg", 32, 24, 10, 10};
    spec.sound = c.sound;
    spec.sample_rate = c.rate;
    spec.sound_seconds = 1.5;
    ASSERT_TRUE(fixtures::MakeClip(clip, spec)) << c.sound;
    Result<std::unique_ptr<AudioSource>> s = OpenClipSoundSource(clip);
    ASSERT_TRUE(s) << c.sound << ": " << s.error().text;
    EXPECT_NEAR(MillisecondsOf((*s)->length_frames()), 1500, 30) << c.sound;
    const Decoded d = ReadAll(**s);
    EXPECT_NEAR(MillisecondsOf(d.frames), 1500, 30) << c.sound;
    EXPECT_NEAR(d.peak, 0.5, 0.05) << c.sound;
  }
  const std::string silent = dir.file("silent.avi");
  ASSERT_TRUE(fixtures::MakeClip(silent, {"mjpeg", 32, 24, 10, 10}));
  EXPECT_EQ(OpenClipSoundSource(silent).error().code, kSourceNotSound);
  EXPECT_EQ(OpenClipSoundSource(ToneFile("three.wav", Tone{3.0, 440, 0.5})).error().code, kSourceNotSound)
      << "not an AVI";
  EXPECT_EQ(OpenClipSoundSource(dir.file("missing.avi")).error().code, kSourceMissing);
}

}  // namespace
}  // namespace diascope::media
