// Sound: what playing costs, and whether the device keeps up while the
// user-interface thread is busy with a transition.
//
// BM_MixTwoMp3AndOneMidi mixes two looping MP3 streams and a looping MIDI
// stream a second of sound at a time, waiting for the decoders (so their
// work is counted), and reports the process's CPU time (all threads) per
// second of sound as a share of one core: `core_share` (0.02 is 2%).
// `wav_core_share` is the same for three WAV streams, whose decoding costs
// almost nothing: the mixer's own share, measured in the same run, and
// `decode_to_mix` the ratio of the two.
//
// BM_DeviceDuringATransition plays the same three streams on the SDL audio
// device (SDL's disk driver into /dev/null when no driver is named, which
// asks for sound at the pace of a real device) while this thread draws
// frames of a full-HD blend as fast as it can, and counts the device
// callbacks that found a stream without the sound they needed:
// `underruns` (0 is the aim).
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../tests/support/show_writer.h"
#include "../tests/support/sound_fixtures.h"
#include "platform/media/audio_engine.h"
#include "platform/media/audio_output.h"
#include "platform/media/sound_font.h"
#include "transition_bench.h"
#include "transitions/blend_transition.h"

namespace diascope {
namespace {

double ProcessCpuSeconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

// The files, made once: two MP3 songs of different tones, a MIDI piece of
// chords and a running melody, and three WAV files.
struct Files {
  fixtures::ScratchFolder dir{"diascope-bench-sound"};
  std::vector<std::string> mp3, wav;
  std::string midi;
  bool ok = true;
  Files() {
    for (int i = 0; i < 2; ++i) {
      mp3.push_back(dir.file("song" + std::to_string(i) + ".mp3"));
      ok = ok && fixtures::MakeTone(mp3.back(), fixtures::Tone{30.0, 330.0 + 110 * i, 0.4});
    }
    for (int i = 0; i < 3; ++i) {
      wav.push_back(dir.file("song" + std::to_string(i) + ".wav"));
      ok = ok && fixtures::MakeTone(wav.back(), fixtures::Tone{30.0, 220.0 + 110 * i, 0.3});
    }
    fixtures::MidiSpec spec;
    spec.program = 0;
    for (uint32_t bar = 0; bar < 16; ++bar) {
      const uint32_t at = bar * 1920;
      for (uint8_t key : {48, 55, 60, 64}) spec.notes.push_back({at, 1900, static_cast<uint8_t>(key + bar % 4), 80, 0});
      for (uint32_t n = 0; n < 8; ++n)
        spec.notes.push_back({at + n * 240, 220, static_cast<uint8_t>(72 + (n * 5 + bar) % 12), 100, 0});
    }
    midi = dir.file("piece.mid");
    ok = ok && fixtures::WriteBytes(midi, fixtures::MakeMidi(spec));
  }
};

Files& TheFiles() {
  static Files files;
  return files;
}

bool Play(media::AudioEngine& engine, const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    Result<media::StreamId> s = engine.open_stream(path, true);
    if (!s) return false;
    engine.set_paused(*s, false);
  }
  return true;
}

// Process CPU seconds per second of sound mixed, over `seconds` of sound.
double CoreShare(media::AudioEngine& engine, int seconds) {
  std::vector<float> out(4096 * media::kChannels);
  const double cpu = ProcessCpuSeconds();
  for (int64_t frames = 0; frames < int64_t{seconds} * media::kSampleRate; frames += 4096)
    engine.mix(out.data(), 4096, media::MixMode::Paced);
  benchmark::DoNotOptimize(out.data());
  return (ProcessCpuSeconds() - cpu) / seconds;
}

void BM_MixTwoMp3AndOneMidi(benchmark::State& state) {
  Files& f = TheFiles();
  if (!f.ok) {
    state.SkipWithError("the sound files could not be made (sox, ffmpeg)");
    return;
  }
  media::AudioEngine wav_engine(media::SoundFontPath());
  if (!Play(wav_engine, f.wav)) {
    state.SkipWithError("the WAV files do not play");
    return;
  }
  CoreShare(wav_engine, 2);  // the decoders fill their buffers first
  const double wav_share = CoreShare(wav_engine, 10);

  media::AudioEngine engine(media::SoundFontPath());
  std::vector<std::string> paths = f.mp3;
  paths.push_back(f.midi);
  if (!Play(engine, paths)) {
    state.SkipWithError("the MP3 or MIDI files do not play (is a SoundFont installed?)");
    return;
  }
  CoreShare(engine, 2);
  double share = 0;
  int64_t seconds = 0;
  for (auto _ : state) {
    share += CoreShare(engine, 1);
    ++seconds;
  }
  share /= static_cast<double>(seconds);
  state.counters["core_share"] = share;
  state.counters["wav_core_share"] = wav_share;
  state.counters["decode_to_mix"] = wav_share > 0 ? share / wav_share : 0;
}
BENCHMARK(BM_MixTwoMp3AndOneMidi)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_DeviceDuringATransition(benchmark::State& state) {
  Files& f = TheFiles();
  if (!f.ok) {
    state.SkipWithError("the sound files could not be made (sox, ffmpeg)");
    return;
  }
  if (!std::getenv("SDL_AUDIODRIVER")) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
  }
  media::AudioEngine engine(media::SoundFontPath());
  Result<std::unique_ptr<media::AudioOutput>> device = media::OpenAudioDevice(engine);
  if (!device) {
    state.SkipWithError(("no audio device: " + device.error().text).c_str());
    return;
  }
  std::vector<std::string> paths = f.mp3;
  paths.push_back(f.midi);
  if (!Play(engine, paths)) {
    state.SkipWithError("the MP3 or MIDI files do not play (is a SoundFont installed?)");
    return;
  }
  constexpr int w = 1920, h = 1080;
  BitmapControl control(w, h);
  platform::Canvas(control.Picture()).Draw(0, 0, bench::BenchPicture(w, h, false));
  const platform::Bitmap incoming = bench::BenchPicture(w, h, true);
  TBlendTransition effect;
  EffectFrameDriver driver(effect, control, incoming);
  if (!driver.Ready() || driver.TotalFrames() < 2) {
    state.SkipWithError("the blend has no frames to draw");
    return;
  }
  // The decoders have filled their buffers, the device runs.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const int64_t before = engine.underruns();
  int64_t frames = 0;
  for (auto _ : state) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    int frame = 0;
    while (std::chrono::steady_clock::now() < end) {
      if (frame + 1 >= driver.TotalFrames()) {
        driver.Restart();
        frame = 0;
      }
      ++frame;
      driver.Frame(frame, 1, frame - 1);
      ++frames;
    }
  }
  state.counters["underruns"] = static_cast<double>(engine.underruns() - before);
  state.counters["transition_frames"] = static_cast<double>(frames);
  device->reset();
}
BENCHMARK(BM_DeviceDuringATransition)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace diascope
