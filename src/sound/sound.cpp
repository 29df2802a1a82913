#include "sound/sound.h"

#include <algorithm>

#include "platform/system/files.h"
#include "platform/system/path_resolver.h"
#include "sound/fade_thread.h"
#include "sound/sound_library.h"

namespace diascope {
namespace {

constexpr uint16_t kLoudest = 255;

}  // namespace

TSound::TSound(SoundLibrary& library, std::string file_name, uint8_t sound_kind)
    : IsMidi(media::IsMidiFileName(file_name)),
      FileName(std::move(file_name)),
      SoundKind(sound_kind),
      library_(library),
      window_(library.loop(), *this) {}

TSound::~TSound() {
  // A fade is cancelled whatever the state, so that its thread never
  // outlives the sound it sets.
  CancelFade();
  Close();
}

media::AudioEngine* TSound::Engine() const { return library_.engine(); }

bool TSound::Open() {
  // File names from a show are matched without regard to case.
  const std::string path = platform::ResolveShowPath(FileName);
  if (platform::file_kind(path) == platform::FileKind::Missing) return false;
  media::AudioEngine* engine = Engine();
  if (!engine) return false;
  if (const media::StreamId old = stream_.exchange(0)) engine->close(old);
  // A MIDI stream never loops by itself: the sound plays it again.
  Result<media::StreamId> stream = engine->open_stream(path, !IsMidi && loop_);
  if (!stream) return false;
  stream_ = *stream;
  length_ = engine->length(*stream).value_or(0);
  return true;
}

bool TSound::Play(uint16_t volume, bool start_paused, int32_t start_position) {
  if (playing_) Stop();
  if (!stream_) Open();
  media::AudioEngine* engine = Engine();
  const media::StreamId stream = stream_;
  if (!stream || !engine) return false;
  // The end is reported from now on: as the player's notification for
  // MIDI, else as the end message itself.
  notify_ = IsMidi;
  engine->set_end_notice(stream, media::EndNotice{&library_.loop(), window_.Handle(),
                                                  ui::Message{IsMidi ? MM_MCINOTIFY : kSoundEndMessage,
                                                              reinterpret_cast<uintptr_t>(this), 0}});
  channel_ = 0;
  playing_ = true;
  SetVolume(volume);
  engine->seek(stream, start_position);
  if (!start_paused) {
    if (IsMidi) {
      engine->set_paused(stream, false);
    } else {
      Resume();
    }
  }
  started_ = true;
  reported_end_ = false;
  if (library_.observer)
    library_.observer->SoundStarted(*this, start_position, GetVolume(),
                                    IsMidi ? loop_ : engine->looping(stream).value_or(false));
  return true;
}

void TSound::Stop() {
  CancelFade();
  if (playing_) {
    if (media::AudioEngine* engine = Engine(); engine && stream_) {
      engine->set_end_notice(stream_, std::nullopt);
      engine->set_paused(stream_, true);
    }
    notify_ = false;
    if (Started()) {
      reported_end_ = true;
      if (library_.observer) library_.observer->SoundStopped(*this);
    }
  }
  channel_ = -1;
  playing_ = false;
}

void TSound::Close() {
  // Looping off is part of closing, not a change worth reporting.
  ApplyLoop(false, false);
  OnEnd = nullptr;
  if (const media::StreamId stream = stream_) {
    Stop();
    if (media::AudioEngine* engine = Engine()) engine->close(stream);
  }
  stream_ = 0;
}

void TSound::Pause() {
  media::AudioEngine* engine = Engine();
  if (!stream_ || !engine) return;
  if (IsMidi) {
    if (!engine->paused(stream_).value_or(true)) {
      notify_ = false;
      engine->set_paused(stream_, true);
    }
  } else if (channel_ >= 0) {
    engine->set_paused(stream_, true);
  }
}

void TSound::Resume() {
  media::AudioEngine* engine = Engine();
  if (!stream_ || !engine) return;
  if (IsMidi) {
    notify_ = true;
    engine->set_paused(stream_, false);
  } else if (channel_ >= 0) {
    engine->set_paused(stream_, false);
  }
}

uint16_t TSound::GetVolume() {
  media::AudioEngine* engine = Engine();
  const media::StreamId stream = stream_;
  if (engine && stream && (IsMidi || channel_ >= 0)) {
    if (const std::optional<int> v = engine->volume(stream)) return static_cast<uint16_t>(*v);
  }
  return last_volume_;
}

void TSound::SetVolume(uint16_t volume) {
  if (!fade_thread_) SetVolumeNow(volume);
}

void TSound::SetVolumeNow(uint16_t volume) {
  volume = std::min(volume, kLoudest);
  const media::StreamId stream = stream_;
  if (media::AudioEngine* engine = Engine(); engine && stream) engine->set_volume(stream, volume);
  last_volume_ = volume;
  if (Started() && library_.observer) library_.observer->SoundVolume(*this, volume);
}

int32_t TSound::GetPosition() {
  media::AudioEngine* engine = Engine();
  if (!stream_ || !engine) return -1;
  return engine->position(stream_).value_or(-1);
}

void TSound::SetLoop(bool on) { ApplyLoop(on, true); }

void TSound::ApplyLoop(bool on, bool report) {
  if (on == loop_) return;
  // A MIDI sound only records the value: its end rule applies it.
  if (media::AudioEngine* engine = Engine(); !IsMidi && channel_ >= 0 && engine && stream_)
    engine->set_loop(stream_, on);
  loop_ = on;
  if (report && Started() && library_.observer) library_.observer->SoundLoop(*this, on);
}

void TSound::FadeUp(int32_t time, uint16_t target) { StartFade(time, target); }
void TSound::FadeDown(int32_t time, uint16_t target) { StartFade(time, target); }

void TSound::StartFade(int32_t time, uint16_t target) {
  CancelFade();
  const uint64_t serial = ++fade_serial_;
  ui::Loop* loop = &library_.loop();
  const ui::TargetHandle window = window_.Handle();
  fade_thread_ = std::make_unique<TFadeThread>(library_.fade_clock(), [loop, window, serial] {
    loop->Post(window, ui::Message{kFadeEndedMessage, serial, 0});
  });
  TFadeThread& fade = *fade_thread_;
  fade.FadeTime = time;
  fade.Sound = this;
  // A target above the loudest volume would never be reached.
  fade.TargetVolume = std::min(target, kLoudest);
  fade.CurrentVolume = GetVolume();
  fade.Cancelled = false;
  fade.Start();
}

void TSound::CancelFade() {
  if (!fade_thread_) return;
  fade_thread_->Cancelled = true;
  fade_thread_->Terminate();
  fade_thread_->WaitFor();
  // The finishing step runs now; its posted message finds no fade later.
  FadeFinished();
}

void TSound::FadeFinished() {
  const bool cancelled = fade_thread_->Cancelled;
  fade_thread_.reset();
  // A fade that leaves the sound silent ends it.
  if (!cancelled && GetVolume() < 1) {
    SetLoop(false);
    PostEnd();
  }
}

void TSound::PostEnd() {
  library_.loop().Post(window_.Handle(), ui::Message{kSoundEndMessage, reinterpret_cast<uintptr_t>(this), 0});
}

void TSound::MidiNotify() {
  media::AudioEngine* engine = Engine();
  if (!notify_ || !engine || !stream_) return;
  if (loop_) {
    // The player plays the file again from its start.
    engine->seek(stream_, 0);
    engine->set_paused(stream_, false);
  } else {
    PostEnd();
  }
}

void TSound::HandleMessage(const ui::Message& message) {
  switch (message.Msg) {
    case kSoundEndMessage: {
      if (Started()) {
        reported_end_ = true;
        if (library_.observer) library_.observer->SoundEnded(*this);
      }
      // The handler may destroy this sound: it is called from a copy and
      // nothing of the sound is touched afterwards.
      if (OnEnd) {
        const std::function<void(TSound*)> handler = OnEnd;
        handler(this);
      }
      return;
    }
    case MM_MCINOTIFY: MidiNotify(); return;
    case kFadeEndedMessage:
      if (fade_thread_ && message.WParam == fade_serial_) FadeFinished();
      return;
    default: return;
  }
}

}  // namespace diascope
