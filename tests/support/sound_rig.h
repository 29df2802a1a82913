#pragma once
// The sound library on the headless back end, as tests use it: a loop on
// virtual time, the virtual fade clock, and a headless sink that keeps
// everything it mixed, so a test can play sounds for minutes of virtual
// time and measure what was heard. Header-only: only the tests that use it
// link the sound library.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/media/audio_output.h"
#include "platform/media/sound_font.h"
#include "platform/ui/headless_backend.h"
#include "platform/ui/loop.h"
#include "sound/fade_thread.h"
#include "sound/sound_library.h"

namespace diascope::fixtures {

class SoundRig {
 public:
  // Starts the library (InitSoundLibrary) at once.
  SoundRig();
  ~SoundRig();

  ui::Loop& loop() { return *loop_; }
  ui::HeadlessBackend& backend() { return *backend_; }
  SoundLibrary& library() { return *library_; }
  VirtualFadeClock& fade_clock() { return *fade_clock_; }
  // The sink (none until the library has first started; it stays while the
  // library is shut down).
  media::HeadlessSink* sink();

  // Lets `milliseconds` of virtual time pass, handling what happens on
  // the way.
  void Run(double milliseconds);
  double Now() { return loop_->Now(); }

  // Measures of the mixed sound (both channels) between two virtual times
  // (ms since the sink started).
  float Peak(double from, double to);
  float Rms(double from, double to);
  // The mixed samples of the left channel between two times.
  std::vector<float> Left(double from, double to);

 private:
  ui::HeadlessBackend* backend_;
  std::unique_ptr<ui::Loop> loop_;
  std::unique_ptr<VirtualFadeClock> fade_clock_;
  std::unique_ptr<SoundLibrary> library_;
  double sink_start_ = 0;
  std::vector<float> mixed_;  // what the sink mixed, from sink_start_ on
};

inline SoundRig::SoundRig() {
  auto backend = std::make_unique<ui::HeadlessBackend>();
  backend_ = backend.get();
  loop_ = std::make_unique<ui::Loop>(std::move(backend));
  fade_clock_ = std::make_unique<VirtualFadeClock>(*backend_);
  library_ = std::make_unique<SoundLibrary>(
      *loop_,
      [this](media::AudioEngine& engine) -> Result<std::unique_ptr<media::AudioOutput>> {
        sink_start_ = backend_->Time();
        return std::unique_ptr<media::AudioOutput>(
            std::make_unique<media::HeadlessSink>(engine, *backend_, media::SinkOptions{"", &mixed_}));
      },
      *fade_clock_, media::SoundFontPath());
  InitSoundLibrary(*library_);
}

inline SoundRig::~SoundRig() {
  // The sounds and the engine go before the clock and the loop.
  library_.reset();
  fade_clock_.reset();
}

inline media::HeadlessSink* SoundRig::sink() { return dynamic_cast<media::HeadlessSink*>(library_->output()); }

inline void SoundRig::Run(double milliseconds) {
  bool reached = false;
  backend_->ScheduleAction(Now() + milliseconds, [&] { reached = true; });
  loop_->RunUntil([&] { return reached; });
  if (media::HeadlessSink* s = sink()) s->MixUpTo(Now());
}

namespace rig_detail {

inline size_t SampleAt(double ms) { return static_cast<size_t>(std::max(0.0, ms) * 44.1) * 2; }

}  // namespace rig_detail

inline float SoundRig::Peak(double from, double to) {
  const std::vector<float>& m = mixed_;
  float peak = 0;
  for (size_t i = rig_detail::SampleAt(from - sink_start_); i < std::min(m.size(), rig_detail::SampleAt(to - sink_start_)); ++i)
    peak = std::max(peak, std::fabs(m[i]));
  return peak;
}

inline float SoundRig::Rms(double from, double to) {
  const std::vector<float>& m = mixed_;
  double sum = 0;
  size_t n = 0;
  for (size_t i = rig_detail::SampleAt(from - sink_start_); i < std::min(m.size(), rig_detail::SampleAt(to - sink_start_)); ++i, ++n)
    sum += static_cast<double>(m[i]) * m[i];
  return n ? static_cast<float>(std::sqrt(sum / n)) : 0.0f;
}

inline std::vector<float> SoundRig::Left(double from, double to) {
  const std::vector<float>& m = mixed_;
  std::vector<float> out;
  for (size_t i = rig_detail::SampleAt(from - sink_start_); i < std::min(m.size(), rig_detail::SampleAt(to - sink_start_)); i += 2)
    out.push_back(m[i]);
  return out;
}

}  // namespace diascope::fixtures
