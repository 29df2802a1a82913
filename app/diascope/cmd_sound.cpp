// diascope sound FILE [--volume V] [--start MS] [--paused] [--loop]
//                     [--fade-to V --fade-time MS] [--duration MS] [-o OUT.wav]
//
// Opens FILE as the player opens a slide's sound, reports it, plays it on
// the audio device (or, with -o, on the headless sink in virtual time into
// a 44100 Hz 16-bit stereo WAV file) for --duration ms or until it ends,
// and reports where it got. Exit status 0 whether or not it was heard, 1
// for a file that cannot be opened as a sound (or an unwritable OUT), 64
// for bad arguments.
#include <condition_variable>
#include <cstdio>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "arguments.h"
#include "command.h"
#include "common/clock.h"
#include "document/json_writer.h"
#include "platform/media/audio_output.h"
#include "platform/media/sound_font.h"
#include "platform/ui/headless_backend.h"
#include "platform/ui/loop.h"
#include "sound/fade_thread.h"
#include "sound/sound.h"
#include "sound/sound_library.h"

namespace diascope::cli {
namespace {

const CommandUsage kSoundUsage{
    "sound",
    "sound FILE [--volume V] [--start MS] [--paused] [--loop] [--fade-to V --fade-time MS]\n"
    "                [--duration MS] [-o OUT.wav]"};

struct Job {
  std::string file;
  uint16_t volume = 255;
  int32_t start = 0;
  bool paused = false;
  bool loop = false;
  std::optional<uint16_t> fade_to;
  std::optional<int32_t> fade_time;
  std::optional<int32_t> duration;
  std::string out;
};

std::optional<int32_t> Milliseconds(const std::string& text) {
  const std::optional<long long> v = parse_integer(text);
  if (!v || *v < 0 || *v > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<int32_t>(*v);
}

std::optional<uint16_t> Volume(const std::string& text) {
  const std::optional<long long> v = parse_integer(text);
  if (!v || *v < 0 || *v > 255) return std::nullopt;
  return static_cast<uint16_t>(*v);
}

// The job, or the usage problem.
std::optional<Job> Parse(const std::vector<std::string>& args, std::string& problem) {
  Job job;
  bool have_file = false;
  ArgumentReader in(args);
  while (!in.done()) {
    const std::string& a = in.next();
    if (a == "--paused") {
      job.paused = true;
      continue;
    }
    if (a == "--loop") {
      job.loop = true;
      continue;
    }
    if (a == "--volume" || a == "--fade-to" || a == "--start" || a == "--fade-time" || a == "--duration" ||
        a == "-o") {
      const std::string* v = in.value();
      if (!v) {
        problem = "missing value after " + a;
        return std::nullopt;
      }
      if (a == "-o") {
        job.out = *v;
        continue;
      }
      if (a == "--volume" || a == "--fade-to") {
        const std::optional<uint16_t> volume = Volume(*v);
        if (!volume) {
          problem = a + " wants a volume from 0 to 255";
          return std::nullopt;
        }
        (a == "--volume" ? job.volume : job.fade_to.emplace()) = *volume;
        continue;
      }
      const std::optional<int32_t> ms = Milliseconds(*v);
      if (!ms) {
        problem = a + " wants milliseconds, 0 or more";
        return std::nullopt;
      }
      if (a == "--start") job.start = *ms;
      if (a == "--fade-time") job.fade_time = *ms;
      if (a == "--duration") job.duration = *ms;
      continue;
    }
    if (!a.empty() && a[0] == '-') {
      problem = "unknown option " + a;
      return std::nullopt;
    }
    if (have_file) {
      problem = "only one FILE";
      return std::nullopt;
    }
    job.file = a;
    have_file = true;
  }
  if (!have_file) {
    problem = "FILE missing";
  } else if (job.fade_to.has_value() != job.fade_time.has_value()) {
    problem = "--fade-to and --fade-time go together";
  } else if ((job.loop || job.paused) && !job.duration) {
    // Either would play for ever.
    problem = "--loop and --paused need --duration";
  } else {
    return job;
  }
  return std::nullopt;
}

// Real time without windows: what the device's end messages need to reach
// the sound. The wait sleeps until the deadline or a posted message.
class RealTimeBackend : public ui::Backend {
 public:
  TTEClock& clock() override { return clock_; }
  std::vector<ui::Event> poll() override { return {}; }
  bool wait_until(double deadline) override {
    std::unique_lock<std::mutex> lock(mutex_);
    const auto woken = [&] { return woken_; };
    if (deadline == ui::kForever) {
      wake_.wait(lock, woken);
    } else if (const double left = deadline - clock_.NowMilliseconds(); left > 0) {
      wake_.wait_for(lock, std::chrono::duration<double, std::milli>(left), woken);
    }
    woken_ = false;
    return true;
  }
  void wake() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      woken_ = true;
    }
    wake_.notify_all();
  }
  std::vector<TRect> displays() override { return {Bounds(0, 0, 1, 1)}; }
  platform::Bitmap capture_desktop(const TRect& rect) override { return platform::Bitmap(rect.Width(), rect.Height()); }
  Result<std::unique_ptr<ui::WindowDriver>> create_window(const ui::WindowSpec&) override {
    return Error{1, "no windows here"};
  }
  void set_cursor_visible(bool) override {}
  void warp_pointer(TPoint) override {}
  ui::BackendCapabilities capabilities() const override { return {}; }

 private:
  HighResolutionClock clock_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool woken_ = false;
};

// The loop, the fade clock and the library of one run: the device in real
// time, or the headless sink in virtual time.
struct Player {
  std::unique_ptr<ui::Loop> loop;
  ui::HeadlessBackend* headless = nullptr;
  std::unique_ptr<FadeClock> fade_clock;
  std::unique_ptr<SoundLibrary> library;
  std::optional<Error> wav_error;

  void Headless(const std::string& wav) {
    auto backend = std::make_unique<ui::HeadlessBackend>();
    headless = backend.get();
    loop = std::make_unique<ui::Loop>(std::move(backend));
    fade_clock = std::make_unique<VirtualFadeClock>(*headless);
    library = std::make_unique<SoundLibrary>(
        *loop,
        [this, wav](media::AudioEngine& engine) -> Result<std::unique_ptr<media::AudioOutput>> {
          auto sink = std::make_unique<media::HeadlessSink>(engine, *headless, media::SinkOptions{wav, nullptr});
          wav_error = sink->WavError();
          return std::unique_ptr<media::AudioOutput>(std::move(sink));
        },
        *fade_clock, media::SoundFontPath());
    InitSoundLibrary(*library);
  }

  // False when there is no audio device.
  bool Device() {
    loop = std::make_unique<ui::Loop>(std::make_unique<RealTimeBackend>());
    fade_clock = std::make_unique<RealFadeClock>();
    library = std::make_unique<SoundLibrary>(*loop, media::OpenAudioDevice, *fade_clock, media::SoundFontPath());
    InitSoundLibrary(*library);
    return SoundLibraryReady();
  }

  // Finishes the WAV file; its error, if any.
  std::optional<Error> Finish() {
    if (auto* sink = dynamic_cast<media::HeadlessSink*>(library->output())) {
      if (const Status s = sink->Finish(); !s) return s.error();
    }
    return std::nullopt;
  }

  // The sounds go first, then the library, the clock and the loop.
  void Reset() {
    library.reset();
    fade_clock.reset();
    loop.reset();
    headless = nullptr;
  }
  ~Player() { Reset(); }
};

int Run(const std::vector<std::string>& args) {
  std::string problem;
  const std::optional<Job> job = Parse(args, problem);
  if (!job) return usage_error(kSoundUsage, problem);

  Player player;
  if (!job->out.empty()) {
    player.Headless(job->out);
    if (player.wav_error) {
      std::fprintf(stderr, "diascope sound: %s: %s\n", job->out.c_str(), player.wav_error->text.c_str());
      return 1;
    }
  } else if (!player.Device()) {
    // The sound is still opened and run, on virtual time: what it would
    // have done is reported all the same.
    std::fprintf(stderr, "diascope sound: no audio device: nothing is heard\n");
    player.Reset();
    player.Headless("");
  }

  TSound sound(*player.library, job->file, 0);
  sound.SetLoop(job->loop);
  const bool opened = sound.Open();
  JsonWriter opening(JsonLayout::Compact);
  opening.BeginObject();
  opening.Key("Open").Bool(opened);
  opening.Key("IsMidi").Bool(sound.IsMidi);
  opening.Key("Length").Int(sound.Length());
  opening.EndObject();
  std::printf("%s\n", opening.str().c_str());
  std::fflush(stdout);
  if (!opened) return 1;

  bool ended = false, over = false;
  sound.OnEnd = [&](TSound*) { ended = true; };
  ui::Timer stop_after(*player.loop);
  stop_after.OnTimer = [&] { over = true; };
  if (sound.Play(job->volume, job->paused, job->start)) {
    if (job->fade_to) sound.FadeUp(*job->fade_time, *job->fade_to);
    if (job->duration) {
      // A timer of 0 ms never fires: a duration of 0 ends at once.
      over = *job->duration == 0;
      stop_after.SetInterval(static_cast<uint32_t>(*job->duration));
      stop_after.SetEnabled(!over);
    }
    player.loop->RunUntil([&] { return ended || over; });
  }

  JsonWriter result(JsonLayout::Compact);
  result.BeginObject();
  result.Key("Position").Int(sound.GetPosition());
  result.Key("Volume").Int(sound.GetVolume());
  result.Key("Ended").Bool(ended);
  result.EndObject();
  std::printf("%s\n", result.str().c_str());
  sound.Close();
  if (const std::optional<Error> e = player.Finish()) {
    std::fprintf(stderr, "diascope sound: %s: %s\n", job->out.c_str(), e->text.c_str());
    return 1;
  }
  return 0;
}

Registration reg({"sound",
                  "sound FILE [--volume V] [--start MS] [--paused] [--loop] [--fade-to V --fade-time MS] "
                  "[--duration MS] [-o OUT.wav] : play a sound file as a slide's sound and report it as JSON",
                  &Run});

}  // namespace
}  // namespace diascope::cli
