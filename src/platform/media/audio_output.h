#pragma once
// The outputs that pull the engine's mixed sound: the SDL2 audio device, and
// the headless sink that stands in for it on virtual time.
//
// Driver contract.
// - An output pulls AudioEngine::mix from the moment it is made until it is
//   destroyed, and never after: destroy the output before its engine.
// - The device (OpenAudioDevice): SDL2's default output at 44100 Hz,
//   stereo, 32-bit float, with a device buffer of kDeviceBufferFrames
//   (about 12 ms); SDL converts when the hardware wants another format. Its
//   callback mixes Live on SDL's audio thread. An Error when SDL has no
//   audio device to open; the caller then plays nothing.
// - The headless sink (HeadlessSink): a clock user of the headless back end
//   (headless_backend.h). It mixes Paced, in blocks of kSinkBlockFrames,
//   as virtual time passes while a stream plays, and up to the present
//   moment before every change made through the engine (its sync hook), so
//   sounds start, change and end at their exact virtual times and at their
//   real lengths. It counts what it mixed, can append it to a buffer of
//   the caller's (tests), and can write it to a WAV file: 44100 Hz, 16-bit,
//   stereo.
// - The port (AudioPort): an engine and the output that pulls it, opened
//   together when first asked for and kept open until closed. Whoever
//   plays sound asks the port, so the show's sounds and a video clip's
//   sound are mixed by one engine into one output (one sound track for an
//   export), whichever of them plays when.
// Threads: made, asked and destroyed on the user-interface thread. The
// sink's mixing runs on whichever thread calls into the engine; in a
// headless run other threads touch the engine only while the
// user-interface thread waits for them (the virtual fade clock), so its
// state is never used by two threads at once.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/result.h"
#include "platform/media/audio_engine.h"
#include "platform/ui/headless_backend.h"

namespace diascope::media {

inline constexpr int kDeviceBufferFrames = 512;
inline constexpr int kSinkBlockFrames = 441;  // 10 ms

class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
};

Result<std::unique_ptr<AudioOutput>> OpenAudioDevice(AudioEngine& engine);

// Makes the output for a newly made engine: the device, or a headless sink.
using AudioOutputFactory = std::function<Result<std::unique_ptr<AudioOutput>>(AudioEngine& engine)>;

class AudioPort {
 public:
  // `make_output` may be none: there is no output then.
  AudioPort(std::string sound_font, AudioOutputFactory make_output);
  ~AudioPort();
  AudioPort(const AudioPort&) = delete;
  AudioPort& operator=(const AudioPort&) = delete;

  // The engine, made with its output unless the port is open; none when
  // the output cannot be made. A failure is kept: until Close the port
  // answers none at once rather than trying the device again.
  AudioEngine* Open();
  // The output goes, then the engine with every stream still open on it.
  void Close();
  // None while closed.
  AudioEngine* engine() const { return engine_.get(); }
  AudioOutput* output() const { return output_.get(); }
  const std::string& sound_font() const { return sound_font_; }

 private:
  std::string sound_font_;
  AudioOutputFactory make_output_;
  std::unique_ptr<AudioEngine> engine_;
  std::unique_ptr<AudioOutput> output_;
  bool failed_ = false;
};

struct SinkOptions {
  std::string wav_path;               // empty: no file
  std::vector<float>* record = nullptr;  // every mixed frame is appended here, interleaved left, right
};

class HeadlessSink : public AudioOutput, public ui::ClockUser {
 public:
  HeadlessSink(AudioEngine& engine, ui::HeadlessBackend& backend, SinkOptions options = {});
  ~HeadlessSink() override;

  // An Error when the WAV file cannot be written; the sink mixes all the
  // same.
  const std::optional<Error>& WavError() const { return wav_error_; }
  // Mixes up to virtual time `t` (ms).
  void MixUpTo(double t);
  // Frames mixed so far: the sink's clock (frame 0 is virtual time 0).
  int64_t FramesMixed() const { return mixed_; }
  // Completes the WAV file (its sizes); the sink mixes no more afterwards.
  Status Finish();

  // ui::ClockUser
  double NextStepTime() override;
  void Step(double now) override { MixUpTo(now); }

 private:
  void Write(const float* frames, int count);

  AudioEngine& engine_;
  ui::HeadlessBackend& backend_;
  SinkOptions options_;
  int64_t mixed_ = 0;
  std::vector<float> block_;
  std::FILE* wav_ = nullptr;
  int64_t wav_frames_ = 0;
  std::optional<Error> wav_error_;
  bool finished_ = false;
};

}  // namespace diascope::media
