// Opening and decoding a sound file as a stream does: FFmpeg's demuxers and
// decoders behind our file source (the formats we accept), or the MIDI
// parser behind the MIDI source. The first byte picks the file's extension;
// the rest is the file. A source that opens is read for at most 20 s of
// sound, then sought to its middle and to its start and read again.
//
// Seeds (DIASCOPE_FUZZ_SEEDS=DIR): short WAV and MIDI files built here and,
// when ffmpeg is there, MP3, Ogg Vorbis and FLAC files made by it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "../tests/support/sound_fixtures.h"
#include "fuzz_support.h"
#include "picture_fuzz_support.h"
#include "platform/media/audio_source.h"
#include "platform/media/midi_file.h"

using namespace diascope;

namespace {

constexpr const char* kExtensions[] = {"wav", "mp3", "ogg", "flac", "aiff", "mid"};
constexpr int kMidi = 5;

std::vector<uint8_t> Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> Selected(int selector, std::vector<uint8_t> file) {
  file.insert(file.begin(), static_cast<uint8_t>(selector));
  return file;
}

fuzz::Seeds SoundSeeds() {
  fuzz::Seeds seeds;
  fixtures::ScratchFolder dir("diascope-fuzz-seeds");
  if (fixtures::MakeTone(dir.file("tone.wav"), fixtures::Tone{0.2, 440, 0.5}))
    seeds.push_back({"0-tone.wav", Selected(0, Read(dir.file("tone.wav")))});
  for (int selector : {1, 2}) {
    const std::string name = std::string("tone.") + kExtensions[selector];
    if (fixtures::MakeTone(dir.file(name), fixtures::Tone{0.2, 440, 0.5}))
      seeds.push_back({std::to_string(selector) + "-" + name, Selected(selector, Read(dir.file(name)))});
  }
  if (fixtures::Shell("ffmpeg -nostdin -y -f lavfi -i sine=duration=0.2 -c:a flac '" + dir.file("tone.flac") + "'"))
    seeds.push_back({"3-tone.flac", Selected(3, Read(dir.file("tone.flac")))});
  fixtures::MidiSpec midi;
  midi.notes = {{0, 240, 60}, {240, 240, 64}, {480, 480, 67}};
  seeds.push_back({"5-tune.mid", Selected(kMidi, fixtures::MakeMidi(midi))});
  midi.division = 0xE728;  // SMPTE time
  seeds.push_back({"5-smpte.mid", Selected(kMidi, fixtures::MakeMidi(midi))});
  return seeds;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::WriteSeedsIfAsked(SoundSeeds());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int selector = data[0] % std::size(kExtensions);
  const std::span<const uint8_t> file(data + 1, size - 1);
  if (selector == kMidi) {
    // The parser is what reads the file; rendering needs a SoundFont and
    // only sends the parsed events.
    const Result<media::MidiSong> song = media::ParseMidiFile(file, media::kSampleRate);
    if (!song) return 0;
    int64_t last = 0;
    for (const media::MidiEvent& e : song->events) {
      if (e.frame < last || e.frame > song->length_frames) __builtin_trap();
      if (e.status == 0xF0 && uint64_t{e.sysex_offset} + e.sysex_length > song->sysex.size()) __builtin_trap();
      last = e.frame;
    }
    return 0;
  }
  const std::string path = fuzz::WriteInput(file.data(), file.size(), kExtensions[selector]);
  Result<std::unique_ptr<media::AudioSource>> source = media::OpenFileSource(path);
  if (!source) return 0;
  media::AudioSource& s = **source;
  std::vector<float> buffer(4096 * media::kChannels);
  volatile float sink = 0;
  const auto read = [&](int64_t most) {
    for (int64_t done = 0; done < most;) {
      const int n = s.read(buffer.data(), 4096);
      if (n < 0 || n > 4096) __builtin_trap();
      for (int i = 0; i < n * media::kChannels; i += 97) sink = sink + buffer[i];
      done += n;
      if (n < 4096) break;
    }
  };
  read(media::FramesOf(20000));
  if (s.seek(s.length_frames() / 2)) read(media::FramesOf(1000));
  if (s.seek(0)) read(media::FramesOf(1000));
  return 0;
}
