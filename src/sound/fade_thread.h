#pragma once
// TFadeThread: changes a sound's volume in equal steps at a fixed interval
// on a thread of its own, from the volume it has when the fade starts to a
// target. It reads and sets only that sound's volume (GetVolume,
// SetVolumeNow) and waits on a FadeClock between two ticks; its end is
// handed to the user-interface thread as a posted message, where the sound
// runs the finishing step (sound.h).
//
// The clock decides how the waits pass: RealFadeClock sleeps in the system
// (the device), VirtualFadeClock lets them pass on the headless back end's
// virtual time, one thread at a time, while the user-interface thread waits
// for it — so a headless run is the same on every run, and no test sleeps.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/ui/headless_backend.h"

namespace diascope {

class TSound;
class TFadeThread;

class FadeClock {
 public:
  virtual ~FadeClock() = default;
  // User-interface thread, just before `fade`'s thread starts, and right
  // after: Started returns once time may pass for it.
  virtual void Starting(TFadeThread& /*fade*/) {}
  virtual void Started(TFadeThread& /*fade*/) {}
  // The fade thread: waits `milliseconds`, or less once the fade has been
  // asked to terminate.
  virtual void Sleep(TFadeThread& fade, int32_t milliseconds) = 0;
  // The fade thread: the body has returned and its end has been posted.
  virtual void Finished(TFadeThread& /*fade*/) {}
  // User-interface thread: `fade` has been asked to terminate (a sleeping
  // thread wakes), and later, once it has been joined, released.
  virtual void Terminating(TFadeThread& /*fade*/) {}
  virtual void Released(TFadeThread& /*fade*/) {}
};

// Waits in the system; a terminate request ends a wait at once.
class RealFadeClock : public FadeClock {
 public:
  void Sleep(TFadeThread& fade, int32_t milliseconds) override;
};

// Waits on the headless back end's virtual time. A fade thread runs only
// while the user-interface thread waits for it: when it starts, and when
// the clock reaches the end of one of its waits (the clock is a clock user,
// so the back end never jumps past that moment); each time until it waits
// again or has finished. Each tick thus happens at an exact virtual time.
class VirtualFadeClock : public FadeClock, public ui::ClockUser {
 public:
  explicit VirtualFadeClock(ui::HeadlessBackend& backend);
  ~VirtualFadeClock() override;

  void Starting(TFadeThread& fade) override;
  void Started(TFadeThread& fade) override;
  void Sleep(TFadeThread& fade, int32_t milliseconds) override;
  void Finished(TFadeThread& fade) override;
  void Terminating(TFadeThread& fade) override;
  void Released(TFadeThread& fade) override;

  double NextStepTime() override;
  void Step(double now) override;

 private:
  enum class State : uint8_t { Running, Asleep, Done };
  struct Entry {
    TFadeThread* fade;
    State state;
    double wake;
  };
  Entry* Find(TFadeThread& fade);
  // Waits until `fade` sleeps again or is done.
  void WaitWhileRunning(std::unique_lock<std::mutex>& lock, TFadeThread& fade);

  ui::HeadlessBackend& backend_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Entry> entries_;
  double now_ = 0;  // the virtual time at which the running thread is
};

// Step, Interval and the increment of a fade, computed as the thread body
// does (integer divisions truncate toward zero). Step 0: no tick runs, the
// target is set at once.
struct FadePlan {
  int32_t Step = 0;
  int32_t Interval = 0;
  int inc = 0;
};
FadePlan PlanFade(int32_t FadeTime, uint16_t CurrentVolume, uint16_t TargetVolume);

class TFadeThread {
 public:
  TFadeThread(FadeClock& clock, std::function<void()> on_finished);
  // Waits for the thread when it still runs.
  ~TFadeThread();
  TFadeThread(const TFadeThread&) = delete;
  TFadeThread& operator=(const TFadeThread&) = delete;

  // Fields, as the fade's owner sets them before Start and as the body
  // keeps them.
  std::atomic<bool> Cancelled{false};
  int32_t FadeTime = 0;
  TSound* Sound = nullptr;  // not owned
  uint16_t TargetVolume = 0;
  int32_t Step = 0;  // ms per unit of volume; negative fading down
  uint16_t CurrentVolume = 0;
  int32_t Interval = 0;
  int16_t NextVolume = 0;

  // Starts the thread (once); returns when the clock lets the caller go on.
  void Start();
  // Asks the body to leave its loop at its next check.
  void Terminate();
  bool Terminated() const { return terminated_.load(); }
  // Waits until the thread has ended (at once when it has or never ran).
  void WaitFor();

  // For RealFadeClock: waits `milliseconds` unless terminated first.
  void SleepUnlessTerminated(int32_t milliseconds);

 private:
  void Execute();

  FadeClock& clock_;
  std::function<void()> on_finished_;
  std::atomic<bool> terminated_{false};
  std::mutex mutex_;
  std::condition_variable wake_;
  std::thread thread_;
};

}  // namespace diascope
