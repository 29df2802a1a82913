#pragma once
// Sound files for tests, the demo and the benchmarks: tones made by the
// real tools (sox for WAV, ffmpeg for MP3 and Ogg Vorbis) and MIDI files
// written here, into a private scratch folder that goes with its object.
#include <cstdint>
#include <string>
#include <vector>

#include "scratch.h"

namespace diascope::fixtures {



struct Tone {
  double seconds = 1.0;
  double frequency = 440.0;
  double amplitude = 0.5;    // of full scale
  double phase = 0.0;        // of a period, 0..1 (0.25 starts at the crest)
  double silence_before = 0; // seconds of silence in front of the tone
};

// `tone` in stereo at 44100 Hz. The extension of `path` picks the format
// and the tool: .wav (sox, 16 bit), .mp3 (ffmpeg, 128 kbit/s), .ogg
// (ffmpeg, Vorbis). True when the tool made the file.
bool MakeTone(const std::string& path, const Tone& tone);
// `name` made once per process with MakeTone on first use (in a scratch
// folder that goes at exit); an empty string when the tool failed.
std::string ToneFile(const std::string& name, const Tone& tone);

// The amplitude (of full scale) of the `frequency` component of the left
// channel of `samples` (interleaved stereo at 44100 Hz), over `count`
// frames from frame `first` (fewer when the samples end sooner).
double ToneAmplitude(const std::vector<float>& samples, size_t first, size_t count, double frequency);

// A variable-bit-rate MP3 without the header that would give its length.
bool MakeHeaderlessVbrMp3(const std::string& path, double seconds);

// A note of a MIDI file: times in ticks of `division` a quarter note.
struct MidiNote {
  uint32_t start = 0;
  uint32_t length = 480;
  uint8_t key = 60;
  uint8_t velocity = 100;
  uint8_t channel = 0;
};

struct MidiSpec {
  std::vector<MidiNote> notes;
  uint16_t division = 480;
  uint32_t tempo = 500000;  // microseconds a quarter note
  uint8_t program = 0;      // General MIDI program of channel 0 (0: piano)
  uint32_t end_tick = 0;    // 0: the end of the last note
  uint16_t declared_tracks = 1;  // what the header claims
};

// A format-0 Standard MIDI File: one track with a tempo, a program change
// and the notes.
std::vector<uint8_t> MakeMidi(const MidiSpec& spec);

}  // namespace diascope::fixtures
