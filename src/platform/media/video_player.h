#pragma once
// The video player: plays a clip's picture into a window at its own size,
// its top-left corner at a given point of the window, and its sound through
// the audio engine. It stands in for the system's media player showing a
// clip in the presentation window.
//
// Driver contract.
// - open(path): FFmpeg demuxes and decodes the clip (AVI and every codec
//   FFmpeg reads). An Error when the file cannot be opened or has no video.
// - play(window, position): frames are drawn into `window` with their
//   top-left at `position` (window pixels, not scaled), cut at the window's
//   edge, over what the window shows; each frame is uploaded and presented
//   at its time. Pacing follows the clip's audio clock when it has sound,
//   else the frames' own times. On the headless back end frames are due in
//   virtual time.
// - One end notification, posted as ui::Message{kVideoEndMessage} to the
//   target given at open, when the clip has played out or failed while
//   playing. Never a call from another thread.
// - close(): stops and frees; any thread it started has ended when it
//   returns. Safe when nothing is open.
// Threads: every call on the user-interface thread.
#include <cstdint>
#include <memory>
#include <string>

#include "common/geometry.h"
#include "common/result.h"
#include "platform/ui/loop.h"
#include "platform/ui/window.h"

namespace diascope::media {

inline constexpr uint32_t kVideoEndMessage = 0x402;

class VideoPlayer {
 public:
  virtual ~VideoPlayer() = default;
  virtual Status open(const std::string& path, ui::Loop& loop, ui::TargetHandle end_target) = 0;
  virtual TSize size() const = 0;
  virtual void play(ui::Window& window, TPoint position) = 0;
  virtual void close() = 0;
  virtual bool is_open() const = 0;
};

}  // namespace diascope::media
