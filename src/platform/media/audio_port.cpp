/*
 * Creates the audio engine and its output together on the first Open and hands back the same
 * engine until Close. A failed attempt is remembered, so later calls return null without retrying
 * until Close clears the flag.
 */
#include "platform/media/audio_output.h"

namespace diascope::media {

AudioPort::AudioPort(std::string sound_font, AudioOutputFactory make_output)
    : sound_font_(std::move(sound_font)), make_output_(std::move(make_output)) {}

AudioPort::~AudioPort() { Close(); }

AudioEngine* AudioPort::Open() {
  if (engine_ || failed_) return engine_.get();
  auto engine = std::make_unique<AudioEngine>(sound_font_);
  Result<std::unique_ptr<AudioOutput>> output =
      make_output_ ? make_output_(*engine) : Result<std::unique_ptr<AudioOutput>>(Error{1, "no audio output"});
  if (!output) {
    failed_ = true;
    return nullptr;
  }
  // Stored only once the output exists, so a failure leaves both members empty.
  engine_ = std::move(engine);
  output_ = std::move(*output);
  return engine_.get();
}

void AudioPort::Close() {
  // The output stops pulling before the engine goes.
  output_.reset();
  engine_.reset();
  failed_ = false;
}

}  // namespace diascope::media
