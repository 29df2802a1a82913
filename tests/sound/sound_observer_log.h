#pragma once
// Records what the sounds of a library do, with the virtual time of each.
#include <string>
#include <vector>

#include "platform/ui/loop.h"
#include "sound/sound.h"
#include "sound/sound_library.h"

namespace diascope::testing {

struct SoundEvent {
  double t = 0;
  std::string what;  // start, volume, loop, end, stop
  int value = 0;     // start: position; volume: the volume; loop: 0/1
};

class SoundLog : public SoundObserver {
 public:
  explicit SoundLog(ui::Loop& loop) : loop_(loop) {}
  void SoundStarted(const TSound&, int32_t position, int, bool) override { Add("start", position); }
  void SoundVolume(const TSound&, int volume) override { Add("volume", volume); }
  void SoundLoop(const TSound&, bool loop) override { Add("loop", loop); }
  void SoundEnded(const TSound&) override { Add("end"); }
  void SoundStopped(const TSound&) override { Add("stop"); }

  std::vector<SoundEvent> Of(const std::string& what) const {
    std::vector<SoundEvent> out;
    for (const SoundEvent& e : events)
      if (e.what == what) out.push_back(e);
    return out;
  }
  std::vector<int> Volumes() const {
    std::vector<int> out;
    for (const SoundEvent& e : Of("volume")) out.push_back(e.value);
    return out;
  }
  std::vector<SoundEvent> events;

 private:
  void Add(const char* what, int value = 0) { events.push_back({loop_.Now(), what, value}); }
  ui::Loop& loop_;
};

}  // namespace diascope::testing
