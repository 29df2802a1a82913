#pragma once
// The video slides' player on the platform's video player: the clip plays
// in the presentation window over what it shows, its sound through the
// program's audio port (the sound library's engine and output, which stay
// open while the library is shut down for the clip), and its end is posted
// to the presentation as the media player's notification.
#include <cstdint>
#include <string>

#include "platform/media/audio_output.h"
#include "platform/media/video_player.h"
#include "presentation/presentation_seams.h"

namespace diascope {

class PresentationVideoPlayer : public PresentationVideo {
 public:
  // `trace` (may be none) sees each clip begin and end; `audio` (may be
  // none: clips play silently) is where their sound goes. The player goes
  // before the port.
  explicit PresentationVideoPlayer(ui::Loop& loop, PresentationTrace* trace = nullptr,
                                   media::AudioPort* audio = nullptr);
  ~PresentationVideoPlayer() override;

  bool Play(const std::string& file, ui::Window& window, platform::Bitmap& picture, TPoint at, bool sound,
            ui::TargetHandle end_target, uint32_t end_message) override;
  void Close() override;
  bool IsOpen() const override { return player_.is_open(); }

  const media::VideoPlayer& Player() const { return player_; }

 private:
  void Ended();

  ui::Loop& loop_;
  PresentationTrace* trace_;
  media::AudioPort* audio_;
  media::VideoPlayer player_;
  std::string name_;
  TSize size_;
  bool playing_ = false;  // begun and not yet ended or closed
};

}  // namespace diascope
