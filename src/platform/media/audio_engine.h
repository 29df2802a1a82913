#pragma once
// The audio engine: one output, our own mixer, and streams that play sound
// files into it. It stands in for the streaming sound library and for MIDI
// through the system's media player; TSound (sound/) is built on it.
//
// Driver contract.
// - Output (mandatory, one of two): the SDL2 audio device (44100 Hz,
//   stereo, 32-bit float, a short device buffer), whose callback pulls from
//   the mixer on SDL's audio thread; or the headless sink, which the
//   user-interface thread pulls as virtual time passes (a ui::ClockUser of
//   the headless back end) and which can write what it mixed to a WAV file.
//   Opening the device fails with an Error when there is no audio device;
//   the caller then plays nothing (as when the sound library is missing).
// - Streams (mandatory): files decoded with FFmpeg (every format it reads),
//   and MIDI files (.mid, .midi) rendered by FluidSynth with a General MIDI
//   SoundFont (the setting [Sound] SoundFont= of diascope.conf, Debian's
//   default path otherwise). A file stream is decoded on a thread of its
//   own into a ring buffer of 1500 ms; the file is never loaded whole. MIDI
//   streams are rendered as they are pulled.
// - Per stream: volume 0..255 (amplitude scaled by v/255), paused, seek,
//   loop (seamless: the wrap adds no gap), length in ms (from the container,
//   or by one scan at open when the container has none), position as heard
//   (not as decoded), and one end notification when it has played out
//   (not while looping).
//
// Threads.
// - open_stream, close, play, pause, seek, set_loop, length: the
//   user-interface thread.
// - volume()/set_volume(): any thread (the fade thread calls them); they
//   are atomic per stream.
// - position(): any thread.
// - The end notification is never a call on another thread: the engine
//   posts ui::Message{0x401, ...} to the target given at open, from the
//   mixer or decoder side, through ui::Loop::Post (any thread).
// - A stream's decoder thread ends before close() returns; no thread
//   outlives its stream.
//
// Failures: open_stream answers an Error for a missing, empty or
// undecodable file; a decoder that fails half-way ends the stream early
// (the end notification comes as if it had played out). Nothing throws
// across this interface.
#include <cstdint>
#include <memory>
#include <string>

#include "common/result.h"
#include "platform/ui/loop.h"

namespace diascope::media {

// The end message a stream posts to its target: WParam is the stream's
// cookie given at open, LParam 0.
inline constexpr uint32_t kStreamEndMessage = 0x401;

struct StreamTarget {
  ui::Loop* loop = nullptr;
  ui::TargetHandle target = 0;
  uintptr_t cookie = 0;
};

using StreamId = uint32_t;

class AudioEngine {
 public:
  virtual ~AudioEngine() = default;

  // Opens `path` paused at position 0. MIDI by the file's extension.
  virtual Result<StreamId> open_stream(const std::string& path, bool loop, StreamTarget end_target) = 0;
  virtual void close(StreamId stream) = 0;
  virtual void set_paused(StreamId stream, bool paused) = 0;
  virtual void seek(StreamId stream, int32_t milliseconds) = 0;
  virtual void set_loop(StreamId stream, bool loop) = 0;
  virtual void set_volume(StreamId stream, int volume) = 0;
  virtual int volume(StreamId stream) const = 0;
  // -1 for an unknown stream.
  virtual int32_t position(StreamId stream) const = 0;
  virtual int32_t length(StreamId stream) const = 0;
};

// The SDL2 device; an Error when there is none.
Result<std::unique_ptr<AudioEngine>> OpenAudioDevice();

}  // namespace diascope::media
