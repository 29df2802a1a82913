#pragma once
// The program's clocks. Everything that measures time (the transition
// stopwatches, the user-interface loop's timers, the headless back end,
// the volume fades) reads one of these, so a test or the headless back end
// can run all of it on virtual time.
//
// Thread rules: HighResolutionClock may be read from any thread. A
// ManualClock belongs to the thread that advances it; readers on other
// threads must be synchronised by their owner. The installed process clock
// (ProcessClock / SetProcessClock) is set on the user-interface thread
// before other threads start and read from there only.

namespace diascope {

// A source of time in milliseconds. Only differences matter.
class TTEClock {
 public:
  virtual ~TTEClock() = default;
  virtual double NowMilliseconds() = 0;
  // Waits until the clock reads `milliseconds` or later (it may return
  // early; callers read the clock again). The default waits by reading the
  // clock; the machine's counter sleeps; a virtual clock jumps.
  virtual void SleepUntil(double milliseconds) {
    while (NowMilliseconds() < milliseconds) {
    }
  }
};

// The monotonic high-resolution counter of the machine.
class HighResolutionClock : public TTEClock {
 public:
  double NowMilliseconds() override;
  // Sleeps in the system until just before the time (an absolute deadline
  // on the monotonic clock), then waits the last fraction by reading, so a
  // frame time is met without burning a core.
  void SleepUntil(double milliseconds) override;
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
  // Moves to `milliseconds` if that is later than now.
  void AdvanceTo(double milliseconds) {
    if (milliseconds > now_) now_ = milliseconds;
  }
  double Peek() const { return now_; }
  // With a read cost, the waiter's own readings move the clock, as a busy
  // wait on a real counter does, so sleeping returns at once; without one
  // the clock jumps.
  void SleepUntil(double milliseconds) override {
    if (read_cost_ <= 0) AdvanceTo(milliseconds);
  }
  void set_read_cost(double cost) { read_cost_ = cost; }

 private:
  double now_ = 0.0;
  double read_cost_;
};

// The clock of the process: the high-resolution counter unless a back end
// (the headless user interface, a test) installs another. The installed
// clock is not owned and must outlive its users; nullptr restores the
// counter.
TTEClock& ProcessClock();
void SetProcessClock(TTEClock* clock);

}  // namespace diascope
