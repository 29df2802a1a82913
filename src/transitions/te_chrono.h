#pragma once
// The effects' stopwatch. It reads a clock in milliseconds (floating point);
// the clock is injectable so that the frame loop can be driven by a
// simulated machine in tests and by the headless back end's virtual time.
#include <memory>

namespace diascope {

// A source of time in milliseconds. Only differences matter.
class TTEClock {
 public:
  virtual ~TTEClock() = default;
  virtual double NowMilliseconds() = 0;
};

// The monotonic high-resolution counter of the machine.
class HighResolutionClock : public TTEClock {
 public:
  double NowMilliseconds() override;
};

// A clock that moves only when told to. Every reading also advances it by
// `read_cost` milliseconds, the way reading a real counter takes time; with a
// positive read cost a busy wait on it ends.
class ManualClock : public TTEClock {
 public:
  explicit ManualClock(double read_cost = 0.0) : read_cost_(read_cost) {}
  double NowMilliseconds() override {
    const double t = now_;
    now_ += read_cost_;
    return t;
  }
  void Advance(double milliseconds) { now_ += milliseconds; }
  double Peek() const { return now_; }
  void set_read_cost(double cost) { read_cost_ = cost; }

 private:
  double now_ = 0.0;
  double read_cost_;
};

// The clock new stopwatches use: the high-resolution counter unless a
// back end (the headless user interface, a test) installs another. The
// installed clock is not owned and must outlive the stopwatches using it;
// nullptr restores the counter.
TTEClock& TransitionClock();
void SetTransitionClock(TTEClock* clock);

// Stopwatch: stopped (elapsed 0), running or paused.
class TTEChrono {
 public:
  explicit TTEChrono(TTEClock* clock = nullptr) : clock_(clock ? clock : &TransitionClock()) {}

  void SetClock(TTEClock* clock) { clock_ = clock ? clock : &TransitionClock(); }
  TTEClock* Clock() const { return clock_; }

  // From stopped or paused: remember the counter. Running: nothing.
  void Start();
  // Running only: add the running span to the accumulated time.
  void Pause();
  // Pause, then forget the accumulated time: stopped.
  void Reset();
  // Accumulated time plus the running span when running.
  double Elapsed();

  bool Running() const { return state_ == State::running; }

 private:
  enum class State { stopped, running, paused };
  TTEClock* clock_;
  State state_ = State::stopped;
  double started_ = 0.0;
  double accumulated_ = 0.0;
};

}  // namespace diascope
