/*
 * Mixes the engine's sound by the headless backend's clock instead of a sound device, into a
 * sample vector, a 16-bit WAV file, or both. The backend's time is turned into a target frame, and
 * the frames between the last mixed one and that target are pulled from the engine and written
 * out. Finish ends the mixing and completes the file; the destructor calls it too.
 */
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "platform/media/audio_output.h"

namespace diascope::media {
namespace {

// The most the sink mixes in one call of the engine.
constexpr int kLargestMix = 4096;

int64_t FrameAt(double milliseconds) {
  // The small addition keeps a time that rounding left just under a whole frame from losing that
  // frame: 10 ms gives 441.
  return static_cast<int64_t>(std::floor(milliseconds * kSampleRate / 1000.0 + 1e-6));
}

void Put16(std::FILE* f, uint32_t v) {
  const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
  std::fwrite(b, 1, 2, f);
}
void Put32(std::FILE* f, uint32_t v) {
  Put16(f, v & 0xFFFF);
  Put16(f, v >> 16);
}

// The canonical 44-byte header of a 16-bit stereo PCM file of `frames`.
void WriteWavHeader(std::FILE* f, int64_t frames) {
  const uint64_t data = static_cast<uint64_t>(frames) * kChannels * 2;
  // Capped so that the RIFF size, which is 36 more, still fits in 32 bits.
  const uint32_t data32 = data > 0xFFFFFFFFu - 36 ? 0xFFFFFFFFu - 36 : static_cast<uint32_t>(data);
  std::fwrite("RIFF", 1, 4, f);
  Put32(f, data32 + 36);
  std::fwrite("WAVEfmt ", 1, 8, f);
  Put32(f, 16);
  Put16(f, 1);  // PCM
  Put16(f, kChannels);
  Put32(f, kSampleRate);
  Put32(f, kSampleRate * kChannels * 2);
  Put16(f, kChannels * 2);
  Put16(f, 16);
  std::fwrite("data", 1, 4, f);
  Put32(f, data32);
}

}  // namespace

HeadlessSink::HeadlessSink(AudioEngine& engine, ui::HeadlessBackend& backend, SinkOptions options)
    : engine_(engine), backend_(backend), options_(std::move(options)) {
  block_.resize(static_cast<size_t>(kLargestMix) * kChannels);
  if (!options_.wav_path.empty()) {
    wav_ = std::fopen(options_.wav_path.c_str(), "wb");
    if (!wav_) {
      wav_error_ = Error{errno, std::strerror(errno)};
    } else {
      // Holds the header's place with a length of zero; Finish overwrites it once the frame count
      // is known.
      WriteWavHeader(wav_, 0);
    }
  }
  // From the moment the sink exists, time passes for the sounds.
  mixed_ = FrameAt(backend_.Time());
  backend_.AddClockUser(this);
  engine_.set_sync([this] { MixUpTo(backend_.Time()); });
}

HeadlessSink::~HeadlessSink() {
  // The callback captures this sink, so it must not outlive it.
  engine_.set_sync(nullptr);
  backend_.RemoveClockUser(this);
  (void)Finish();
}

double HeadlessSink::NextStepTime() {
  if (finished_ || !engine_.playing()) return ui::kForever;
  return static_cast<double>(mixed_ + kSinkBlockFrames) * 1000.0 / kSampleRate;
}

void HeadlessSink::MixUpTo(double t) {
  if (finished_) return;
  const int64_t target = FrameAt(t);
  // A target at or before mixed_ mixes nothing. A gap of 10000 frames is mixed as 4096, 4096 and
  // 1808, so block_ is never overrun.
  while (mixed_ < target) {
    const int n = static_cast<int>(std::min<int64_t>(target - mixed_, kLargestMix));
    engine_.mix(block_.data(), n, MixMode::Paced);
    Write(block_.data(), n);
    mixed_ += n;
  }
}

void HeadlessSink::Write(const float* frames, int count) {
  const size_t samples = static_cast<size_t>(count) * kChannels;
  if (options_.record) options_.record->insert(options_.record->end(), frames, frames + samples);
  if (!wav_) return;
  std::vector<uint8_t> bytes(samples * 2);
  for (size_t i = 0; i < samples; ++i) {
    // Full scale 1.0 becomes 32767; a louder 1.5 rounds to 49151 and is clamped to 32767 instead
    // of wrapping. The recorded floats above stay unclamped.
    const long v = std::lround(frames[i] * 32767.0f);
    const auto s = static_cast<uint16_t>(static_cast<int16_t>(std::clamp<long>(v, -32768, 32767)));
    bytes[2 * i] = static_cast<uint8_t>(s);
    bytes[2 * i + 1] = static_cast<uint8_t>(s >> 8);
  }
  if (std::fwrite(bytes.data(), 1, bytes.size(), wav_) != bytes.size() && !wav_error_)
    wav_error_ = Error{errno, std::strerror(errno)};
  wav_frames_ += count;
}

Status HeadlessSink::Finish() {
  if (finished_) return wav_error_ ? Status(*wav_error_) : Status();
  finished_ = true;
  if (wav_) {
    if (std::fseek(wav_, 0, SEEK_SET) == 0) {
      WriteWavHeader(wav_, wav_frames_);
    } else if (!wav_error_) {
      wav_error_ = Error{errno, std::strerror(errno)};
    }
    // Closing flushes buffered bytes, so a write error may first show here; an earlier error is
    // kept.
    if (std::fclose(wav_) != 0 && !wav_error_) wav_error_ = Error{errno, std::strerror(errno)};
    wav_ = nullptr;
  }
  return wav_error_ ? Status(*wav_error_) : Status();
}

}  // namespace diascope::media
