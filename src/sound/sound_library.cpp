#include "sound/sound_library.h"

#include "sound/sound.h"

namespace diascope {

SoundLibrary::SoundLibrary(ui::Loop& loop, AudioOutputFactory output, FadeClock& fade_clock, std::string sound_font)
    : loop_(loop), make_output_(std::move(output)), fade_clock_(fade_clock), sound_font_(std::move(sound_font)) {}

SoundLibrary::~SoundLibrary() {
  if (engine_) ShutdownSoundLibrary(*this);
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
  auto engine = std::make_unique<media::AudioEngine>(library.sound_font_);
  Result<std::unique_ptr<media::AudioOutput>> output =
      library.make_output_ ? library.make_output_(*engine) : Result<std::unique_ptr<media::AudioOutput>>(
                                                                 Error{1, "no audio output"});
  if (!output) return;
  library.engine_ = std::move(engine);
  library.output_ = std::move(*output);
  SoundLibraryReady() = true;
}

void ShutdownSoundLibrary(SoundLibrary& library) {
  CurrentForeSound().reset();
  CurrentBackSound().reset();
  // The output stops pulling before the engine goes.
  library.output_.reset();
  library.engine_.reset();
  SoundLibraryReady() = false;
}

}  // namespace diascope
