#include "transitions/waterfall_transition.h"

#include <algorithm>

#include "common/random.h"

namespace diascope {

WaterfallShapes::WaterfallShapes(int width, int height, WaterfallFlow flow)
    : width_(std::max(width, 1)), height_(std::max(height, 1)), flow_(flow) {
  const bool columns = flow_ == WaterfallFlow::down || flow_ == WaterfallFlow::up;
  length_ = std::min(columns ? height_ : width_, 65535);  // progress entries are 16-bit
  progress_.assign(columns ? width_ : height_, 0);
}

void WaterfallShapes::Paint(SpanSink& sink, int last, int current) {
  const int step = current - last;
  if (step <= 0) return;
  const int lines = static_cast<int>(progress_.size());
  int least = length_, most = 0;
  for (int i = 0; i < lines; ++i) {
    const int p = progress_[i];
    least = std::min(least, p);
    const int r = random(4);
    if (r > 0 && p < length_) {
      const int q = static_cast<int>(std::min<int64_t>(length_, p + int64_t{step} * r));
      progress_[i] = static_cast<uint16_t>(q);
      switch (flow_) {
        case WaterfallFlow::down:
          for (int y = p; y < q; ++y) sink.Span(y, i, i + 1);
          break;
        case WaterfallFlow::up:
          for (int y = height_ - q; y < height_ - p; ++y) sink.Span(y, i, i + 1);
          break;
        case WaterfallFlow::right: sink.Span(i, p, q); break;
        case WaterfallFlow::left: sink.Span(i, width_ - q, width_ - p); break;
      }
    }
    most = std::max<int>(most, progress_[i]);
  }
  changed_from_ = least;
  changed_to_ = most;
}

}  // namespace diascope

namespace diascope {

TWaterfallTransition::TWaterfallTransition() { SetAllowedDirections(kAxisDirections, TTEEffectDirection::tedDown); }

std::string TWaterfallTransition::Description() const { return "Waterfall"; }

std::unique_ptr<EffectShapes> TWaterfallTransition::MakeShapes(int width, int height, int /*style*/, int /*substyle*/,
                                                               bool /*smooth*/) const {
  WaterfallFlow flow = WaterfallFlow::down;
  switch (Direction()) {
    case TTEEffectDirection::tedUp: flow = WaterfallFlow::up; break;
    case TTEEffectDirection::tedRight: flow = WaterfallFlow::right; break;
    case TTEEffectDirection::tedLeft: flow = WaterfallFlow::left; break;
    default: break;
  }
  return std::make_unique<WaterfallShapes>(width, height, flow);
}

}  // namespace diascope
