#pragma once
// Where a stream's samples come from: a sound file decoded by FFmpeg, or a
// MIDI file rendered by FluidSynth. Both give the mixer's format, 44100 Hz
// stereo 32-bit float, interleaved, and both are used by one thread at a
// time (the stream's decoder thread, once the stream is open).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/result.h"

namespace diascope::media {

inline constexpr int kSampleRate = 44100;
inline constexpr int kChannels = 2;

// Error codes of the openers.
inline constexpr int kSourceMissing = 1;      // no such file, or not a regular file
inline constexpr int kSourceNotSound = 2;     // no audio in it that can be decoded
inline constexpr int kSourceNoSoundFont = 3;  // MIDI without a usable SoundFont

class AudioSource {
 public:
  virtual ~AudioSource() = default;
  // The length in frames (of kSampleRate), as well as it is known.
  virtual int64_t length_frames() const = 0;
  // Fills `out` with up to `frames` frames; fewer (0 at the very end) once
  // the file has run out or its decoder failed.
  virtual int read(float* out, int frames) = 0;
  // Goes to `frame`; false when it cannot, and the source has then ended.
  virtual bool seek(int64_t frame) = 0;
};

// MIDI by the file's extension: ".mid" or ".midi", any case.
bool IsMidiFileName(std::string_view path);

// FFmpeg: every audio format of the demuxers we accept. Opening decodes the
// first samples, so a file that holds no decodable audio fails here.
Result<std::unique_ptr<AudioSource>> OpenFileSource(const std::string& path);

// The sound of a video clip: its first audio stream, read by FFmpeg's AVI
// reader alone (the clip's picture is the video player's).
Result<std::unique_ptr<AudioSource>> OpenClipSoundSource(const std::string& path);

// A Standard MIDI File rendered with the General MIDI SoundFont at
// `sound_font`.
Result<std::unique_ptr<AudioSource>> OpenMidiSource(const std::string& path, const std::string& sound_font);

// Frames and milliseconds at kSampleRate.
inline int64_t FramesOf(int64_t milliseconds) { return milliseconds * kSampleRate / 1000; }
inline int64_t MillisecondsOf(int64_t frames) { return (frames * 1000 + kSampleRate / 2) / kSampleRate; }

}  // namespace diascope::media
