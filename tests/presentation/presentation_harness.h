#pragma once
// A show built in code and presented on the headless back end, with every
// trace event recorded as "t event details".
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/slide.h"
#include "document/slide_show.h"
#include "platform/ui/headless_backend.h"
#include "platform/ui/loop.h"
#include "presentation/run_show.h"
#include "presentation/slide_sound_control.h"
#include "sound/fade_thread.h"
#include "sound/sound_library.h"

namespace diascope::testing {

struct TraceEvent {
  double t = 0;
  std::string what;  // start, slide, timer, video start, video end, key, move, button, stop, close, menu, goto, sound
  int a = 0;         // slide: index; timer: interval; key: code; video: width; menu: choice; goto: index; sound: kind
  int b = 0;         // slide: entry; video: height; sound: the action
  int c = 0;         // slide: frames; sound: position (start), volume, loop
  std::string file;  // sound: the file's name
};

class RecordingTrace : public PresentationTrace {
 public:
  explicit RecordingTrace(ui::Loop& loop) : loop_(loop) {}
  void Started(int32_t slides, TSize) override { Add("start", slides); }
  void SlideShown(int32_t index, int32_t, int entry, int frames) override { Add("slide", index, entry, frames); }
  void TimerArmed(uint32_t interval) override { Add("timer", static_cast<int>(interval)); }
  void VideoStarted(const std::string&, TSize size) override { Add("video start", size.Width, size.Height); }
  void VideoEnded(const std::string&, TSize size) override { Add("video end", size.Width, size.Height); }
  void KeyInput(uint16_t key) override { Add("key", key); }
  void MoveInput(int32_t x, int32_t y) override { Add("move", x, y); }
  void ButtonInput(ui::TMouseButton b) override { Add("button", static_cast<int>(b)); }
  void StopRequested() override { Add("stop"); }
  void MenuChosen(PopupChoice choice) override { Add("menu", static_cast<int>(choice)); }
  void GoToChosen(int32_t index) override { Add("goto", index); }
  void Closed() override { Add("close"); }
  void Sound(uint8_t kind, SoundAction action, const std::string& file, int32_t position, int volume,
             bool loop) override {
    const int value = action == SoundAction::Start    ? position
                      : action == SoundAction::Volume ? volume
                                                      : loop;
    Add("sound", kind, static_cast<int>(action), value);
    events.back().file = file;
  }

  std::vector<TraceEvent> events;
  std::vector<TraceEvent> Of(const std::string& what) const;
  // The slide indices in the order they came on screen.
  std::vector<int> SlideOrder() const;
  // The sound events of one kind (0 foreground, 1 background), and of them
  // those of one action.
  std::vector<TraceEvent> Sounds(int kind) const;
  std::vector<TraceEvent> Sounds(int kind, SoundAction action) const;

 private:
  void Add(const char* what, int a = 0, int b = 0, int c = 0) { events.push_back({loop_.Now(), what, a, b, c, {}}); }
  ui::Loop& loop_;
};

// The catalogue entries the tests use.
inline constexpr uint8_t kCut = 55;
inline constexpr uint8_t kBlend = 0;

class Presentation {
 public:
  // A small screen by default: the tests are about time, not pixels.
  explicit Presentation(ui::HeadlessOptions options = SmallScreen());
  static ui::HeadlessOptions SmallScreen() {
    ui::HeadlessOptions o;
    o.screen = {160, 120};
    return o;
  }

  // Appends a slide with a plain background and no picture.
  TSlide& AddSlide(TSlideDurationType duration, int32_t additional_time, uint8_t transition = kCut,
                   int32_t transition_ms = 0);

  // Runs the show until it closes or `until` (virtual ms); true when it
  // closed. `silent`, when given, as the saver's setting (by default the
  // show is silent unless EnableSound() was called).
  bool Run(double until = 600000, std::optional<bool> silent = std::nullopt);

  // The show's sounds play (Silent is off): the slide sound control on the
  // sound library, with a headless sink that keeps what it mixed; the
  // trace records the sounds.
  void EnableSound();
  // What the sink mixed: the largest sample between two virtual times (the
  // sink starts with the show, at time 0).
  float MixedPeak(double from, double to);
  // Every sample it mixed, interleaved stereo at 44100 Hz from time 0.
  const std::vector<float>& Mixed() const { return mixed_; }
  // Where a clip's sound goes: the sound library's port (none before
  // EnableSound).
  media::AudioPort* audio() { return sound_library_ ? &sound_library_->audio() : nullptr; }
  // Silent as the run sees it (the saver's setting is replaced).
  bool silent = true;

  ui::HeadlessBackend& backend() { return *backend_; }
  ui::Loop& loop() { return *loop_; }
  TSlideShow& show() { return *show_; }
  RecordingTrace& trace() { return *trace_; }
  PresentationParts parts;

 private:
  ui::HeadlessBackend* backend_;
  std::unique_ptr<ui::Loop> loop_;
  std::unique_ptr<TSlideShow> show_;
  std::unique_ptr<RecordingTrace> trace_;
  std::unique_ptr<VirtualFadeClock> fade_clock_;
  std::unique_ptr<SoundLibrary> sound_library_;
  std::unique_ptr<SlideSoundControl> sound_control_;
  std::unique_ptr<SoundTraceAdaptor> sound_trace_;
  std::vector<float> mixed_;
};

// Gives a slide sound a file of its own.
void SetSound(TSlideSound& sound, const std::string& file, uint16_t volume = 255, bool loop = false,
              TFadeOption fade = TFadeOption::foNone, int32_t fade_time = 0);

}  // namespace diascope::testing
