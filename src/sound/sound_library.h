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

using media::AudioOutputFactory;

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
  media::AudioEngine* engine() const { return started_ ? audio_.engine() : nullptr; }
  media::AudioOutput* output() const { return audio_.output(); }
  const std::string& sound_font() const { return audio_.sound_font(); }
  // The engine and its output. Once the library has started them they stay
  // open until it is destroyed: shutting the library down discards its
  // sounds, and a video clip's sound goes on playing through them.
  media::AudioPort& audio() { return audio_; }

  SoundObserver* observer = nullptr;

 private:
  friend void InitSoundLibrary(SoundLibrary& library);
  friend void ShutdownSoundLibrary(SoundLibrary& library);

  ui::Loop& loop_;
  FadeClock& fade_clock_;
  media::AudioPort audio_;
  bool started_ = false;
};

bool& SoundLibraryReady();
std::unique_ptr<TSound>& CurrentForeSound();
std::unique_ptr<TSound>& CurrentBackSound();

// Starts the library unless it is ready, opening the engine and its output
// unless they are open; SoundLibraryReady says whether that worked.
void InitSoundLibrary(SoundLibrary& library);
// Frees both current sounds; the library is no longer ready.
void ShutdownSoundLibrary(SoundLibrary& library);

}  // namespace diascope
