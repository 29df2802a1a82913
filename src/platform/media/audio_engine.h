#pragma once
// The audio engine: our own mixer and the streams that play sound files
// into it. It stands in for the streaming sound library and for MIDI
// through the system's media player; TSound (sound/) is built on it. An
// output pulls the mixed sound: the SDL2 audio device (audio_device.h) or
// the headless sink (headless_sink.h).
//
// Driver contract.
// - Format (fixed): 44100 Hz, stereo, 32-bit float. Per stream a volume
//   0..255 scales the amplitude by v/255; the streams are summed and the
//   sum clamped to -1..1.
// - Streams (mandatory): files decoded with FFmpeg (the sound formats of
//   its demuxers), and MIDI files (.mid, .midi, any case) rendered by
//   FluidSynth with the General MIDI SoundFont the engine was made with. A
//   stream is decoded on a thread of its own into a ring buffer of 1500 ms
//   that the mixer reads; the file is never loaded whole. A stream opens
//   paused at position 0.
// - Per stream: paused, seek, loop (seamless: the wrap adds no gap; switched
//   off, the sound ends at the end of the pass it is in), length in ms
//   (from the container, or by one scan at open when the container has no
//   reliable one), position as heard (what the mixer has taken, not what
//   was decoded), and one end notice when it has played out. A looping
//   stream never ends. The end notice is armed and disarmed per stream;
//   a seek makes a stream that had ended play again.
// - Outputs call mix(). The device's callback mixes Live: a stream whose
//   decoder is behind plays silence for the missing part (an underrun,
//   counted). The headless sink mixes Paced: it waits for the decoders, so
//   what it mixes is the same on every run.
// - sync (optional): a function the engine calls before every call of the
//   interface below (not mix), with no lock held; the headless sink uses it
//   to mix up to the present moment first, so that a change takes effect at
//   the exact virtual time it is made.
//
// Threads.
// - open_stream, open_source and close: the user-interface thread.
// - Every other call of the stream interface: any thread (the fade thread
//   sets and reads volumes while the user-interface thread pauses or
//   seeks); each takes the engine's lock briefly.
// - mix(): the output's thread (SDL's audio thread, or the user-interface
//   thread for the headless sink); one output per engine.
// - The end notice is never a call on another thread: the mixer posts it
//   to its target through ui::Loop::Post.
// - A stream's decoder thread has ended when close() returns, and the
//   engine closes every stream still open when it is destroyed; no thread
//   outlives its stream.
//
// Failures: open_stream answers an Error for a missing, empty or
// undecodable file (the codes of audio_source.h); a decoder that fails
// half-way ends the stream early (the end notice comes as if it had played
// out). Calls for a stream that is not open do nothing and answer none.
// Nothing throws across this interface.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "platform/media/audio_source.h"
#include "platform/ui/loop.h"

namespace diascope::media {

// The ring buffer between a stream's decoder and the mixer.
inline constexpr int32_t kStreamBufferMilliseconds = 1500;

// Where a stream's end notice goes.
struct EndNotice {
  ui::Loop* loop = nullptr;
  ui::TargetHandle target = 0;
  ui::Message message;
};

// Stream ids are unique in the process, so an id from an engine that has
// gone never names a stream of a later one.
using StreamId = uint64_t;

enum class MixMode : uint8_t { Live, Paced };

class AudioEngine {
 public:
  explicit AudioEngine(std::string sound_font);
  ~AudioEngine();
  AudioEngine(const AudioEngine&) = delete;
  AudioEngine& operator=(const AudioEngine&) = delete;

  // Opens `path`, paused at position 0, looping or not. MIDI by the
  // file's extension.
  Result<StreamId> open_stream(const std::string& path, bool loop);
  // The same for a source opened by the caller (a video clip's sound).
  StreamId open_source(std::unique_ptr<AudioSource> source, bool loop);
  void close(StreamId stream);
  // The notice posted once when the stream has played out; none disarms it.
  void set_end_notice(StreamId stream, std::optional<EndNotice> notice);
  void set_paused(StreamId stream, bool paused);
  void seek(StreamId stream, int32_t milliseconds);
  void set_loop(StreamId stream, bool loop);
  // 0..255; other values are clamped.
  void set_volume(StreamId stream, int volume);
  std::optional<int> volume(StreamId stream);
  std::optional<bool> paused(StreamId stream);
  std::optional<bool> looping(StreamId stream);
  std::optional<int32_t> position(StreamId stream);
  // The position as heard in ms, to the sample: the clock a clip's
  // pictures are timed by.
  std::optional<double> exact_position(StreamId stream);
  std::optional<int32_t> length(StreamId stream);

  // The output side. Writes `frames` stereo frames to `out`.
  void mix(float* out, int frames, MixMode mode);
  // Some stream is playing (open, not paused, not played out).
  bool playing() const;
  // Live mixes in which a playing stream had fewer frames ready than asked.
  int64_t underruns() const { return underruns_.load(); }

  void set_sync(std::function<void()> sync);

 private:
  struct Stream;
  std::shared_ptr<Stream> find(StreamId stream) const;
  void sync() const;

  std::string sound_font_;
  mutable std::mutex mutex_;  // guards streams_, mix buffers and each stream's control state
  std::map<StreamId, std::shared_ptr<Stream>> streams_;
  std::vector<float> scratch_;
  std::function<void()> sync_;
  std::atomic<int64_t> underruns_{0};
};

}  // namespace diascope::media
