#pragma once
// The sound library: the audio engine and its output, started and shut
// down as the presentation asks, and what every TSound needs from the
// program (the loop its end messages go through, the clock its fades wait
// on, the SoundFont of its MIDI files, who watches it). The library is part
// of the program, so loading it always succeeds; starting it fails only
// when there is no output (no audio device).
//
// Process-wide values (UI thread only): SoundLibraryReady, and the two
// slots CurrentForeSound and CurrentBackSound, each the sound the
// presentation plays now in that role, or none. The slots own their sounds;
// ShutdownSoundLibrary frees them. One library is started at a time.
#include <functional>
#include <memory>
#include <string>

#include "common/result.h"
#include "platform/media/audio_engine.h"
#include "platform/media/audio_output.h"
#include "platform/ui/loop.h"

namespace diascope {

class TSound;
class FadeClock;

// Sees what the sounds do (for `diascope simulate` and tests). The volume
// calls come from the fade threads too; in a headless run those run only
// while the user-interface thread waits for them.
class SoundObserver {
 public:
  virtual ~SoundObserver() = default;
  virtual void SoundStarted(const TSound& /*sound*/, int32_t /*position*/, int /*volume*/, bool /*loop*/) {}
  virtual void SoundVolume(const TSound& /*sound*/, int /*volume*/) {}
  virtual void SoundLoop(const TSound& /*sound*/, bool /*loop*/) {}
  virtual void SoundEnded(const TSound& /*sound*/) {}
  virtual void SoundStopped(const TSound& /*sound*/) {}
};

// Makes the output for a newly started engine: the device, or a headless
// sink.
using AudioOutputFactory =
    std::function<Result<std::unique_ptr<media::AudioOutput>>(media::AudioEngine& engine)>;

class SoundLibrary {
 public:
  SoundLibrary(ui::Loop& loop, AudioOutputFactory output, FadeClock& fade_clock, std::string sound_font);
  // Shuts the library down when it still runs.
  ~SoundLibrary();
  SoundLibrary(const SoundLibrary&) = delete;
  SoundLibrary& operator=(const SoundLibrary&) = delete;

  ui::Loop& loop() const { return loop_; }
  FadeClock& fade_clock() const { return fade_clock_; }
  // None while the library is not started.
  media::AudioEngine* engine() const { return engine_.get(); }
  media::AudioOutput* output() const { return output_.get(); }
  const std::string& sound_font() const { return sound_font_; }

  SoundObserver* observer = nullptr;

 private:
  friend void InitSoundLibrary(SoundLibrary& library);
  friend void ShutdownSoundLibrary(SoundLibrary& library);

  ui::Loop& loop_;
  AudioOutputFactory make_output_;
  FadeClock& fade_clock_;
  std::string sound_font_;
  std::unique_ptr<media::AudioEngine> engine_;
  std::unique_ptr<media::AudioOutput> output_;
};

bool& SoundLibraryReady();
std::unique_ptr<TSound>& CurrentForeSound();
std::unique_ptr<TSound>& CurrentBackSound();

// Starts the engine and its output unless the library is ready;
// SoundLibraryReady says whether that worked.
void InitSoundLibrary(SoundLibrary& library);
// Frees both current sounds, then stops the output and the engine; the
// library is no longer ready.
void ShutdownSoundLibrary(SoundLibrary& library);

}  // namespace diascope
