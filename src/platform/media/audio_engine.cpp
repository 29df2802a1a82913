#include "platform/media/audio_engine.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <thread>

namespace diascope::media {
namespace {

// What a decoder decodes at a time, in frames (about 46 ms).
constexpr int kChunkFrames = 2048;

std::atomic<StreamId> next_stream_id{1};

}  // namespace

// A stream: control state under the engine's lock, and the ring buffer it
// shares with its decoder thread under its own lock. The decoder is the
// only user of the source once the thread runs.
struct AudioEngine::Stream {
  // Under the engine's lock.
  int volume = 255;
  bool paused = true;
  bool ended = false;  // played out (and not sought since)
  std::optional<EndNotice> notice;
  int64_t length_frames = 0;

  // Under `m`.
  std::mutex m;
  std::condition_variable cv;  // the decoder waits for room or a command, the paced mixer for data
  std::vector<float> ring;
  int64_t capacity = 0;  // frames
  int64_t written = 0;   // frames put into the ring since the stream was opened
  int64_t taken = 0;     // frames taken out of it by the mixer
  // Where, in the frames written, the position jumps: a seek or a loop's
  // wrap to the start.
  struct Mark {
    int64_t at;
    int64_t position;
    bool wrap;
  };
  std::deque<Mark> marks;
  uint64_t generation = 0;  // moves on with every command that makes decoded data stale
  std::optional<int64_t> seek_to;
  bool loop = false;
  bool at_eof = false;  // the decoder has put the rest of its pass into the ring
  bool failed = false;  // a pass from the start gave nothing, so looping cannot help
  bool primed = false;  // the mixer has had data since the last seek
  bool quit = false;
  int64_t heard = 0;  // the position the mixer has reached, in frames

  std::unique_ptr<AudioSource> source;
  std::thread decoder;

  // The mixer's side: takes up to `frames` frames into `out`.
  int Take(float* out, int frames) {
    int got = 0;
    while (got < frames) {
      while (!marks.empty() && marks.front().at <= taken) {
        heard = marks.front().position;
        marks.pop_front();
      }
      int64_t n = std::min<int64_t>(written - taken, frames - got);
      if (!marks.empty()) n = std::min(n, marks.front().at - taken);
      if (n <= 0) break;
      const int64_t at = taken % capacity;
      const int64_t first = std::min(n, capacity - at);
      std::copy_n(ring.data() + at * kChannels, first * kChannels, out + got * kChannels);
      std::copy_n(ring.data(), (n - first) * kChannels, out + (got + first) * kChannels);
      taken += n;
      heard += n;
      got += static_cast<int>(n);
    }
    return got;
  }

  // Nothing more will come: the ring is empty and the decoder has ended its
  // last pass.
  bool Drained() const { return written == taken && at_eof && !seek_to && (!loop || failed); }

  void Put(const float* in, int64_t n) {
    int64_t done = 0;
    while (done < n) {
      const int64_t at = written % capacity;
      const int64_t k = std::min(n - done, capacity - at);
      std::copy_n(in + done * kChannels, k * kChannels, ring.data() + at * kChannels);
      written += k;
      done += k;
    }
  }

  void Decode() {
    std::vector<float> chunk(static_cast<size_t>(kChunkFrames) * kChannels);
    std::unique_lock<std::mutex> lock(m);
    int64_t pass_start = 0, pass_frames = 0;
    for (;;) {
      cv.wait(lock, [&] {
        if (quit || seek_to) return true;
        if (capacity - (written - taken) < kChunkFrames) return false;
        return !at_eof || (loop && !failed);
      });
      if (quit) return;
      const uint64_t g = generation;
      if (seek_to || at_eof) {
        // A seek, or the wrap of a looping stream to its start.
        const bool wrap = !seek_to;
        const int64_t target = wrap ? 0 : *seek_to;
        seek_to.reset();
        lock.unlock();
        const bool ok = source->seek(target);
        lock.lock();
        if (g != generation) continue;  // a newer command came meanwhile
        pass_start = target;
        pass_frames = 0;
        if (!ok) {
          at_eof = failed = true;
        } else {
          marks.push_back({written, target, wrap});
          at_eof = false;
        }
        cv.notify_all();
        continue;
      }
      lock.unlock();
      const int n = source->read(chunk.data(), kChunkFrames);
      lock.lock();
      if (g != generation) continue;  // decoded for a position that is no more
      Put(chunk.data(), n);
      pass_frames += n;
      if (n < kChunkFrames) {
        at_eof = true;
        if (pass_frames == 0 && pass_start == 0) failed = true;
      }
      cv.notify_all();
    }
  }
};

AudioEngine::AudioEngine(std::string sound_font) : sound_font_(std::move(sound_font)) {}

AudioEngine::~AudioEngine() {
  std::vector<StreamId> ids;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& [id, s] : streams_) ids.push_back(id);
  }
  for (StreamId id : ids) close(id);
}

void AudioEngine::set_sync(std::function<void()> sync) {
  std::lock_guard<std::mutex> lock(mutex_);
  sync_ = std::move(sync);
}

void AudioEngine::sync() const {
  std::function<void()> f;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    f = sync_;
  }
  if (f) f();
}

std::shared_ptr<AudioEngine::Stream> AudioEngine::find(StreamId stream) const {
  auto it = streams_.find(stream);
  return it == streams_.end() ? nullptr : it->second;
}

Result<StreamId> AudioEngine::open_stream(const std::string& path, bool loop) {
  Result<std::unique_ptr<AudioSource>> source = IsMidiFileName(path) ? OpenMidiSource(path, sound_font_)
                                                                     : OpenFileSource(path);
  if (!source) return source.error();
  return open_source(std::move(*source), loop);
}

StreamId AudioEngine::open_source(std::unique_ptr<AudioSource> source, bool loop) {
  sync();
  auto s = std::make_shared<Stream>();
  s->source = std::move(source);
  s->length_frames = s->source->length_frames();
  s->capacity = FramesOf(kStreamBufferMilliseconds);
  s->ring.resize(static_cast<size_t>(s->capacity) * kChannels);
  s->loop = loop;
  s->marks.push_back({0, 0, false});
  s->decoder = std::thread([raw = s.get()] { raw->Decode(); });
  const StreamId id = next_stream_id++;
  std::lock_guard<std::mutex> lock(mutex_);
  streams_[id] = std::move(s);
  return id;
}

void AudioEngine::close(StreamId stream) {
  sync();
  std::shared_ptr<Stream> s;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = streams_.find(stream);
    if (it == streams_.end()) return;
    s = std::move(it->second);
    streams_.erase(it);
  }
  {
    std::lock_guard<std::mutex> lock(s->m);
    s->quit = true;
  }
  s->cv.notify_all();
  s->decoder.join();
}

void AudioEngine::set_end_notice(StreamId stream, std::optional<EndNotice> notice) {
  sync();
  std::lock_guard<std::mutex> lock(mutex_);
  if (auto s = find(stream)) s->notice = std::move(notice);
}

void AudioEngine::set_paused(StreamId stream, bool paused) {
  sync();
  std::lock_guard<std::mutex> lock(mutex_);
  if (auto s = find(stream)) s->paused = paused;
}

void AudioEngine::seek(StreamId stream, int32_t milliseconds) {
  sync();
  std::lock_guard<std::mutex> lock(mutex_);
  auto s = find(stream);
  if (!s) return;
  s->ended = false;
  {
    std::lock_guard<std::mutex> stream_lock(s->m);
    const int64_t frame = FramesOf(std::max(milliseconds, 0));
    // What was decoded ahead is dropped; the position is the new one at
    // once, and the mixer waits (or plays silence) until the decoder has
    // caught up.
    s->taken = s->written;
    s->marks.clear();
    s->heard = frame;
    s->seek_to = frame;
    s->at_eof = s->failed = s->primed = false;
    ++s->generation;
  }
  s->cv.notify_all();
}

void AudioEngine::set_loop(StreamId stream, bool loop) {
  sync();
  std::lock_guard<std::mutex> lock(mutex_);
  auto s = find(stream);
  if (!s) return;
  {
    std::lock_guard<std::mutex> stream_lock(s->m);
    if (s->loop == loop) return;
    s->loop = loop;
    if (!loop) {
      // The sound ends at the end of the pass it is in: what the decoder
      // has put in after the wrap goes again.
      auto wrap = std::find_if(s->marks.begin(), s->marks.end(), [](const Stream::Mark& m) { return m.wrap; });
      if (wrap != s->marks.end()) {
        s->written = wrap->at;
        s->marks.erase(wrap, s->marks.end());
        s->at_eof = true;
      }
      // A decoder that is wrapping (or decoding the next pass) drops that.
      if (s->at_eof) ++s->generation;
    }
  }
  s->cv.notify_all();
}

void AudioEngine::set_volume(StreamId stream, int volume) {
  sync();
  std::lock_guard<std::mutex> lock(mutex_);
  if (auto s = find(stream)) s->volume = std::clamp(volume, 0, 255);
}

std::optional<int> AudioEngine::volume(StreamId stream) {
  sync();
  std::lock_guard<std::mutex> lock(mutex_);
  auto s = find(stream);
  return s ? std::optional<int>(s->volume) : std::nullopt;
}

std::optional<bool> AudioEngine::paused(StreamId stream) {
  sync();
  std::lock_guard<std::mutex> lock(mutex_);
  auto s = find(stream);
  return s ? std::optional<bool>(s->paused) : std::nullopt;
}

std::optional<bool> AudioEngine::looping(StreamId stream) {
  sync();
  std::lock_guard<std::mutex> lock(mutex_);
  auto s = find(stream);
  if (!s) return std::nullopt;
  std::lock_guard<std::mutex> stream_lock(s->m);
  return s->loop;
}

std::optional<int32_t> AudioEngine::position(StreamId stream) {
  sync();
  std::lock_guard<std::mutex> lock(mutex_);
  auto s = find(stream);
  if (!s) return std::nullopt;
  std::lock_guard<std::mutex> stream_lock(s->m);
  return static_cast<int32_t>(std::min<int64_t>(MillisecondsOf(s->heard), INT32_MAX));
}

std::optional<double> AudioEngine::exact_position(StreamId stream) {
  sync();
  std::lock_guard<std::mutex> lock(mutex_);
  auto s = find(stream);
  if (!s) return std::nullopt;
  std::lock_guard<std::mutex> stream_lock(s->m);
  return static_cast<double>(s->heard) * 1000.0 / kSampleRate;
}

std::optional<int32_t> AudioEngine::length(StreamId stream) {
  sync();
  std::lock_guard<std::mutex> lock(mutex_);
  auto s = find(stream);
  if (!s) return std::nullopt;
  return static_cast<int32_t>(std::min<int64_t>(MillisecondsOf(s->length_frames), INT32_MAX));
}

bool AudioEngine::playing() const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& [id, s] : streams_)
    if (!s->paused && !s->ended) return true;
  return false;
}

void AudioEngine::mix(float* out, int frames, MixMode mode) {
  std::fill(out, out + static_cast<size_t>(frames) * kChannels, 0.0f);
  std::vector<EndNotice> ended;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    scratch_.resize(static_cast<size_t>(frames) * kChannels);
    // Not a structured binding: clang before 16 cannot capture one.
    for (const auto& entry : streams_) {
      Stream* s = entry.second.get();
      if (s->paused || s->ended) continue;
      int got;
      bool drained;
      {
        std::unique_lock<std::mutex> stream_lock(s->m);
        got = s->Take(scratch_.data(), frames);
        // Paced: the decoder is waited for, so the result does not depend
        // on how fast it ran.
        while (mode == MixMode::Paced && got < frames && !s->Drained()) {
          s->cv.wait(stream_lock, [&] { return s->written > s->taken || s->Drained(); });
          got += s->Take(scratch_.data() + static_cast<size_t>(got) * kChannels, frames - got);
        }
        drained = got < frames && s->Drained();
        if (got < frames && !drained && s->primed) ++underruns_;
        if (got > 0) s->primed = true;
      }
      s->cv.notify_all();  // room for the decoder
      const float gain = static_cast<float>(s->volume) / 255.0f;
      for (size_t i = 0; i < static_cast<size_t>(got) * kChannels; ++i) out[i] += scratch_[i] * gain;
      if (drained) {
        s->ended = true;
        if (s->notice) ended.push_back(*s->notice);
      }
    }
  }
  for (size_t i = 0; i < static_cast<size_t>(frames) * kChannels; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
  for (const EndNotice& n : ended)
    if (n.loop) n.loop->Post(n.target, n.message);
}

}  // namespace diascope::media
