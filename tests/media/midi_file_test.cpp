// Standard MIDI Files: lengths by the tempo map, and damaged files.
#include <gtest/gtest.h>

#include "../support/sound_fixtures.h"
#include "platform/media/midi_file.h"

namespace diascope::media {
namespace {

using fixtures::MakeMidi;
using fixtures::MidiNote;
using fixtures::MidiSpec;
using Bytes = std::vector<uint8_t>;

constexpr int kRate = 1000;  // a frame a millisecond keeps the expected values readable

MidiSpec Quarters(int count, uint16_t division, uint32_t tempo) {
  MidiSpec s;
  s.division = division;
  s.tempo = tempo;
  for (int i = 0; i < count; ++i)
    s.notes.push_back(MidiNote{static_cast<uint32_t>(i * division), division, static_cast<uint8_t>(60 + i)});
  return s;
}

// One track chunk around `events`, after a header of `tracks` and `division`.
Bytes File(const Bytes& events, uint16_t division = 480, uint16_t tracks = 1) {
  Bytes out{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, static_cast<uint8_t>(tracks >> 8), static_cast<uint8_t>(tracks),
            static_cast<uint8_t>(division >> 8), static_cast<uint8_t>(division), 'M', 'T', 'r', 'k'};
  const uint32_t n = static_cast<uint32_t>(events.size());
  out.insert(out.end(), {static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 8),
                         static_cast<uint8_t>(n)});
  out.insert(out.end(), events.begin(), events.end());
  return out;
}

TEST(MidiFile, TimesFollowTheTempoMapAndTheDivision) {
  struct Case {
    const char* what;
    Bytes file;
    int64_t length;
    int64_t last_event;
  };
  const Case cases[] = {
      {"four quarters at 120 beats a minute", MakeMidi(Quarters(4, 480, 500000)), 2000, 2000},
      {"two quarters at 240", MakeMidi(Quarters(2, 96, 250000)), 500, 500},
      // A quarter at 120, then the tempo halves: the second quarter takes
      // a second.
      {"a tempo change",
       File({0x00, 0x90, 60, 100, 0x83, 0x60, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40, 0x00, 0x80, 60, 0, 0x83, 0x60,
             0xFF, 0x2F, 0x00}),
       1500, 500},
      // 25 frames a second, 40 ticks a frame: a tick is a millisecond.
      {"SMPTE time", File({0x00, 0x90, 60, 100, 0x87, 0x68, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00}, 0xE728), 1000, 1000},
      {"running status",
       File({0x00, 0x90, 60, 100, 0x83, 0x60, 60, 0, 0x00, 62, 100, 0x83, 0x60, 62, 0, 0x00, 0xFF, 0x2F, 0x00}), 1000,
       1000},
      {"an end of track after the last note", [] {
         MidiSpec s = Quarters(1, 480, 500000);
         s.end_tick = 480 * 6;
         return MakeMidi(s);
       }(), 3000, 500},
  };
  for (const Case& c : cases) {
    Result<MidiSong> song = ParseMidiFile(c.file, kRate);
    ASSERT_TRUE(song) << c.what << ": " << song.error().text;
    EXPECT_EQ(song->length_frames, c.length) << c.what;
    ASSERT_FALSE(song->events.empty()) << c.what;
    EXPECT_EQ(song->events.back().frame, c.last_event) << c.what;
  }
}

TEST(MidiFile, SystemExclusiveBytesAreKeptWithoutTheirFraming) {
  const Bytes file = File({0x00, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7, 0x00, 0xFF, 0x2F, 0x00});
  Result<MidiSong> song = ParseMidiFile(file, kRate);
  ASSERT_TRUE(song);
  ASSERT_EQ(song->events.size(), 1u);
  EXPECT_EQ(song->events[0].status, 0xF0);
  ASSERT_EQ(song->events[0].sysex_length, 4u);
  EXPECT_EQ(Bytes(song->sysex.begin(), song->sysex.end()), (Bytes{0x7E, 0x7F, 0x09, 0x01}));
}

// Damaged files are refused, or read as far as they are whole; nothing
// reads past the end or believes a count the file cannot hold.
TEST(MidiFile, DamagedFilesAreRefusedOrReadAsFarAsTheyGo) {
  const Bytes good = MakeMidi(Quarters(2, 480, 500000));
  Bytes absurd_tracks = good;
  absurd_tracks[10] = absurd_tracks[11] = 0xFF;  // 65535 tracks claimed, one there
  Bytes long_chunk = good;
  long_chunk[21] = 0xFF;  // the track claims more bytes than follow
  long_chunk[20] = 0x7F;
  Bytes cut = good;
  cut.resize(cut.size() - 9);  // the last note off and the end of track are gone
  Bytes too_large = good;
  too_large.resize(kMaxMidiFileBytes + 1, 0);

  struct Case {
    const char* what;
    Bytes file;
    bool parses;
    int64_t length;  // when it parses
  };
  const Case cases[] = {
      {"empty", {}, false, 0},
      {"text", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '.', '.', '.'}, false, 0},
      {"header only", Bytes(good.begin(), good.begin() + 14), false, 0},
      {"no tracks declared", [&] {
         Bytes b = good;
         b[10] = b[11] = 0;
         return b;
       }(), false, 0},
      {"time division 0", [&] {
         Bytes b = good;
         b[12] = b[13] = 0;
         return b;
       }(), false, 0},
      {"a header longer than the file", [&] {
         Bytes b = good;
         b[4] = 0x7F;
         return b;
       }(), false, 0},
      {"too large", too_large, false, 0},
      {"65535 tracks claimed", absurd_tracks, true, 1000},
      {"a track chunk longer than the file", long_chunk, true, 1000},
      {"cut before its end", cut, true, 500},
      {"data bytes without a status", File({0x00, 60, 100, 0x00, 0xFF, 0x2F, 0x00}), true, 0},
      {"a delta time of five bytes", File({0x00, 0x90, 60, 100, 0x81, 0x81, 0x81, 0x81, 0x01, 0x80, 60, 0}), true, 0},
      // The track ends at the bad byte, 16 ticks in.
      {"a system byte that has no place in a file", File({0x00, 0x90, 60, 100, 0x10, 0xF4, 0x00, 0x80, 60, 0}), true,
       16},
  };
  for (const Case& c : cases) {
    Result<MidiSong> song = ParseMidiFile(c.file, kRate);
    EXPECT_EQ(song.ok(), c.parses) << c.what;
    if (song && c.parses) {
      EXPECT_EQ(song->length_frames, c.length) << c.what;
    }
  }
}

}  // namespace
}  // namespace diascope::media
