#include "shell/saver_session.h"

#include <cstdio>

#include "document/slide_show.h"
#include "platform/media/audio_output.h"
#include "platform/media/sound_font.h"
#include "platform/system/performance_settings.h"
#include "platform/system/program_names.h"
#include "platform/system/screen.h"
#include "platform/ui/sdl_backend.h"
#include "presentation/run_show.h"
#include "shell/preview_form.h"
#include "shell/run_mode.h"
#include "shell/setup_form.h"

namespace diascope {

SaverSession::SaverSession() {
  presentation_.menu = &menu_;
  presentation_.go_to = &go_to_;
}
SaverSession::~SaverSession() = default;

bool SaverSession::OpenDisplay(const char* what) {
  if (loop_) return true;
  Result<std::unique_ptr<ui::Backend>> backend = ui::MakeSdlBackend();
  if (!backend) {
    std::fprintf(stderr, "diascope: no display for %s: %s\n", what, backend.error().text.c_str());
    return false;
  }
  loop_ = std::make_unique<ui::Loop>(std::move(backend).value());
  // Without an audio device the show runs silently. The clips' sound goes
  // to the same device.
  sound_library_ = std::make_unique<SoundLibrary>(*loop_, media::OpenAudioDevice, fade_clock_, media::SoundFontPath());
  sound_ = std::make_unique<SlideSoundControl>(*sound_library_);
  presentation_.sound = sound_.get();
  video_ = std::make_unique<PresentationVideoPlayer>(*loop_, nullptr, &sound_library_->audio());
  presentation_.video = video_.get();
  frame_pool_ = std::make_unique<RowPool>(platform::ReadFrameThreads());
  presentation_.pool = frame_pool_.get();
  // The show is loaded for the screen it is shown on.
  const TRect screen = loop_->backend().displays().front();
  platform::set_screen_size({screen.Width(), screen.Height()});
  return true;
}

SaverParts SaverSession::Parts() {
  SaverParts parts;
  parts.PrepareRun = [this] {
    return OpenDisplay(TheCommandLine().Mode == RunMode::Preview ? "the preview" : "the presentation");
  };
  parts.runners.RunShow = [this](TSlideShow& show, platform::TZipMaster& zip) {
    if (loop_) RunShow(*loop_, show, &zip, presentation_);
  };
  parts.runners.RunPreview = [this](TSlideShow& show, platform::TZipMaster&) {
    // A host window that is missing, not a number or gone ends the
    // preview at once; the launcher then cleans up as after any preview.
    const std::optional<uint64_t> host = ParseHostWindow(TheCommandLine().SecondArgument);
    if (loop_ && host) RunPreview(*loop_, show, *host);
  };
  parts.RunSetup = [this] {
    if (!OpenDisplay("the settings dialog")) return kExitNotShown;
    return RunSetup(*loop_, platform::ProgramBaseName(platform::ProgramFile()));
  };
  return parts;
}

}  // namespace diascope
