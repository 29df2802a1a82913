#pragma once
// The screen saver's real parts: a user-interface loop on the display
// (SDL2), the presentation on it with its popup menu, Go To Slide dialog,
// video player and sounds on the audio device (SDL2), the preview and the
// settings dialog, and the screen size the show is loaded for. Made by
// diascope-saver and by `diascope play`.
#include <memory>

#include "common/row_pool.h"
#include "platform/ui/loop.h"
#include "presentation/go_to_slide_form.h"
#include "presentation/popup_menu.h"
#include "presentation/presentation_video.h"
#include "presentation/slide_prep_form.h"
#include "presentation/slide_sound_control.h"
#include "shell/saver_main.h"
#include "sound/fade_thread.h"
#include "sound/sound_library.h"

namespace diascope {

class SaverSession {
 public:
  SaverSession();
  ~SaverSession();

  // The parts SaverMain runs: the display is opened when a show is about to
  // be unpacked, and the presentation runs on it.
  SaverParts Parts();

 private:
  // Opens the display once; `what` names who needs it when it cannot be.
  bool OpenDisplay(const char* what);
  std::unique_ptr<ui::Loop> loop_;
  RealFadeClock fade_clock_;
  // The sounds go before the loop their messages are posted to.
  std::unique_ptr<SoundLibrary> sound_library_;
  std::unique_ptr<SlideSoundControl> sound_;
  std::unique_ptr<PresentationVideoPlayer> video_;  // goes before the loop it runs on and the sound
  std::unique_ptr<RowPool> frame_pool_;             // the transitions' threads, made with the display
  WindowPopupMenu menu_;
  WindowGoToSlide go_to_;
  PresentationParts presentation_;
};

}  // namespace diascope
