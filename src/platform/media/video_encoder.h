#pragma once
// The video encoder: turns a sequence of 32-bit pictures into a video file
// that plays anywhere, for `diascope export`.
//
// Contract.
// - The container and codec follow the output's extension: ".mp4" H.264 in
//   MP4 (its index at the front, so it plays while it downloads), ".mkv"
//   H.264 in Matroska, ".webm" VP9 in WebM. H.264 is libx264 through
//   libavcodec with a fast preset and the given constant rate factor; every
//   picture is converted to 4:2:0 with the BT.709 colours of HD video and
//   tagged so. With a sound track, AAC (192 kbit/s) in MP4 and MKV, Opus
//   (128 kbit/s, the sound converted to 48 kHz) in WebM.
// - create() makes a temporary file beside the output (a hidden name in
//   the same folder, so the final rename stays on one file system) and
//   guards it against the termination signals: a signal deletes it. The
//   output's own name appears only when finish() has written everything;
//   an encoder destroyed before that deletes the temporary file. Nothing is
//   ever left under the output's name but a complete file.
// - add_frame(picture) takes the next frame (copied at once: the caller may
//   change the picture afterwards); repeat_frame() takes the previous
//   picture again, cheaply. Frame k is shown at k / fps seconds.
// - add_sound(frames, count) takes the next `count` frames of the sound
//   track: the mixer's format, 44100 Hz stereo 32-bit float interleaved,
//   its first sample at 0 s. Sound and pictures are given in step (the
//   sound up to a picture's time around that picture), so the file's
//   streams interleave closely.
// - Threads: the calls come from one thread. Conversion and encoding run on
//   an encoder thread of our own, a few frames behind, and the codec runs
//   its own threads over all cores. An encoding or write failure is
//   answered by the next call (and by finish()).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "common/geometry.h"
#include "common/result.h"
#include "platform/graphics/bitmap.h"

namespace diascope::media {

enum class VideoContainer : uint8_t { Mp4, Mkv, WebM };

// The container an output name asks for by its extension (any letter
// case); none for another extension.
std::optional<VideoContainer> ContainerForName(const std::string& path);

struct EncoderSettings {
  VideoContainer container = VideoContainer::Mp4;
  TSize size{1920, 1080};  // even numbers
  int fps = 30;
  int crf = 20;
  bool sound = false;  // a sound track, given by add_sound
};

class VideoEncoder {
 public:
  // Error codes: 1 the output cannot be written (the text says why), 2 the
  // codec or container is missing or refuses the settings.
  static Result<std::unique_ptr<VideoEncoder>> create(const std::string& path, const EncoderSettings& settings);
  ~VideoEncoder();
  VideoEncoder(const VideoEncoder&) = delete;
  VideoEncoder& operator=(const VideoEncoder&) = delete;

  // `picture` has the settings' size (it is cut or padded with black when not).
  Status add_frame(const platform::Bitmap& picture);
  Status repeat_frame();
  // Only with a sound track.
  Status add_sound(const float* frames, int64_t count);
  // Flushes the codec, completes the file and renames it to the output's name.
  Status finish();

  int64_t frames() const { return frames_; }

 private:
  class Worker;
  VideoEncoder() = default;
  std::unique_ptr<Worker> worker_;
  TSize size_;
  bool sound_ = false;
  int64_t frames_ = 0;
};

}  // namespace diascope::media
