// A video slide's clip at 1080p on a real display through the SDL back end
// and the real clock: a 30 fps Motion JPEG clip of 1920x1080 with a PCM
// sound track, played into a full-screen window while its sound plays
// through the audio engine on the audio device, which times the pictures.
// Counters: the frames decoded, presented and dropped (presented + dropped
// = decoded when the clip played to its end; no frame should be dropped),
// the device's underruns, whether the sound played (sound 1), the wall time
// against the clip's length, and the process's CPU time.
//
// It runs on the display named by DISPLAY, or on an Xvfb of its own, and on
// the default audio output, or SDL's dummy output (which takes the sound at
// a device's pace) when there is none.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "../tests/support/clips.h"
#include "../tests/support/xvfb.h"
#include "platform/graphics/bitmap.h"
#include "platform/media/audio_output.h"
#include "platform/media/sound_font.h"
#include "platform/media/video_player.h"
#include "platform/ui/loop.h"
#include "platform/ui/sdl_backend.h"
#include "platform/ui/window.h"

namespace diascope {
namespace {

constexpr int kSeconds = 4;

double ProcessCpuS() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

void BM_VideoPlayback1080p(benchmark::State& state) {
  std::unique_ptr<fixtures::Xvfb> xvfb;
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) {
    xvfb = std::make_unique<fixtures::Xvfb>("1920x1080x24");
    if (xvfb->ok()) xvfb->Use();
  }
  auto backend = ui::MakeSdlBackend();
  if (!backend) {
    state.SkipWithError("no display");
    return;
  }
  ui::Loop loop(std::move(backend).value());
  media::AudioEngine engine(media::SoundFontPath());
  Result<std::unique_ptr<media::AudioOutput>> device = media::OpenAudioDevice(engine);
  if (!device) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    device = media::OpenAudioDevice(engine);
  }
  if (!device) {
    state.SkipWithError("no audio output");
    return;
  }
  fixtures::ScratchFolder scratch;
  const std::string clip = scratch.path() + "clip.avi";
  fixtures::ClipSpec spec{"mjpeg", 1920, 1080, 30 * kSeconds, 30};
  spec.sound = "pcm_s16le";
  if (!fixtures::MakeClip(clip, spec)) {
    state.SkipWithError("ffmpeg could not make the clip");
    return;
  }
  ui::Window window(loop, ui::WindowSpec{ui::WindowKind::FullScreen, "", Bounds(0, 0, 1920, 1080)});
  window.Show();
  platform::Bitmap picture(1920, 1080);
  media::VideoStats stats;
  double wall = 0, cpu = 0;
  bool sound = false;
  const int64_t underruns_before = engine.underruns();
  for (auto _ : state) {
    media::VideoPlayer player(loop);
    if (!player.open(clip, &engine)) {
      state.SkipWithError("the clip did not open");
      return;
    }
    bool ended = false;
    const double cpu_start = ProcessCpuS();
    const auto start = std::chrono::steady_clock::now();
    player.play(window, picture, TPoint{0, 0}, [&] { ended = true; });
    loop.RunUntil([&] { return ended; });
    wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cpu = ProcessCpuS() - cpu_start;
    stats = player.stats();
    sound = player.has_sound();
  }
  state.counters["decoded"] = static_cast<double>(stats.decoded);
  state.counters["presented"] = static_cast<double>(stats.presented);
  state.counters["dropped"] = static_cast<double>(stats.dropped);
  state.counters["sound"] = sound ? 1 : 0;
  state.counters["underruns"] = static_cast<double>(engine.underruns() - underruns_before);
  state.counters["wall_s"] = wall;
  state.counters["clip_s"] = kSeconds;
  state.counters["cpu_s"] = cpu;
}
BENCHMARK(BM_VideoPlayback1080p)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace diascope
