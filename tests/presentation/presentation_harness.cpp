/*
 * Builds a slide show in memory, runs it on a headless loop until it closes or a virtual time
 * limit passes, and filters the recorded trace events for the tests to check. Slides, sound and
 * replacement parts must be in place before the run, because the show reads them from the shared
 * parts as it plays.
 */
#include "presentation_harness.h"

#include <algorithm>
#include <cmath>

#include "common/color.h"
#include "platform/media/audio_output.h"
#include "platform/media/sound_font.h"

namespace diascope::testing {
namespace {
// Thrown from a scheduled action to unwind out of the blocking RunShow call when the time limit
// comes first.
struct UntilReached {};
}  // namespace

std::vector<TraceEvent> RecordingTrace::Of(const std::string& what) const {
  std::vector<TraceEvent> out;
  for (const TraceEvent& e : events)
    if (e.what == what) out.push_back(e);
  return out;
}

std::vector<int> RecordingTrace::SlideOrder() const {
  std::vector<int> out;
  for (const TraceEvent& e : Of("slide")) out.push_back(e.a);
  return out;
}

std::vector<TraceEvent> RecordingTrace::Sounds(int kind) const {
  std::vector<TraceEvent> out;
  for (const TraceEvent& e : Of("sound"))
    if (e.a == kind) out.push_back(e);
  return out;
}

std::vector<TraceEvent> RecordingTrace::Sounds(int kind, SoundAction action) const {
  std::vector<TraceEvent> out;
  for (const TraceEvent& e : Sounds(kind))
    if (e.b == static_cast<int>(action)) out.push_back(e);
  return out;
}

Presentation::Presentation(ui::HeadlessOptions options) {
  auto b = std::make_unique<ui::HeadlessBackend>(std::move(options));
  // The raw pointer is taken before the move, since the loop owns the back end from then on.
  backend_ = b.get();
  loop_ = std::make_unique<ui::Loop>(std::move(b));
  show_ = std::make_unique<TSlideShow>();
  show_->DesignSize = {1024, 768};
  trace_ = std::make_unique<RecordingTrace>(*loop_);
  parts.trace = trace_.get();
}

TSlide& Presentation::AddSlide(TSlideDurationType duration, int32_t additional_time, uint8_t transition,
                               int32_t transition_ms) {
  auto owned = std::make_unique<TSlide>(show_.get());
  TSlide* slide = owned.get();
  slide->Duration = duration;
  slide->Additional_Time = additional_time;
  slide->Transition->TransitionNumber = transition;
  slide->Transition->Milliseconds = transition_ms;
  // Count is read before the slide is added, so the first gets 0x102030 and the second 0x204060,
  // which lets neighbours be told apart on screen.
  slide->Background->Color = static_cast<TColor>(0x102030 * (show_->Slides->Count() + 1));
  show_->AddSlide(std::move(owned), show_->Slides->Count());
  return *slide;
}

bool Presentation::Run(double until, std::optional<bool> run_silent) {
  // Scheduled before RunShow, which returns only once the show has closed.
  backend_->ScheduleAction(until, [] { throw UntilReached{}; });
  try {
    RunShow(*loop_, *show_, nullptr, parts, run_silent.value_or(silent));
  } catch (const UntilReached&) {
    return false;
  }
  return true;
}

}  // namespace diascope::testing

namespace diascope::testing {

// Each object is built on the one before it, so the order matters; call this before Run, which
// passes on the sound part and the silent default.
void Presentation::EnableSound() {
  fade_clock_ = std::make_unique<VirtualFadeClock>(*backend_);
  sound_library_ = std::make_unique<SoundLibrary>(
      *loop_,
      [this](media::AudioEngine& engine) -> Result<std::unique_ptr<media::AudioOutput>> {
        return std::unique_ptr<media::AudioOutput>(
            std::make_unique<media::HeadlessSink>(engine, *backend_, media::SinkOptions{"", &mixed_}));
      },
      *fade_clock_, media::SoundFontPath());
  sound_control_ = std::make_unique<SlideSoundControl>(*sound_library_);
  sound_trace_ = std::make_unique<SoundTraceAdaptor>(*trace_);
  sound_library_->observer = sound_trace_.get();
  parts.sound = sound_control_.get();
  silent = false;
}

float Presentation::MixedPeak(double from, double to) {
  const std::vector<float>& m = mixed_;
  float peak = 0;
  // Virtual milliseconds become whole stereo frames before doubling, so the index starts on a
  // frame boundary: 10 ms is 441 frames, index 882. A range past the end of the mix gives 0, just
  // like silence.
  for (size_t i = static_cast<size_t>(from * 44.1) * 2; i < std::min(m.size(), static_cast<size_t>(to * 44.1) * 2); ++i)
    peak = std::max(peak, std::fabs(m[i]));
  return peak;
}

void SetSound(TSlideSound& sound, const std::string& file, uint16_t volume, bool loop, TFadeOption fade,
              int32_t fade_time) {
  sound.FileName = file;
  sound.Play_Sound = true;
  sound.Volume = volume;
  sound.Loop = loop;
  sound.FadeOption = fade;
  sound.FadeTime = fade_time;
}

}  // namespace diascope::testing
