// MIDI files played by our own sequencer over a FluidSynth synthesiser:
// the events of the parsed song go to the synthesiser at their frame, and
// the synthesiser renders the frames between them. So timing is exact to
// the frame, a seek is a reset and a replay of the settings before the
// point (programs, controllers, pitch bends), and the song ends at its
// length, cut there like a media player's stop.
#include <fluidsynth.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/media/audio_source.h"
#include "platform/media/midi_file.h"
#include "platform/system/files.h"

namespace diascope::media {
namespace {

// FluidSynth reports to stderr by default; a screen saver has no one to
// read it.
void QuietFluidSynth() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
      fluid_set_log_function(level, nullptr, nullptr);
  });
}

// A bound on the voices a file can make sound at once, and so on the
// rendering time per frame.
constexpr int kPolyphony = 64;
constexpr double kGain = 0.8;

class MidiSource : public AudioSource {
 public:
  MidiSource(MidiSong song, fluid_settings_t* settings, fluid_synth_t* synth)
      : song_(std::move(song)), settings_(settings), synth_(synth) {}
  ~MidiSource() override {
    delete_fluid_synth(synth_);
    delete_fluid_settings(settings_);
  }

  int64_t length_frames() const override { return song_.length_frames; }

  int read(float* out, int frames) override {
    int done = 0;
    while (done < frames && frame_ < song_.length_frames) {
      while (next_ < song_.events.size() && song_.events[next_].frame <= frame_) Send(song_.events[next_++], true);
      int64_t until = song_.length_frames;
      if (next_ < song_.events.size()) until = std::min(until, song_.events[next_].frame);
      const int n = static_cast<int>(std::min<int64_t>(frames - done, until - frame_));
      if (n > 0) {
        float* at = out + 2 * done;
        if (fluid_synth_write_float(synth_, n, at, 0, 2, at, 1, 2) != FLUID_OK) std::fill(at, at + 2 * n, 0.0f);
        done += n;
        frame_ += n;
      }
    }
    return done;
  }

  bool seek(int64_t frame) override {
    fluid_synth_system_reset(synth_);
    frame_ = std::clamp<int64_t>(frame, 0, song_.length_frames);
    next_ = 0;
    // What was set before the point is set again; notes before it are not
    // struck.
    while (next_ < song_.events.size() && song_.events[next_].frame < frame_) Send(song_.events[next_++], false);
    return true;
  }

 private:
  void Send(const MidiEvent& e, bool notes) {
    const int channel = e.status & 0x0F;
    switch (e.status & 0xF0) {
      case 0x80:
        if (notes) fluid_synth_noteoff(synth_, channel, e.data1);
        break;
      case 0x90:
        if (notes) fluid_synth_noteon(synth_, channel, e.data1, e.data2);
        break;
      case 0xA0:
        if (notes) fluid_synth_key_pressure(synth_, channel, e.data1, e.data2);
        break;
      case 0xB0: fluid_synth_cc(synth_, channel, e.data1, e.data2); break;
      case 0xC0: fluid_synth_program_change(synth_, channel, e.data1); break;
      case 0xD0: fluid_synth_channel_pressure(synth_, channel, e.data1); break;
      case 0xE0: fluid_synth_pitch_bend(synth_, channel, e.data1 | (e.data2 << 7)); break;
      case 0xF0:
        if (e.sysex_length > 0)
          fluid_synth_sysex(synth_, reinterpret_cast<const char*>(song_.sysex.data() + e.sysex_offset),
                            static_cast<int>(e.sysex_length), nullptr, nullptr, nullptr, 0);
        break;
    }
  }

  MidiSong song_;
  fluid_settings_t* settings_;
  fluid_synth_t* synth_;
  int64_t frame_ = 0;
  size_t next_ = 0;
};

}  // namespace

Result<std::unique_ptr<AudioSource>> OpenMidiSource(const std::string& path, const std::string& sound_font) {
  // Only a regular file: a named pipe or a device could block or never end.
  if (platform::file_kind(path) != platform::FileKind::Regular) return Error{kSourceMissing, "no such file"};
  Result<platform::FileDescriptor> file = platform::FileDescriptor::open_for_reading(path, true);
  if (!file) return Error{kSourceMissing, file.error().text};
  const Result<platform::FileInfo> info = file->info();
  if (!info) return Error{kSourceNotSound, info.error().text};
  if (info->size > kMaxMidiFileBytes) return Error{kSourceNotSound, "MIDI file too large"};
  std::vector<uint8_t> bytes(static_cast<size_t>(info->size));
  if (!bytes.empty() && !file->read_at(0, bytes.data(), bytes.size())) return Error{kSourceNotSound, "cannot read the file"};
  Result<MidiSong> song = ParseMidiFile(bytes, kSampleRate);
  if (!song) return Error{kSourceNotSound, song.error().text};
  if (platform::file_kind(sound_font) != platform::FileKind::Regular)
    return Error{kSourceNoSoundFont, "no SoundFont at " + sound_font};

  QuietFluidSynth();
  fluid_settings_t* settings = new_fluid_settings();
  if (!settings) return Error{kSourceNoSoundFont, "FluidSynth cannot start"};
  fluid_settings_setnum(settings, "synth.sample-rate", kSampleRate);
  fluid_settings_setint(settings, "synth.polyphony", kPolyphony);
  // FluidSynth's own gain (0.2) leaves a General MIDI song far below the
  // level of recorded sounds.
  fluid_settings_setnum(settings, "synth.gain", kGain);
  fluid_settings_setint(settings, "synth.cpu-cores", 1);
  // One thread renders and sends events: the decoder's.
  fluid_settings_setint(settings, "synth.threadsafe-api", 0);
  fluid_synth_t* synth = new_fluid_synth(settings);
  if (!synth) {
    delete_fluid_settings(settings);
    return Error{kSourceNoSoundFont, "FluidSynth cannot start"};
  }
  if (fluid_synth_sfload(synth, sound_font.c_str(), 1) == FLUID_FAILED) {
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
    return Error{kSourceNoSoundFont, "cannot load the SoundFont " + sound_font};
  }
  return std::unique_ptr<AudioSource>(std::make_unique<MidiSource>(std::move(song).value(), settings, synth));
}

}  // namespace diascope::media
