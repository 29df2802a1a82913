#include "transitions/te_chrono.h"

#include <chrono>

namespace diascope {
namespace {
HighResolutionClock g_counter;
TTEClock* g_clock = &g_counter;
}  // namespace

double HighResolutionClock::NowMilliseconds() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

TTEClock& TransitionClock() { return *g_clock; }
void SetTransitionClock(TTEClock* clock) { g_clock = clock ? clock : &g_counter; }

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
