// diascope simulate FILE [--screen WxH] [--until MS] [--frame-cost MS] [--input SPEC]...
//                   [--snapshot MS:OUT.png]... [--password off|refuse|accept|cancel] [--silent 0|1]
//                   [--wav OUT.wav]
//
// Presents FILE (a show file, or a program carrying a show package, which is
// unpacked and cleaned up as in run mode) on the headless back end, from
// virtual time 0 until the presentation window closes or --until is
// reached, and prints what the presentation does, one JSON object a line.
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "arguments.h"
#include "command.h"
#include "present_file.h"
#include "common/cp1252.h"
#include "document/json_writer.h"
#include "document/slide_show.h"
#include "platform/graphics/png_io.h"
#include "platform/media/audio_output.h"
#include "platform/media/sound_font.h"
#include "platform/system/program_names.h"
#include "platform/system/screen.h"
#include "platform/ui/headless_backend.h"
#include "platform/ui/keys.h"
#include "platform/ui/loop.h"
#include "presentation/go_to_slide_form.h"
#include "presentation/popup_menu.h"
#include "presentation/presentation_video.h"
#include "presentation/run_show.h"
#include "presentation/slide_sound_control.h"
#include "sound/fade_thread.h"
#include "sound/sound_library.h"

namespace diascope::cli {
namespace {

// Parses the command line into a Job and builds a Simulation on a headless back end, whose virtual
// clock replaces real time. The scripted inputs, the snapshots and the time limit are queued on
// that clock before the show starts, so a run needs no user. PresentFile then loads the show and
// hands it to Simulation::Present. One JsonTrace receives the reports of the show, the video
// player and the sounds, and prints each on stdout with the loop's time, while error messages go
// to stderr. The WAV file is completed after the show has ended, and its result counts towards the
// exit status.
const CommandUsage kSimulateUsage{
    "simulate",
    "simulate FILE [--screen WxH] [--until MS] [--frame-cost MS] [--input SPEC]...\n"
    "                [--snapshot MS:OUT.png]... [--password off|refuse|accept|cancel] [--silent 0|1]\n"
    "                [--wav OUT.wav]\n"
    "  SPEC: MS:key:VK | MS:move:X,Y | MS:button:left|right|middle | MS:menu:ITEM|none | MS:goto:INDEX|cancel"};

// One --input, in one of three forms: an event for the back end, an answer to the popup menu, or
// an answer to the Go To Slide dialog. The Simulation constructor tests event first, then go_to,
// and takes whatever is left as a menu answer, so a new form needs its own test there. An empty
// choice stands for the item "none".
struct Input {
  double at = 0;
  std::optional<ui::Event> event;
  bool menu = false;
  std::optional<PopupChoice> choice;
  bool go_to = false;
  std::optional<int32_t> slide;  // the Go To Slide dialog's choice; none: Cancel
};

struct Snapshot {
  double at = 0;
  std::string path;
};

struct Job {
  std::string file;
  TSize screen{1024, 768};
  // In milliseconds of virtual time, so a show that does not close by itself is cut off after ten
  // minutes.
  double until = 600000;
  double frame_cost = 10;
  std::vector<Input> inputs;
  std::vector<Snapshot> snapshots;
  // Kept as the option's word. ParseArgs lets only four words through, which is why
  // SimulatedPassword has no branch for an unknown mode.
  std::string password = "off";
  std::optional<bool> silent;
  std::string wav;  // what the sink mixes, from the start; empty: not kept
};

// Accepts a number that fills the whole string: for "10ms" the %c picks up the "m", sscanf returns
// 2 and the text is refused. The range test also turns away NaN and infinity. `out` may already be
// overwritten when the result is false, so a caller has to give up then.
bool ParseNumber(const std::string& s, double& out) {
  char extra = 0;
  return std::sscanf(s.c_str(), "%lf%c", &out, &extra) == 1 && out >= 0 && out < 1e12;
}

// An empty result has two meanings, told apart by `ok`: true for "none", false for an unknown
// name. Names must match the captions exactly, case included; the trace prints the same captions
// in its "menu" lines.
std::optional<PopupChoice> MenuChoiceNamed(const std::string& name, bool& ok) {
  ok = true;
  for (PopupChoice c : {PopupChoice::Back, PopupChoice::Forward, PopupChoice::GoToSlide, PopupChoice::Pause,
                        PopupChoice::Stop}) {
    if (name == PopupChoiceCaption(c)) return c;
  }
  ok = name == "none";
  return std::nullopt;
}

// Splits at the first two colons, so "2500:key:27" becomes time 2500, kind "key" and value "27".
// Anything malformed gives an empty result, which ParseArgs turns into a usage error.
std::optional<Input> ParseInput(const std::string& spec) {
  const size_t a = spec.find(':');
  if (a == std::string::npos) return std::nullopt;
  const size_t b = spec.find(':', a + 1);
  if (b == std::string::npos) return std::nullopt;
  Input in;
  if (!ParseNumber(spec.substr(0, a), in.at)) return std::nullopt;
  const std::string kind = spec.substr(a + 1, b - a - 1), value = spec.substr(b + 1);
  if (kind == "key") {
    const auto vk = parse_integer(value);
    // The range is that of uint16_t, so the cast below loses nothing.
    if (!vk || *vk < 0 || *vk > 0xFFFF) return std::nullopt;
    in.event = ui::KeyEvent{0, static_cast<uint16_t>(*vk), {}, true};
  } else if (kind == "move") {
    int x = 0, y = 0;
    char comma = 0, extra = 0;
    // Exactly three conversions mean X, a separator and Y with nothing after them: "640,360" gives
    // 3 and "640,360px" gives 4. "640;360" also gives 3, hence the separate test for the comma.
    if (std::sscanf(value.c_str(), "%d%c%d%c", &x, &comma, &y, &extra) != 3 || comma != ',') return std::nullopt;
    in.event = ui::MouseMoveEvent{0, x, y, {}};
  } else if (kind == "button") {
    // Has no initial value; the final else returns, so the event below is built only after one of
    // the branches has set it.
    ui::TMouseButton button;
    if (value == "left") {
      button = ui::TMouseButton::mbLeft;
    } else if (value == "right") {
      button = ui::TMouseButton::mbRight;
    } else if (value == "middle") {
      button = ui::TMouseButton::mbMiddle;
    } else {
      return std::nullopt;
    }
    in.event = ui::MouseButtonEvent{0, button, 0, 0, {}, true};
  } else if (kind == "menu") {
    bool ok = false;
    in.menu = true;
    in.choice = MenuChoiceNamed(value, ok);
    if (!ok) return std::nullopt;
  } else if (kind == "goto") {
    in.go_to = true;
    if (value != "cancel") {
      const auto index = parse_integer(value);
      // -1 passes as an index of its own and is not the same as "cancel", which leaves `slide`
      // empty.
      if (!index || *index < -1 || *index > INT32_MAX) return std::nullopt;
      in.slide = static_cast<int32_t>(*index);
    }
  } else {
    return std::nullopt;
  }
  return in;
}

// Repeated --input and --snapshot options add up, while for the other options the last one wins.
// The first word without a leading dash is FILE; a second such word reaches the final else and is
// refused.
std::optional<Job> ParseArgs(const std::vector<std::string>& args) {
  Job job;
  ArgumentReader in(args);
  while (!in.done()) {
    const std::string& a = in.next();
    const bool takes_value = a == "--screen" || a == "--until" || a == "--frame-cost" || a == "--input" ||
                             a == "--snapshot" || a == "--password" || a == "--silent" || a == "--wav";
    // Stays null for an option whose value is missing. Each option branch requires `v`, and the
    // FILE branch refuses a leading dash, so that option ends in the final else as an error.
    const std::string* v = takes_value ? in.value() : nullptr;
    if (a == "--screen" && v) {
      const std::optional<TSize> screen = parse_image_size(*v);
      if (!screen) return std::nullopt;
      job.screen = *screen;
    } else if (a == "--until" && v) {
      if (!ParseNumber(*v, job.until)) return std::nullopt;
    } else if (a == "--frame-cost" && v) {
      if (!ParseNumber(*v, job.frame_cost)) return std::nullopt;
    } else if (a == "--input" && v) {
      std::optional<Input> input = ParseInput(*v);
      if (!input) return std::nullopt;
      job.inputs.push_back(*input);
    } else if (a == "--snapshot" && v) {
      // Only the first colon separates, so the path may contain more of them: "1500:a:b.png" is
      // time 1500 and path "a:b.png". An empty path is refused.
      const size_t colon = v->find(':');
      Snapshot s;
      if (colon == std::string::npos || !ParseNumber(v->substr(0, colon), s.at) || colon + 1 == v->size())
        return std::nullopt;
      s.path = v->substr(colon + 1);
      job.snapshots.push_back(s);
    } else if (a == "--password" && v) {
      job.password = *v;
      if (job.password != "off" && job.password != "refuse" && job.password != "accept" && job.password != "cancel")
        return std::nullopt;
    } else if (a == "--silent" && v) {
      if (*v != "0" && *v != "1") return std::nullopt;
      job.silent = *v == "1";
    } else if (a == "--wav" && v && !v->empty()) {
      job.wav = *v;
    } else if (job.file.empty() && !a.empty() && a[0] != '-') {
      job.file = a;
    } else {
      return std::nullopt;
    }
  }
  if (job.file.empty()) return std::nullopt;
  return job;
}

// The password check a run is given: refused every time, accepted, or
// refused once (a cancelled dialog) and then accepted.
class SimulatedPassword : public PasswordVerifier {
 public:
  explicit SimulatedPassword(std::string mode) : mode_(std::move(mode)) {}
  bool Verify() override {
    if (mode_ == "refuse") return false;
    // The post-increment compares the count before this call: 0 > 0 refuses the first time, 1 > 0
    // accepts from the second call on.
    if (mode_ == "cancel") return calls_++ > 0;
    return true;
  }

 private:
  std::string mode_;
  int calls_ = 0;
};

// Writes each event as a line of JSON with its virtual time.
class JsonTrace : public PresentationTrace {
 public:
  // Keeps only a reference, so the loop must outlive the trace; Simulation declares loop_ before
  // trace_ for that.
  explicit JsonTrace(ui::Loop& loop) : loop_(loop) {}

  void Started(int32_t slides, TSize screen) override {
    JsonWriter w = Begin("start");
    w.Key("slides").Int(slides);
    w.Key("screen").BeginArray();
    w.Int(screen.Width);
    w.Int(screen.Height);
    w.EndArray();
    End(w);
  }
  void SlideShown(int32_t index, int32_t number, int entry, int frames) override {
    JsonWriter w = Begin("slide");
    w.Key("index").Int(index);
    w.Key("number").Int(number);
    w.Key("entry").Int(entry);
    w.Key("frames").Int(frames);
    End(w);
  }
  void TimerArmed(uint32_t interval) override {
    JsonWriter w = Begin("timer");
    w.Key("interval").Int(interval);
    End(w);
  }
  void VideoStarted(const std::string& name, TSize size) override { Video("start", name, size); }
  void VideoEnded(const std::string& name, TSize size) override { Video("end", name, size); }
  void KeyInput(uint16_t key) override {
    JsonWriter w = Begin("input");
    w.Key("what").String("key");
    w.Key("key").Int(key);
    End(w);
  }
  void MoveInput(int32_t x, int32_t y) override {
    JsonWriter w = Begin("input");
    w.Key("what").String("move");
    w.Key("x").Int(x);
    w.Key("y").Int(y);
    End(w);
  }
  void ButtonInput(ui::TMouseButton button) override {
    JsonWriter w = Begin("input");
    w.Key("what").String("button");
    w.Key("button").String(button == ui::TMouseButton::mbLeft    ? "left"
                           : button == ui::TMouseButton::mbRight ? "right"
                                                                 : "middle");
    End(w);
  }
  void MenuChosen(PopupChoice choice) override {
    JsonWriter w = Begin("menu");
    w.Key("item").String(PopupChoiceCaption(choice));
    End(w);
  }
  void GoToChosen(int32_t index) override {
    JsonWriter w = Begin("goto");
    w.Key("index").Int(index);
    End(w);
  }
  void StopRequested() override { Plain("stop"); }
  void Closed() override { Plain("close"); }
  void Sound(uint8_t kind, SoundAction action, const std::string& file, int32_t position, int volume,
             bool loop) override {
    JsonWriter w = Begin("sound");
    w.Key("kind").Int(kind);
    switch (action) {
      case SoundAction::Start:
        w.Key("action").String("start");
        // File names arrive in code page 1252 and are converted to UTF-8 for the JSON line.
        w.Key("file").String(Cp1252ToUtf8(file));
        w.Key("position").Int(position);
        w.Key("volume").Int(volume);
        w.Key("loop").Bool(loop);
        break;
      case SoundAction::Volume:
        w.Key("action").String("volume");
        w.Key("volume").Int(volume);
        break;
      case SoundAction::Loop:
        w.Key("action").String("loop");
        w.Key("loop").Bool(loop);
        break;
      case SoundAction::End: w.Key("action").String("end"); break;
      case SoundAction::Stop: w.Key("action").String("stop"); break;
    }
    End(w);
  }
  // Not part of PresentationTrace: Simulation calls it itself when the time limit ends the run.
  void Until() { Plain("until"); }

 private:
  // Starts a line with the fields that each event shares and leaves the object open; the caller
  // adds its own keys and must pass the writer to End, which closes and prints it. The time is cut
  // to whole milliseconds, so 1499.9 is printed as 1499.
  JsonWriter Begin(const char* event) {
    JsonWriter w(JsonLayout::Compact);
    w.BeginObject();
    w.Key("t").Int(static_cast<int64_t>(loop_.Now()));
    w.Key("event").String(event);
    return w;
  }
  static void End(JsonWriter& w) {
    w.EndObject();
    std::fprintf(stdout, "%s\n", w.str().c_str());
    // Pushes each line out as it happens, so a reader on a pipe can follow the run and nothing is
    // left in the buffer if the process dies.
    std::fflush(stdout);
  }
  void Plain(const char* event) {
    JsonWriter w = Begin(event);
    End(w);
  }
  void Video(const char* action, const std::string& name, TSize size) {
    JsonWriter w = Begin("video");
    w.Key("action").String(action);
    w.Key("file").String(Cp1252ToUtf8(name));
    w.Key("width").Int(size.Width);
    w.Key("height").Int(size.Height);
    End(w);
  }
  ui::Loop& loop_;
};

// Thrown by the scheduled time limit to leave the running loop and caught in Present. It does not
// derive from std::exception, so a handler for that type on the way does not swallow it.
struct UntilReached {};

// Owns everything one run needs and wires it together through raw pointers and references, so the
// order of its members matters. Use it in three steps: construct it, let PresentFile call Present,
// then call FinishWav before it is destroyed.
class Simulation {
 public:
  explicit Simulation(const Job& job) : job_(job) {
    ui::HeadlessOptions options;
    options.screen = job.screen;
    options.frame_cost = job.frame_cost;
    auto backend = std::make_unique<ui::HeadlessBackend>(std::move(options));
    // Taken before the move below hands ownership to the loop; the pointer is good as long as
    // loop_ lives.
    backend_ = backend.get();
    loop_ = std::make_unique<ui::Loop>(std::move(backend));
    trace_ = std::make_unique<JsonTrace>(*loop_);
    password_ = std::make_unique<SimulatedPassword>(job.password);

    parts_.trace = trace_.get();
    parts_.menu = &menu_;
    parts_.go_to = &go_to_;
    // The show's sounds and the clips' sound play on a headless sink, in
    // virtual time, unless the run is silent (the saver's setting, or
    // --silent).
    fade_clock_ = std::make_unique<VirtualFadeClock>(*backend_);
    sound_library_ = std::make_unique<SoundLibrary>(
        *loop_,
        [this](media::AudioEngine& engine) -> Result<std::unique_ptr<media::AudioOutput>> {
          auto sink = std::make_unique<media::HeadlessSink>(engine, *backend_, media::SinkOptions{job_.wav, nullptr});
          // The sink belongs to the sound library; this pointer is kept for FinishWav and stays
          // null until the library asks for its output.
          sink_ = sink.get();
          return std::unique_ptr<media::AudioOutput>(std::move(sink));
        },
        *fade_clock_, media::SoundFontPath());
    sound_trace_ = std::make_unique<SoundTraceAdaptor>(*trace_);
    sound_library_->observer = sound_trace_.get();
    sound_ = std::make_unique<SlideSoundControl>(*sound_library_);
    parts_.sound = sound_.get();
    video_ = std::make_unique<PresentationVideoPlayer>(*loop_, trace_.get(), &sound_library_->audio());
    parts_.video = video_.get();
    if (job.password != "off") parts_.password = password_.get();

    for (const Input& in : job.inputs) {
      if (in.event) {
        backend_->ScheduleEvent(in.at, *in.event);
      } else if (in.go_to) {
        const std::optional<int32_t> slide = in.slide;
        // The action runs long after this loop has ended, so it captures a copy of the choice and
        // not the loop's reference.
        backend_->ScheduleAction(in.at, [this, slide] { go_to_.Choose(slide); });
      } else {
        const std::optional<PopupChoice> choice = in.choice;
        backend_->ScheduleAction(in.at, [this, choice] {
          menu_.Choose(choice);
        });
      }
    }
    for (const Snapshot& s : job.snapshots) {
      backend_->ScheduleAction(s.at, [this, s] { TakeSnapshot(s.path); });
    }
    // Throws out of the middle of the show, whatever it is doing at that moment; Present turns
    // this into a normal return.
    backend_->ScheduleAction(job.until, [] { throw UntilReached{}; });
  }

  // Presents the show; false when --until came first.
  bool Present(TSlideShow& show, platform::TZipMaster* zip) {
    // The WAV file covers the whole run, silent or not.
    if (!job_.wav.empty()) sound_library_->audio().Open();
    // Catching the limit here keeps the exception from passing through PresentFile, which called
    // Present and still has its own work to finish.
    try {
      if (!RunShow(*loop_, show, zip, parts_, job_.silent)) failed_ = true;
    } catch (const UntilReached&) {
      // A clip still playing ends with the run.
      video_->Close();
      // Comes after the video is closed, so that whatever closing reports stands before the
      // "until" line.
      trace_->Until();
      return false;
    }
    return true;
  }

  // Completes the WAV file; false (with a message) when it could not be
  // written.
  bool FinishWav() {
    // No output was ever opened, for instance because the show never got as far as Present, so
    // there is nothing to complete and that counts as success.
    if (!sink_) return true;
    // Up to the end of the run, also when nothing played at the end.
    sink_->MixUpTo(backend_->Time());
    const Status done = sink_->Finish();
    if (!done) std::fprintf(stderr, "diascope simulate: %s: %s\n", job_.wav.c_str(), done.error().text.c_str());
    return done.ok();
  }

  // Set by a failed RunShow or a snapshot that could not be written, and never cleared, so one
  // failure marks the whole run.
  bool OutputFailed() const { return failed_; }

 private:
  void TakeSnapshot(const std::string& path) {
    platform::Bitmap screen = backend_->Screen();
    // With nothing on the screen yet, a blank picture of the screen's size is written, so the
    // snapshot still yields a file.
    if (screen.empty()) screen = platform::Bitmap(job_.screen.Width, job_.screen.Height);
    const Status written = platform::write_png(path, screen);
    if (!written) {
      std::fprintf(stderr, "diascope simulate: %s: %s\n", path.c_str(), written.error().text.c_str());
      failed_ = true;
    }
  }

  // A reference, not a copy: RunSimulate keeps the Job alive for longer than the Simulation.
  const Job& job_;
  ui::HeadlessBackend* backend_;
  // Members are destroyed in reverse order, so the loop, and with it the back end it owns, goes
  // after the trace, the clock and the sounds that refer to them.
  std::unique_ptr<ui::Loop> loop_;
  std::unique_ptr<JsonTrace> trace_;
  std::unique_ptr<SimulatedPassword> password_;
  // The sounds go before what they report to and the clock they wait on.
  std::unique_ptr<VirtualFadeClock> fade_clock_;
  std::unique_ptr<SoundTraceAdaptor> sound_trace_;
  std::unique_ptr<SoundLibrary> sound_library_;
  media::HeadlessSink* sink_ = nullptr;  // the sound library's output, once it is open
  std::unique_ptr<SlideSoundControl> sound_;
  std::unique_ptr<PresentationVideoPlayer> video_;  // goes before the sound library's port
  WindowPopupMenu menu_;
  WindowGoToSlide go_to_;
  // Holds plain pointers to the members above and owns none of them.
  PresentationParts parts_;
  bool failed_ = false;
};

int RunSimulate(const std::vector<std::string>& args) {
  const std::optional<Job> job = ParseArgs(args);
  if (!job) return usage_error(kSimulateUsage);
  std::setlocale(LC_TIME, "");
  // The show is loaded for the screen it is shown on, and FILE stands for
  // the program file: its name gives the settings.
  platform::set_screen_size({job->screen.Width, job->screen.Height});
  platform::SetProgramFile(job->file);
  Simulation sim(*job);
  int status =
      PresentFile("simulate", job->file, [&](TSlideShow& show, platform::TZipMaster* zip) { sim.Present(show, zip); });
  // FinishWav stands first so that it runs whatever the status is. A WAV failure makes the status
  // 1 in any case, whereas a failed snapshot only replaces a 0: a status of 2 stays 2.
  if (!sim.FinishWav() || (status == 0 && sim.OutputFailed())) status = 1;
  return status;
}

Registration reg({"simulate",
                  "simulate FILE [--screen WxH] [--until MS] [--frame-cost MS] [--input SPEC]... "
                  "[--snapshot MS:OUT.png]... [--password off|refuse|accept|cancel] [--silent 0|1] [--wav OUT.wav] "
                  ": present a show on virtual time and print what happens as JSON lines",
                  &RunSimulate});

}  // namespace
}  // namespace diascope::cli
