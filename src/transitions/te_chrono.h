#pragma once
// The effects' stopwatch. It reads a clock in milliseconds (floating point);
// the clock is injectable so that the frame loop can be driven by a
// simulated machine in tests and by the headless back end's virtual time.
// Without one it reads the process clock.
#include "common/clock.h"

namespace diascope {

// Stopwatch: stopped (elapsed 0), running or paused.
class TTEChrono {
 public:
  explicit TTEChrono(TTEClock* clock = nullptr) : clock_(clock ? clock : &ProcessClock()) {}

  void SetClock(TTEClock* clock) { clock_ = clock ? clock : &ProcessClock(); }
  TTEClock* Clock() const { return clock_; }

  // From stopped or paused: remember the counter. Running: nothing.
  void Start();
  // Running only: add the running span to the accumulated time.
  void Pause();
  // Pause, then forget the accumulated time: stopped.
  void Reset();
  // Accumulated time plus the running span when running.
  double Elapsed();
  // Running only: returns once Elapsed() reaches `milliseconds`, sleeping
  // on the clock meanwhile.
  void WaitUntilElapsed(double milliseconds);

  bool Running() const { return state_ == State::running; }

 private:
  enum class State { stopped, running, paused };
  TTEClock* clock_;
  State state_ = State::stopped;
  double started_ = 0.0;
  double accumulated_ = 0.0;
};

}  // namespace diascope
