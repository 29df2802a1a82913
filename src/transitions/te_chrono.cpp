/*
 * Keeps elapsed time as a stored total plus the span since the last start, so time spent paused
 * drops out of every reading.
 */
#include "transitions/te_chrono.h"

#include <cmath>
#include <limits>

namespace diascope {
void TTEChrono::Start() {
  if (state_ == State::running) return;
  started_ = clock_->NowMilliseconds();
  state_ = State::running;
}

void TTEChrono::Pause() {
  if (state_ != State::running) return;
  accumulated_ += clock_->NowMilliseconds() - started_;
  state_ = State::paused;
}

void TTEChrono::Reset() {
  Pause();
  accumulated_ = 0.0;
  state_ = State::stopped;
}

double TTEChrono::Elapsed() {
  if (state_ == State::running) return accumulated_ + (clock_->NowMilliseconds() - started_);
  return accumulated_;
}

void TTEChrono::WaitUntilElapsed(double milliseconds) {
  if (state_ != State::running) return;
  // Turns the goal into a clock reading: started at 1000 with 50 accumulated, waiting for 200
  // gives a target of 1150.
  double target = started_ + (milliseconds - accumulated_);
  while (Elapsed() < milliseconds) {
    clock_->SleepUntil(target);
    // Rounding may leave the reading a hair short of the target.
    target = std::nextafter(target, std::numeric_limits<double>::infinity());
  }
}

}  // namespace diascope
