#include "presentation_harness.h"

#include "common/color.h"

namespace diascope::testing {
namespace {
struct UntilReached {};
}  // namespace

std::vector<TraceEvent> RecordingTrace::Of(const std::string& what) const {
  std::vector<TraceEvent> out;
  for (const TraceEvent& e : events)
    if (e.what == what) out.push_back(e);
  return out;
}

std::vector<int> RecordingTrace::SlideOrder() const {
  std::vector<int> out;
  for (const TraceEvent& e : Of("slide")) out.push_back(e.a);
  return out;
}

Presentation::Presentation(ui::HeadlessOptions options) {
  auto b = std::make_unique<ui::HeadlessBackend>(std::move(options));
  backend_ = b.get();
  loop_ = std::make_unique<ui::Loop>(std::move(b));
  show_ = std::make_unique<TSlideShow>();
  show_->DesignSize = {1024, 768};
  trace_ = std::make_unique<RecordingTrace>(*loop_);
  parts.trace = trace_.get();
}

TSlide& Presentation::AddSlide(TSlideDurationType duration, int32_t additional_time, uint8_t transition,
                               int32_t transition_ms) {
  auto owned = std::make_unique<TSlide>(show_.get());
  TSlide* slide = owned.get();
  slide->Duration = duration;
  slide->Additional_Time = additional_time;
  slide->Transition->TransitionNumber = transition;
  slide->Transition->Milliseconds = transition_ms;
  slide->Background->Color = static_cast<TColor>(0x102030 * (show_->Slides->Count() + 1));
  show_->AddSlide(std::move(owned), show_->Slides->Count());
  return *slide;
}

bool Presentation::Run(double until, bool silent) {
  backend_->ScheduleAction(until, [] { throw UntilReached{}; });
  try {
    RunShow(*loop_, *show_, nullptr, parts, silent);
  } catch (const UntilReached&) {
    return false;
  }
  return true;
}

}  // namespace diascope::testing
