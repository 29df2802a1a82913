#pragma once
// TSound: plays one sound file for the presentation, a slide's foreground
// or background sound. It opens its file as a stream of the sound
// library's engine, plays it at a volume from a start position, pauses,
// resumes, stops, reports its position, length and volume, loops on
// request, fades its volume through a TFadeThread and tells its owner, on
// the user-interface thread, when the sound has ended.
//
// MIDI files (".mid", ".midi", any case) keep the rules of the media player
// they were once played by: looping is applied by the sound itself, which
// plays the file again from its start when the player reports that it has
// stopped at the end; pausing switches that report off. Their volume is the
// stream's own (once the system's wave-output volume).
//
// Threads: every call on the user-interface thread, except GetVolume and
// SetVolumeNow, which the sound's fade thread calls. OnEnd always runs on
// the user-interface thread, from a posted message; a handler may destroy
// the sound.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/media/audio_engine.h"
#include "platform/ui/loop.h"

namespace diascope {

class SoundLibrary;
class TFadeThread;

// The sound end message, posted to the sound's message window with the
// sound as WParam.
inline constexpr uint32_t kSoundEndMessage = ui::WM_USER + 1;
// The media player's notification: a MIDI stream has stopped at its end.
inline constexpr uint32_t MM_MCINOTIFY = 0x3B9;
// A fade thread's body has returned: its finishing step is due. WParam is
// the fade's serial number.
inline constexpr uint32_t kFadeEndedMessage = ui::WM_USER + 2;

class TSound {
 public:
  // Create: nothing is opened yet.
  TSound(SoundLibrary& library, std::string file_name, uint8_t sound_kind);
  // Destroy: cancels a fade, closes the sound.
  ~TSound();
  TSound(const TSound&) = delete;
  TSound& operator=(const TSound&) = delete;

  // Opens the file without playing it; Length holds its length then.
  bool Open();
  // True when playing (or, start paused, ready to resume) has started.
  bool Play(uint16_t volume, bool start_paused, int32_t start_position);
  void Stop();
  void Close();
  void Pause();
  void Resume();

  uint16_t GetVolume();
  // Ignored while a fade runs.
  void SetVolume(uint16_t volume);
  void SetVolumeNow(uint16_t volume);
  // -1 when nothing is open.
  int32_t GetPosition();
  void SetLoop(bool on);

  // Both fade to `target` over `time` ms; the direction follows from the
  // volumes.
  void FadeUp(int32_t time, uint16_t target);
  void FadeDown(int32_t time, uint16_t target);
  // Cancels a running fade and waits for its thread.
  void CancelFade();

  std::function<void(TSound* sender)> OnEnd;

  const bool IsMidi;
  const std::string FileName;
  const uint8_t SoundKind;  // 0 foreground, 1 background
  bool Loop() const { return loop_; }
  int32_t Length() const { return length_; }
  bool Playing() const { return playing_; }
  // A fade thread exists.
  bool Fading() const { return fade_thread_ != nullptr; }
  // The engine stream, 0 when nothing is open.
  media::StreamId Stream() const { return stream_.load(); }

 private:
  class MessageWindow : public ui::MessageTarget {
   public:
    MessageWindow(ui::Loop& loop, TSound& sound) : ui::MessageTarget(loop), sound_(sound) {}
    void HandleMessage(const ui::Message& message) override { sound_.HandleMessage(message); }

   private:
    TSound& sound_;
  };

  void HandleMessage(const ui::Message& message);
  void ApplyLoop(bool on, bool report);
  void StartFade(int32_t time, uint16_t target);
  void FadeFinished();
  void PostEnd();
  void MidiNotify();
  media::AudioEngine* Engine() const;
  bool Started() const { return started_ && !reported_end_; }

  SoundLibrary& library_;
  std::unique_ptr<TFadeThread> fade_thread_;
  uint64_t fade_serial_ = 0;
  std::atomic<media::StreamId> stream_{0};
  std::atomic<uint16_t> last_volume_{255};
  std::atomic<int32_t> channel_{-1};  // the stream while it plays, -1 none
  bool playing_ = false;
  bool loop_ = false;
  int32_t length_ = 0;
  // MIDI: the player reports its end (armed by Play and Resume, off while
  // paused or stopped).
  bool notify_ = false;
  // What the observer has been told: started, and ended or stopped.
  bool started_ = false;
  bool reported_end_ = false;
  MessageWindow window_;
};

}  // namespace diascope
