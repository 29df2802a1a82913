/*
 * Starts and shuts down the audio library and holds the process-wide ready flag and the two slots
 * that own the current sounds. A start that fails leaves both flags false, so a later
 * InitSoundLibrary tries again.
 */
#include "sound/sound_library.h"

#include "sound/sound.h"

namespace diascope {

SoundLibrary::SoundLibrary(ui::Loop& loop, AudioOutputFactory output, FadeClock& fade_clock, std::string sound_font)
    : loop_(loop), fade_clock_(fade_clock), audio_(std::move(sound_font), std::move(output)) {}

SoundLibrary::~SoundLibrary() {
  if (started_) ShutdownSoundLibrary(*this);
}

bool& SoundLibraryReady() {
  static bool ready = false;
  return ready;
}

std::unique_ptr<TSound>& CurrentForeSound() {
  static std::unique_ptr<TSound> sound;
  return sound;
}

std::unique_ptr<TSound>& CurrentBackSound() {
  static std::unique_ptr<TSound> sound;
  return sound;
}

void InitSoundLibrary(SoundLibrary& library) {
  if (SoundLibraryReady()) return;
  library.started_ = library.audio_.Open() != nullptr;
  SoundLibraryReady() = library.started_;
}

void ShutdownSoundLibrary(SoundLibrary& library) {
  // The sounds close their streams; the engine and its output stay for
  // whoever plays next.
  CurrentForeSound().reset();
  CurrentBackSound().reset();
  // Cleared after the slots are emptied: engine() returns null from here on, and a sound being
  // destroyed needs the engine to close its stream.
  library.started_ = false;
  SoundLibraryReady() = false;
}

}  // namespace diascope
