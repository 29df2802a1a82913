#pragma once
// The slide sound control: which sounds play while a slide is on screen.
// A slide's own foreground or background sound replaces the one playing;
// a slide without one lets the sound of an earlier slide play on and sets
// its volume (or fades it) and may switch its looping off; the end of a
// sound starts the time of a slide that waits for it; and a start or a
// jump brings back the sounds a run from the first slide would still be
// playing, at the position they would have reached.
//
// The sounds live in the process-wide slots CurrentForeSound and
// CurrentBackSound (sound/sound_library.h). Everything runs on the
// user-interface thread; a sound's end arrives as a posted message, also
// while a later slide's transition runs.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "presentation/presentation_seams.h"
#include "sound/sound.h"
#include "sound/sound_library.h"

namespace diascope {

class TSlideSound;

class SlideSoundControl : public PresentationSound {
 public:
  explicit SlideSoundControl(SoundLibrary& library) : library_(library) {}

  void Attach(SlideSoundHost* host) override { host_ = host; }

  // The sound library is part of the program: there is nothing to load.
  bool LoadLibrary() override { return true; }
  void InitSoundLibrary() override { diascope::InitSoundLibrary(library_); }
  void ShutdownSoundLibrary() override { diascope::ShutdownSoundLibrary(library_); }

  bool StartSlideSounds(const TSlide& slide, bool fore, bool back, bool paused) override;
  void DiscardCurrentSounds() override;
  void Resynchronise(int32_t index) override;
  std::optional<int32_t> CurrentForeSoundPosition() override;
  std::optional<int32_t> CurrentBackSoundPosition() override;

 private:
  bool StartOne(std::unique_ptr<TSound>& slot, const TSlide& slide, const TSlideSound& ss, bool paused);
  void SoundEnded(TSound* sound);
  // Extracts the sound's file when the show came in a package and the file
  // is not on disk yet.
  void ExtractIfMissing(const TSlideSound& ss);
  // Plays a sound of the resynchronisation in its slot, or empties it.
  void PlayInSlot(std::unique_ptr<TSound>& slot, std::unique_ptr<TSound> sound, uint16_t volume, int32_t position);

  SoundLibrary& library_;
  SlideSoundHost* host_ = nullptr;
};

// Hands what the sounds do to the presentation's trace.
class SoundTraceAdaptor : public SoundObserver {
 public:
  explicit SoundTraceAdaptor(PresentationTrace& trace) : trace_(trace) {}
  void SoundStarted(const TSound& sound, int32_t position, int volume, bool loop) override;
  void SoundVolume(const TSound& sound, int volume) override;
  void SoundLoop(const TSound& sound, bool loop) override;
  void SoundEnded(const TSound& sound) override;
  void SoundStopped(const TSound& sound) override;

 private:
  PresentationTrace& trace_;
};

}  // namespace diascope
