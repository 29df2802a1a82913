#pragma once
// Standard MIDI Files (formats 0, 1 and 2): the channel and system-exclusive
// events of every track, merged in time order, each with its time in sample
// frames after the tempo map, and the song's length. The file is untrusted:
// every length is checked against what is left of it, the number of tracks
// is bounded by the track chunks really present, and the file itself by
// kMaxMidiFileBytes.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/result.h"

namespace diascope::media {

// Larger MIDI files are refused: real ones are far smaller, and every byte
// may become an event.
inline constexpr size_t kMaxMidiFileBytes = 2u << 20;

struct MidiEvent {
  int64_t frame = 0;     // when it sounds, in frames from the start
  uint8_t status = 0;    // 0x80..0xEF, or 0xF0 for a system-exclusive message
  uint8_t data1 = 0;
  uint8_t data2 = 0;
  uint32_t sysex_offset = 0;  // 0xF0: its bytes in MidiSong::sysex (without F0 and the final F7)
  uint32_t sysex_length = 0;
};

struct MidiSong {
  std::vector<MidiEvent> events;  // in time order; equal times in file order
  std::vector<uint8_t> sysex;
  int64_t length_frames = 0;      // the end of the longest track
};

// `sample_rate` frames a second. An Error for anything that is not a
// complete MIDI file (its text says what is wrong).
Result<MidiSong> ParseMidiFile(std::span<const uint8_t> bytes, int sample_rate);

}  // namespace diascope::media
