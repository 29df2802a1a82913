// diascope export FILE -o OUT.mp4 [--size WxH] [--fps N] [--duration MS | --passes N] [--silent] [--crf Q]
//
// Presents FILE (a show file, or a program carrying a show package) on the
// headless back end, as `simulate` does, and keeps what the screen shows at
// every 1000/N ms of virtual time as the frames of a video file: frame k is
// the screen at k * 1000 / N ms, the picture `simulate --snapshot` writes for
// that time.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "arguments.h"
#include "command.h"
#include "document/slide.h"
#include "document/slide_show.h"
#include "platform/media/video_encoder.h"
#include "platform/system/program_names.h"
#include "platform/system/screen.h"
#include "platform/ui/headless_backend.h"
#include "platform/ui/loop.h"
#include "present_file.h"
#include "presentation/presentation_video.h"
#include "presentation/run_show.h"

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
// never comes in an export (a key).
class ExportTrace : public PresentationTrace {
 public:
  // `passes`: none when the video's length is given instead.
  explicit ExportTrace(std::optional<int> passes) : passes_(passes) {}

  void SlideChangeStarted(int32_t index) override {
    if (passes_ && index == 0 && ++starts_of_first_ > *passes_) throw ExportEnd{};
  }
  void SlideShown(int32_t index, int32_t, int, int) override {
    shown_ = index;
    waits_ = true;
  }
  void TimerArmed(uint32_t) override { waits_ = false; }
  void VideoStarted(const std::string&, TSize) override { waits_ = false; }

  // The slide on screen has armed no timer and plays no clip: only a key
  // (or a sound the export does not play) would end it.
  bool Waiting() const { return waits_; }
  int32_t ShownIndex() const { return shown_; }

 private:
  std::optional<int> passes_;
  int starts_of_first_ = 0;
  int32_t shown_ = -1;
  bool waits_ = false;
};

class Exporter {
 public:
  explicit Exporter(const Job& job) : job_(job), trace_(job.duration ? std::nullopt : std::optional<int>(job.passes)) {}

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

    auto encoder = media::VideoEncoder::create(job_.out, {job_.container, size, job_.fps, job_.crf});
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
    PresentationVideoPlayer video(loop, &trace_);
    PresentationParts parts;
    parts.trace = &trace_;
    parts.video = &video;
    estimate_ = job_.duration ? static_cast<double>(*job_.duration) : job_.passes * PassEstimate(show);
    ScheduleFrame(0);
    try {
      RunShow(loop, show, zip, parts, job_.silent);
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
    std::printf("%s: %.3f s, %dx%d, %lld frames at %d fps\n", job_.out.c_str(), static_cast<double>(frames) / job_.fps,
                size.Width, size.Height, static_cast<long long>(frames), job_.fps);
    return 0;
  }

 private:
  double FrameTime(int64_t k) const { return static_cast<double>(k) * 1000.0 / job_.fps; }

  void ScheduleFrame(int64_t k) {
    backend_->ScheduleAction(FrameTime(k), [this, k] { TakeFrame(k); });
  }

  // The screen at frame k's time becomes frame k.
  void TakeFrame(int64_t k) {
    if (job_.duration && FrameTime(k) >= static_cast<double>(*job_.duration)) throw ExportEnd{};
    if (!job_.duration && trace_.Waiting()) {
      stalled_ = true;
      throw ExportEnd{};
    }
    const platform::Bitmap& screen = backend_->Screen();
    Status taken;
    if (k > 0 && screen == last_) {
      taken = encoder_->repeat_frame();
    } else {
      last_ = screen.empty() ? platform::Bitmap(size_.Width, size_.Height) : screen;
      taken = encoder_->add_frame(last_);
    }
    if (!taken) {
      failure_ = taken.error();
      throw ExportEnd{};
    }
    progress_.Update(FrameTime(k + 1) / estimate_, k + 1);
    ScheduleFrame(k + 1);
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
