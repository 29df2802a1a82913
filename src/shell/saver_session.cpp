#include "shell/saver_session.h"

#include <cstdio>

#include "document/slide_show.h"
#include "platform/media/audio_output.h"
#include "platform/media/sound_font.h"
#include "platform/system/screen.h"
#include "platform/ui/sdl_backend.h"
#include "presentation/run_show.h"

namespace diascope {

SaverSession::SaverSession() { presentation_.menu = &menu_; }
SaverSession::~SaverSession() = default;

bool SaverSession::OpenDisplay() {
  if (loop_) return true;
  Result<std::unique_ptr<ui::Backend>> backend = ui::MakeSdlBackend();
  if (!backend) {
    std::fprintf(stderr, "diascope: no display for the presentation: %s\n", backend.error().text.c_str());
    return false;
  }
  loop_ = std::make_unique<ui::Loop>(std::move(backend).value());
  // Without an audio device the show runs silently.
  sound_library_ = std::make_unique<SoundLibrary>(*loop_, media::OpenAudioDevice, fade_clock_, media::SoundFontPath());
  sound_ = std::make_unique<SlideSoundControl>(*sound_library_);
  presentation_.sound = sound_.get();
  // The show is loaded for the screen it is shown on.
  const TRect screen = loop_->backend().displays().front();
  platform::set_screen_size({screen.Width(), screen.Height()});
  return true;
}

SaverParts SaverSession::Parts() {
  SaverParts parts;
  parts.PrepareRun = [this] { return OpenDisplay(); };
  parts.runners.RunShow = [this](TSlideShow& show, platform::TZipMaster& zip) {
    if (loop_) RunShow(*loop_, show, &zip, presentation_);
  };
  return parts;
}

}  // namespace diascope
