#pragma once
// The video player: plays a clip's picture into a window at its own size,
// its top-left corner at a given point of the window. It stands in for the
// system's media player showing a clip in the presentation window.
//
// Driver contract.
// - open(path): FFmpeg's AVI reader demuxes the clip (named, never guessed
//   from the content, and reading nothing but the file itself) and its
//   decoder decodes the first video stream: every codec FFmpeg has, the
//   classic ones of old shows included (Cinepak, Microsoft Video 1 and RLE,
//   Indeo, Motion JPEG, raw). An Error when the file cannot be opened, has
//   no video, has no decoder or is larger than kMaxVideoSide a side or
//   kMaxVideoPixels in all.
// - play(window, picture, position, ended): each frame is drawn into
//   `picture` (what the window shows, in window coordinates) with its
//   top-left at `position` (not scaled), cut at the picture's edge, and that
//   rectangle is updated and presented on `window` at the frame's time; the
//   rest of the window keeps what it showed. Drawing into the picture keeps
//   the last frame there after the clip, for a repaint and for the next
//   transition.
// - Sound: open(path, engine) with an engine plays the clip's first audio
//   stream through it (a stream of its own, read by a second AVI reader of
//   the same file, at full volume), from play() on. A clip without sound,
//   or whose sound cannot be decoded, plays silently; so does every clip
//   opened without an engine.
// - Pacing: by the frames' own times against the clip's clock. A clip with
//   sound keeps to its sound: the clock is the sound's position as heard
//   (what the mixer has taken), run on by the loop's clock between two
//   mixes but never more than kMostAheadOfSound past it, so that pictures
//   wait when the sound stalls; once the sound has ended the loop's clock
//   goes on from there. A clip without sound is timed by the loop's clock
//   from play() on. A decoder thread decodes and converts a few frames
//   ahead; a timer of the loop puts each on screen when it is due. On the
//   real back end a frame that is late is dropped for the next one that is
//   due, and the user-interface thread never waits for the decoder (when
//   it is behind, it posts a message when the next frame is ready). On a
//   back end with virtual time the user-interface thread waits for the
//   frame it needs, and the headless sink mixes the sound in step with the
//   clock, so the same frames appear at the same virtual times on every
//   run.
// - `ended` is called once, on the user-interface thread from the loop (never
//   from inside play() or close()), when the clip has played out: its last
//   frame shown for that frame's time, and its sound played to its end. A
//   clip that fails while playing (unreadable data, a read error) ends
//   there, as if it had played out; a sound that fails ends early.
// - close(): stops and frees, the sound's stream included; the decoder
//   thread has ended when it returns. Safe when nothing is open. The
//   destructor closes; the engine must outlive the player.
// Threads: every call on the user-interface thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "common/geometry.h"
#include "common/result.h"
#include "platform/graphics/bitmap.h"
#include "platform/media/audio_engine.h"
#include "platform/ui/loop.h"
#include "platform/ui/window.h"

namespace diascope::media {

// The largest clip we play: a frame is decoded and kept whole.
inline constexpr int32_t kMaxVideoSide = 8192;
inline constexpr int64_t kMaxVideoPixels = int64_t{1} << 25;
// How far the pictures may run on past the sound between two mixes, in ms.
inline constexpr double kMostAheadOfSound = 50;

// What a playback did so far (for benchmarks and tests).
struct VideoStats {
  int64_t decoded = 0;    // frames the decoder delivered
  int64_t presented = 0;  // frames put on screen
  int64_t dropped = 0;    // frames skipped because a later one was due
};

class VideoPlayer {
 public:
  explicit VideoPlayer(ui::Loop& loop);
  ~VideoPlayer();
  VideoPlayer(const VideoPlayer&) = delete;
  VideoPlayer& operator=(const VideoPlayer&) = delete;

  // Closes what was open first. With `sound`, the clip's sound plays
  // through that engine.
  Status open(const std::string& path, AudioEngine* sound = nullptr);
  // The clip's picture size (0 x 0 when nothing is open).
  TSize size() const;
  // The clip's sound plays through the engine.
  bool has_sound() const;
  // Only after a successful open(), once.
  void play(ui::Window& window, platform::Bitmap& picture, TPoint position, std::function<void()> ended);
  void close();
  bool is_open() const;
  VideoStats stats() const;

 private:
  class Playback;
  ui::Loop& loop_;
  std::unique_ptr<Playback> playback_;
};

}  // namespace diascope::media
