// diascope export FILE -o OUT.mp4 [--size WxH] [--fps N] [--duration MS | --passes N] [--silent] [--crf Q]
//
// Presents FILE (a show file, or a program carrying a show package) on the
// headless back end, as `simulate` does, and keeps what the screen shows at
// every 1000/N ms of virtual time as the frames of a video file: frame k is
// the screen at k * 1000 / N ms, the picture `simulate --snapshot` writes for
// that time. Its sound track is what the headless sink mixes of the show's
// sounds and the clips' sound over the same time.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "arguments.h"
#include "command.h"
#include "document/slide.h"
#include "document/slide_show.h"
#include "platform/media/audio_output.h"
#include "platform/media/sound_font.h"
#include "platform/media/video_encoder.h"
#include "platform/system/program_names.h"
#include "platform/system/screen.h"
#include "platform/ui/headless_backend.h"
#include "platform/ui/loop.h"
#include "present_file.h"
#include "presentation/presentation_video.h"
#include "presentation/run_show.h"
#include "presentation/slide_sound_control.h"
#include "render/picture_loader.h"
#include "sound/fade_thread.h"
#include "sound/sound_library.h"

namespace diascope::cli {
namespace {

const CommandUsage kExportUsage{
    "export",
    "export FILE -o OUT.mp4|OUT.mkv|OUT.webm [--size WxH] [--fps N] [--duration MS | --passes N]\n"
    "                [--silent] [--crf Q]"};

// The size of a show that gives none.
constexpr TSize kDefaultSize{1920, 1080};
// What every painted frame costs in virtual time: the same as `simulate`'s
// default, so that both show the same picture at the same time.
constexpr double kFrameCost = 10;
constexpr long long kMaxFps = 240;
constexpr long long kMaxCrf = 51;
constexpr long long kMaxDuration = 24LL * 3600 * 1000;
constexpr long long kMaxPasses = 1000;

struct Job {
  std::string file;
  std::string out;
  media::VideoContainer container = media::VideoContainer::Mp4;
  std::optional<TSize> size;
  int fps = 30;
  std::optional<int64_t> duration;  // ms; none: by passes
  int passes = 1;
  bool silent = false;
  int crf = 20;
};

std::optional<long long> Ranged(const std::string* v, long long lowest, long long highest) {
  if (!v) return std::nullopt;
  const std::optional<long long> n = parse_integer(*v);
  if (!n || *n < lowest || *n > highest) return std::nullopt;
  return n;
}

std::optional<Job> ParseArgs(const std::vector<std::string>& args, std::string& problem) {
  Job job;
  bool passes_given = false;
  ArgumentReader in(args);
  while (!in.done()) {
    const std::string& a = in.next();
    if (a == "-o") {
      const std::string* v = in.value();
      if (!v || v->empty()) return std::nullopt;
      job.out = *v;
    } else if (a == "--size") {
      const std::string* v = in.value();
      const std::optional<TSize> size = v ? parse_image_size(*v) : std::nullopt;
      if (!size) return std::nullopt;
      if (size->Width % 2 || size->Height % 2) {
        problem = "--size needs even numbers (the encoders work on blocks of 2 x 2 pixels)";
        return std::nullopt;
      }
      job.size = *size;
    } else if (a == "--fps") {
      const auto n = Ranged(in.value(), 1, kMaxFps);
      if (!n) return std::nullopt;
      job.fps = static_cast<int>(*n);
    } else if (a == "--duration") {
      const auto n = Ranged(in.value(), 1, kMaxDuration);
      if (!n) return std::nullopt;
      job.duration = *n;
    } else if (a == "--passes") {
      const auto n = Ranged(in.value(), 1, kMaxPasses);
      if (!n) return std::nullopt;
      job.passes = static_cast<int>(*n);
      passes_given = true;
    } else if (a == "--crf") {
      const auto n = Ranged(in.value(), 0, kMaxCrf);
      if (!n) return std::nullopt;
      job.crf = static_cast<int>(*n);
    } else if (a == "--silent") {
      job.silent = true;
    } else if (job.file.empty() && !a.empty() && a[0] != '-') {
      job.file = a;
    } else {
      return std::nullopt;
    }
  }
  if (job.file.empty() || job.out.empty()) return std::nullopt;
  if (job.duration && passes_given) {
    problem = "give --duration or --passes, not both";
    return std::nullopt;
  }
  const std::optional<media::VideoContainer> container = media::ContainerForName(job.out);
  if (!container) {
    problem = "the output's name must end in .mp4, .mkv or .webm";
    return std::nullopt;
  }
  job.container = *container;
  return job;
}

std::string Clock(double seconds) {
  const long long s = std::llround(std::max(0.0, seconds));
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
  return text;
}

// The bar on stderr: percent, frames, time taken and time left. Only on a
// terminal; elsewhere nothing is written until the end.
class Progress {
 public:
  Progress() : shown_(::isatty(STDERR_FILENO) == 1), start_(std::chrono::steady_clock::now()) {}

  void Update(double fraction, int64_t frames) {
    if (!shown_) return;
    const auto now = std::chrono::steady_clock::now();
    if (frames > 1 && now - last_ < std::chrono::milliseconds(200)) return;
    last_ = now;
    fraction = std::clamp(fraction, 0.0, 1.0);
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    const std::string left = fraction > 0.01 ? Clock(elapsed / fraction - elapsed) : "?";
    constexpr int kWidth = 30;
    const int filled = static_cast<int>(fraction * kWidth);
    std::fprintf(stderr, "\r[%s%s] %3d%%  %lld frames  %s taken  %s left\033[K",
                 std::string(static_cast<size_t>(filled), '#').c_str(),
                 std::string(static_cast<size_t>(kWidth - filled), '.').c_str(), static_cast<int>(fraction * 100),
                 static_cast<long long>(frames), Clock(elapsed).c_str(), left.c_str());
    std::fflush(stderr);
  }

  void Clear() {
    if (shown_) std::fprintf(stderr, "\r\033[K");
  }

 private:
  bool shown_;
  std::chrono::steady_clock::time_point start_, last_;
};

// The run is over: thrown from the presentation's handlers to end it.
struct ExportEnd {};

// Sees where a pass ends (a change to the first slide after the passes
// asked for) and whether the slide on screen waits for something that
// never comes in an export (a key). `end` ends the run.
class ExportTrace : public PresentationTrace {
 public:
  // `passes`: none when the video's length is given instead.
  ExportTrace(std::optional<int> passes, std::function<void()> end) : passes_(passes), end_(std::move(end)) {}

  void SlideChangeStarted(int32_t index) override {
    waits_for_key_ = false;
    if (passes_ && index == 0 && ++starts_of_first_ > *passes_) end_();
  }
  void SlideShown(int32_t index, int32_t, int, int) override { shown_ = index; }
  void WaitsForKey() override { waits_for_key_ = true; }

  bool WaitingForKey() const { return waits_for_key_; }
  int32_t ShownIndex() const { return shown_; }

 private:
  std::optional<int> passes_;
  std::function<void()> end_;
  int starts_of_first_ = 0;
  int32_t shown_ = -1;
  bool waits_for_key_ = false;
};

// The show has something to hear: a slide with a sound of its own, or a
// video clip (whose sound, if any, is known only when it plays).
bool HasSound(TSlideShow& show) {
  for (int i = 0; i < show.Slides->Count(); ++i) {
    const TSlide& s = *show.Slides->Slide(i);
    if (s.ForeSound->Play_Sound || s.BackSound->Play_Sound || IsMovieSlide(s)) return true;
  }
  return false;
}

class Exporter {
 public:
  explicit Exporter(const Job& job)
      : job_(job), trace_(job.duration ? std::nullopt : std::optional<int>(job.passes), [this] { End(); }) {}

  // Presents the show (with the extraction component of its package, if
  // any) into the video; the exit status (0, or 1 when the video could not
  // be written).
  int Run(TSlideShow& show, platform::TZipMaster* zip) {
    if (show.Slides->Count() == 0) {
      std::fprintf(stderr, "diascope export: %s: the show has no slides\n", job_.file.c_str());
      return 1;
    }
    TSize size = job_.size.value_or(show.DesignSize);
    // The encoders want even sizes: an odd design size gains a pixel.
    size.Width += size.Width % 2;
    size.Height += size.Height % 2;
    platform::set_screen_size(size);
    size_ = size;
    // A silent export, or a show with nothing to hear, has no sound track.
    const bool sound = !job_.silent && HasSound(show);

    auto encoder = media::VideoEncoder::create(job_.out, {job_.container, size, job_.fps, job_.crf, sound});
    if (!encoder) {
      std::fprintf(stderr, "diascope export: %s\n", encoder.error().text.c_str());
      return 1;
    }
    encoder_ = std::move(encoder).value();

    ui::HeadlessOptions options;
    options.screen = size;
    options.frame_cost = kFrameCost;
    auto backend = std::make_unique<ui::HeadlessBackend>(std::move(options));
    backend_ = backend.get();
    ui::Loop loop(std::move(backend));
    // The show's sounds and the clips' sound are mixed on a headless sink
    // in virtual time, as `simulate` plays them; what it mixes is the
    // sound track.
    VirtualFadeClock fade_clock(*backend_);
    SoundLibrary library(
        loop,
        [this](media::AudioEngine& engine) -> Result<std::unique_ptr<media::AudioOutput>> {
          auto sink = std::make_unique<media::HeadlessSink>(engine, *backend_, media::SinkOptions{"", &mixed_});
          sink_ = sink.get();
          return std::unique_ptr<media::AudioOutput>(std::move(sink));
        },
        fade_clock, media::SoundFontPath());
    SlideSoundControl sound_control(library);
    PresentationVideoPlayer video(loop, &trace_, &library.audio());
    PresentationParts parts;
    parts.trace = &trace_;
    parts.video = &video;
    parts.sound = &sound_control;
    // The track starts with the video, whatever plays first.
    if (sound && !library.audio().Open()) {
      std::fprintf(stderr, "diascope export: the sound cannot be mixed\n");
      return 1;
    }
    estimate_ = job_.duration ? static_cast<double>(*job_.duration) : job_.passes * PassEstimate(show);
    ScheduleFrame(0);
    try {
      // The saver's Silent setting is the screen saver's: an export plays
      // the show's sounds unless told not to.
      RunShow(loop, show, zip, parts, !sound);
    } catch (const ExportEnd&) {
    }
    video.Close();
    progress_.Clear();
    if (failure_) {
      std::fprintf(stderr, "diascope export: %s\n", failure_->text.c_str());
      return 1;
    }
    if (const Status done = encoder_->finish(); !done) {
      std::fprintf(stderr, "diascope export: %s\n", done.error().text.c_str());
      return 1;
    }
    if (stalled_)
      std::fprintf(stderr,
                   "diascope export: slide %d waits for a key press; the video ends there (--duration gives it a "
                   "length)\n",
                   trace_.ShownIndex() + 1);
    const int64_t frames = encoder_->frames();
    std::printf("%s: %.3f s, %dx%d, %lld frames at %d fps%s\n", job_.out.c_str(),
                static_cast<double>(frames) / job_.fps, size.Width, size.Height, static_cast<long long>(frames),
                job_.fps, sound ? ", with sound" : "");
    return 0;
  }

 private:
  double FrameTime(int64_t k) const { return static_cast<double>(k) * 1000.0 / job_.fps; }

  void ScheduleFrame(int64_t k) {
    backend_->ScheduleAction(FrameTime(k), [this, k] { TakeFrame(k); });
  }

  // The screen at frame k's time becomes frame k, after the sound up to
  // that time.
  void TakeFrame(int64_t k) {
    if (job_.duration && FrameTime(k) >= static_cast<double>(*job_.duration)) End();
    if (!job_.duration && trace_.WaitingForKey()) {
      stalled_ = true;
      End();
    }
    Hand(AddSound(FrameTime(k)));
    const platform::Bitmap& screen = backend_->Screen();
    if (k > 0 && screen == last_) {
      Hand(encoder_->repeat_frame());
    } else {
      last_ = screen.empty() ? platform::Bitmap(size_.Width, size_.Height) : screen;
      Hand(encoder_->add_frame(last_));
    }
    progress_.Update(FrameTime(k + 1) / estimate_, k + 1);
    ScheduleFrame(k + 1);
  }

  // The sound track up to virtual time `t`: what the sink has mixed by
  // then.
  Status AddSound(double t) {
    if (!sink_) return {};
    sink_->MixUpTo(t);
    const Status added = encoder_->add_sound(mixed_.data(), static_cast<int64_t>(mixed_.size() / media::kChannels));
    mixed_.clear();
    return added;
  }

  void Hand(const Status& taken) {
    if (taken) return;
    failure_ = taken.error();
    throw ExportEnd{};
  }

  // Ends the run: the sound track is completed to the end of the last
  // frame (the sounds playing now play on to there) while the sounds are
  // still there, then the presentation is left.
  [[noreturn]] void End() {
    if (!failure_) {
      if (const Status added = AddSound(FrameTime(encoder_->frames())); !added) failure_ = added.error();
    }
    throw ExportEnd{};
  }

  // How long a pass should take, for the progress bar: the due slides'
  // own times, and the start.
  static double PassEstimate(TSlideShow& show) {
    double total = 260;
    for (int i = 0; i < show.Slides->Count(); ++i) {
      const TSlide& s = *show.Slides->Slide(i);
      if (i == 0 || s.Schedule->IsDue()) total += std::max<int32_t>(s.Additional_Time, 1);
    }
    return total;
  }

  const Job& job_;
  ExportTrace trace_;
  Progress progress_;
  TSize size_;
  std::unique_ptr<media::VideoEncoder> encoder_;
  ui::HeadlessBackend* backend_ = nullptr;
  media::HeadlessSink* sink_ = nullptr;
  std::vector<float> mixed_;  // mixed and not yet handed to the encoder
  platform::Bitmap last_;
  double estimate_ = 1;
  std::optional<Error> failure_;
  bool stalled_ = false;
};

int RunExport(const std::vector<std::string>& args) {
  std::string problem;
  const std::optional<Job> job = ParseArgs(args, problem);
  if (!job) return usage_error(kExportUsage, problem);
  std::setlocale(LC_TIME, "");
  // A show without a design size of its own takes the video's size.
  platform::set_screen_size(job->size.value_or(kDefaultSize));
  platform::SetProgramFile(job->file);
  Exporter exporter(*job);
  int written = 1;
  const int status = PresentFile(
      "export", job->file, [&](TSlideShow& show, platform::TZipMaster* zip) { written = exporter.Run(show, zip); });
  return written != 0 ? 1 : status;
}

Registration reg({"export",
                  "export FILE -o OUT.mp4|OUT.mkv|OUT.webm [--size WxH] [--fps N] [--duration MS | --passes N] "
                  "[--silent] [--crf Q] : present a show on virtual time into a video file",
                  &RunExport});

}  // namespace
}  // namespace diascope::cli
