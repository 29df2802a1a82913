/*
 * Plays one clip at a time; Play sets playing_ and Ended clears it, so the trace gets one end per
 * start whether the clip plays out, fails to open or is closed.
 */
#include "presentation/presentation_video.h"

#include "common/paths.h"

namespace diascope {

PresentationVideoPlayer::PresentationVideoPlayer(ui::Loop& loop, PresentationTrace* trace, media::AudioPort* audio)
    : loop_(loop), trace_(trace), audio_(audio), player_(loop) {}

PresentationVideoPlayer::~PresentationVideoPlayer() { Close(); }

bool PresentationVideoPlayer::Play(const std::string& file, ui::Window& window, platform::Bitmap& picture, TPoint at,
                                   bool sound, ui::TargetHandle end_target, uint32_t end_message) {
  // Must precede the new name_ and size_, or the old clip's end would be traced under the new
  // clip's name.
  Close();
  name_ = file.substr(SplitPoint(file));
  const Status opened = player_.open(file, sound && audio_ ? audio_->Open() : nullptr);
  size_ = player_.size();
  playing_ = true;
  if (trace_) trace_->VideoStarted(name_, size_);
  // No end message is posted here; the false result leaves that to the caller.
  if (!opened) {
    Ended();
    return false;
  }
  player_.play(window, picture, at, [this, end_target, end_message] {
    Ended();
    loop_.Post(end_target, ui::Message{end_message, 0, 0});
  });
  return true;
}

void PresentationVideoPlayer::Close() {
  Ended();
  player_.close();
}

void PresentationVideoPlayer::Ended() {
  if (!playing_) return;
  playing_ = false;
  if (trace_) trace_->VideoEnded(name_, size_);
}

}  // namespace diascope
