#include "transitions/te_chrono.h"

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

}  // namespace diascope
