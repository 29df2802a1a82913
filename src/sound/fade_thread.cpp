/*
 * Runs a volume fade on its own thread: PlanFade turns a time and a distance into ticks, Execute
 * carries them out, and a FadeClock decides how the wait between ticks passes. Under
 * VirtualFadeClock the two threads take turns, handing control over through each entry's state,
 * guarded by mutex_ and announced on changed_. Starting must register the fade before its thread
 * exists, and Released may drop it only after the join, since the thread's own calls look the
 * entry up.
 */
#include "sound/fade_thread.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "sound/sound.h"

namespace diascope {

// A fade from 0 to 100 in 1000 ms has Step 1000 / 100 = 10, Interval 1000 / 10 = 100 and inc 100 /
// 10 = 10: ten ticks of 10, 100 ms apart.
FadePlan PlanFade(int32_t FadeTime, uint16_t CurrentVolume, uint16_t TargetVolume) {
  FadePlan p;
  const int c = CurrentVolume, g = TargetVolume;
  if (FadeTime > 0 && c != g) {
    const int d = std::abs(c - g);
    p.Step = FadeTime / d;
    if (c > g) p.Step = -p.Step;
    if (p.Step != 0) p.Interval = FadeTime / std::abs(p.Step);
  }
  if (p.Step == 0) return p;
  // Rounded to nearest, halves to even (the default rounding mode); its
  // sign is the direction.
  p.inc = static_cast<int>(std::nearbyint(static_cast<double>(std::abs(c - g)) / p.Step));
  // With an increment of 0 the volume would not move and Execute's loop would not end by itself.
  if (p.inc == 0) p.inc = g < c ? -1 : 1;
  return p;
}

TFadeThread::TFadeThread(FadeClock& clock, std::function<void()> on_finished)
    : clock_(clock), on_finished_(std::move(on_finished)) {}

TFadeThread::~TFadeThread() {
  // Joins without asking the fade to stop; call Terminate first to cut it short.
  WaitFor();
  clock_.Released(*this);
}

void TFadeThread::Start() {
  clock_.Starting(*this);
  thread_ = std::thread([this] {
    Execute();
    // The finishing step belongs to the user-interface thread.
    if (on_finished_) on_finished_();
    clock_.Finished(*this);
  });
  clock_.Started(*this);
}

void TFadeThread::Terminate() {
  {
    // Set under the lock so that a thread about to wait cannot miss the notification.
    std::lock_guard<std::mutex> lock(mutex_);
    terminated_ = true;
  }
  wake_.notify_all();
  clock_.Terminating(*this);
}

void TFadeThread::WaitFor() {
  if (thread_.joinable()) thread_.join();
}

void TFadeThread::SleepUnlessTerminated(int32_t milliseconds) {
  std::unique_lock<std::mutex> lock(mutex_);
  wake_.wait_for(lock, std::chrono::milliseconds(std::max(milliseconds, 0)), [&] { return terminated_.load(); });
}

void TFadeThread::Execute() {
  const FadePlan plan = PlanFade(FadeTime, CurrentVolume, TargetVolume);
  Step = plan.Step;
  Interval = plan.Interval;
  const int g = TargetVolume;
  if (Step == 0) {
    // Nothing to step through (no time, no distance, or less time than
    // distance): the target at once.
    Sound->SetVolumeNow(TargetVolume);
    return;
  }
  const int inc = plan.inc;
  while (!Terminated()) {
    // Read afresh each tick, so the fade goes on from a volume set elsewhere meanwhile.
    const uint16_t v = Sound->GetVolume();
    CurrentVolume = v;
    NextVolume = static_cast<int16_t>(v + inc);
    // The last tick lands on the target: from 95 with inc 10 toward 100, 105 is past it, so 100 is
    // set and the loop ends without another wait.
    if ((inc > 0 && NextVolume >= g) || (inc < 0 && NextVolume <= g)) terminated_ = true;
    if (Terminated()) NextVolume = static_cast<int16_t>(g);
    Sound->SetVolumeNow(static_cast<uint16_t>(std::clamp<int>(NextVolume, 0, 255)));
    if (!Terminated()) clock_.Sleep(*this, Interval);
  }
}

// --- Clocks ------------------------------------------------------------------

void RealFadeClock::Sleep(TFadeThread& fade, int32_t milliseconds) { fade.SleepUnlessTerminated(milliseconds); }

VirtualFadeClock::VirtualFadeClock(ui::HeadlessBackend& backend) : backend_(backend) { backend_.AddClockUser(this); }

VirtualFadeClock::~VirtualFadeClock() { backend_.RemoveClockUser(this); }

VirtualFadeClock::Entry* VirtualFadeClock::Find(TFadeThread& fade) {
  for (Entry& e : entries_)
    if (e.fade == &fade) return &e;
  return nullptr;
}

void VirtualFadeClock::WaitWhileRunning(std::unique_lock<std::mutex>& lock, TFadeThread& fade) {
  // The wait gives up the lock and entries_ may change meanwhile, so the entry is looked up again
  // at each check.
  changed_.wait(lock, [&] { return Find(fade)->state != State::Running; });
}

void VirtualFadeClock::Starting(TFadeThread& fade) {
  std::lock_guard<std::mutex> lock(mutex_);
  now_ = backend_.Time();
  entries_.push_back({&fade, State::Running, 0});
}

void VirtualFadeClock::Started(TFadeThread& fade) {
  std::unique_lock<std::mutex> lock(mutex_);
  WaitWhileRunning(lock, fade);
}

void VirtualFadeClock::Sleep(TFadeThread& fade, int32_t milliseconds) {
  std::unique_lock<std::mutex> lock(mutex_);
  Entry* e = Find(fade);
  e->wake = now_ + std::max(milliseconds, 0);
  e->state = State::Asleep;
  changed_.notify_all();
  changed_.wait(lock, [&] { return Find(fade)->state == State::Running; });
}

void VirtualFadeClock::Finished(TFadeThread& fade) {
  std::lock_guard<std::mutex> lock(mutex_);
  Find(fade)->state = State::Done;
  changed_.notify_all();
}

void VirtualFadeClock::Terminating(TFadeThread& fade) {
  // A sleeping thread wakes at once and leaves; the caller then waits for
  // it to end, so no virtual time passes meanwhile.
  std::lock_guard<std::mutex> lock(mutex_);
  // Null before Start, when Starting has not yet added the fade.
  Entry* e = Find(fade);
  if (e && e->state == State::Asleep) {
    e->state = State::Running;
    changed_.notify_all();
  }
}

void VirtualFadeClock::Released(TFadeThread& fade) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::erase_if(entries_, [&](const Entry& e) { return e.fade == &fade; });
}

double VirtualFadeClock::NextStepTime() {
  std::lock_guard<std::mutex> lock(mutex_);
  double next = ui::kForever;
  for (const Entry& e : entries_)
    if (e.state == State::Asleep) next = std::min(next, e.wake);
  return next;
}

void VirtualFadeClock::Step(double now) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Wakes one thread, the one due earliest; on a tie, the one started first. Others that are due
  // stay asleep and keep NextStepTime at or before `now`, for a later call.
  Entry* first = nullptr;
  for (Entry& e : entries_)
    if (e.state == State::Asleep && e.wake <= now && (!first || e.wake < first->wake)) first = &e;
  if (!first) return;
  TFadeThread& fade = *first->fade;
  now_ = now;
  first->state = State::Running;
  changed_.notify_all();
  WaitWhileRunning(lock, fade);
}

}  // namespace diascope
