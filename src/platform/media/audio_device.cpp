/*
 * Plays the engine's mix through SDL. OpenAudioDevice makes the object and calls Open, which
 * starts SDL's audio, opens the device and sets it running; from then on SDL calls the mixing
 * callback by itself. If Open fails half-way, the destructor undoes only the steps that device_
 * and started_ record.
 */
#include <SDL.h>

#include "platform/media/audio_output.h"

namespace diascope::media {
namespace {

class AudioDevice : public AudioOutput {
 public:
  explicit AudioDevice(AudioEngine& engine) : engine_(engine) {}
  ~AudioDevice() override {
    // Closing waits for a callback that is running; none comes after.
    if (device_) SDL_CloseAudioDevice(device_);
    if (started_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  Status Open() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return Error{1, SDL_GetError()};
    started_ = true;
    SDL_AudioSpec want{};
    want.freq = kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = kChannels;
    want.samples = kDeviceBufferFrames;
    // SDL counts in bytes, mix in frames: 4096 bytes of stereo float are 4096 / 8 = 512 frames.
    want.callback = [](void* self, Uint8* stream, int bytes) {
      static_cast<AudioDevice*>(self)->engine_.mix(reinterpret_cast<float*>(stream),
                                                   bytes / static_cast<int>(sizeof(float) * kChannels),
                                                   MixMode::Live);
    };
    // The callback keeps this raw pointer, so the object must stay at one address while the device
    // is open.
    want.userdata = this;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to what the hardware takes.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) return Error{1, SDL_GetError()};
    // SDL opens a device paused; no callback comes before this call.
    SDL_PauseAudioDevice(device_, 0);
    return {};
  }

 private:
  AudioEngine& engine_;
  bool started_ = false;
  SDL_AudioDeviceID device_ = 0;
};

}  // namespace

Result<std::unique_ptr<AudioOutput>> OpenAudioDevice(AudioEngine& engine) {
  auto device = std::make_unique<AudioDevice>(engine);
  if (Status s = device->Open(); !s) return s.error();
  return std::unique_ptr<AudioOutput>(std::move(device));
}

}  // namespace diascope::media
