#include "transitions/waterfall_transition.h"

#include <algorithm>
#include <functional>

#include "common/random.h"

namespace diascope {

WaterfallShapes::WaterfallShapes(int width, int height, WaterfallFlow flow)
    : width_(std::max(width, 1)), height_(std::max(height, 1)), flow_(flow) {
  const bool columns = flow_ == WaterfallFlow::down || flow_ == WaterfallFlow::up;
  length_ = std::min(columns ? height_ : width_, 65535);  // progress entries are 16-bit
  progress_.assign(columns ? width_ : height_, 0);
}

void WaterfallShapes::Grow(int step, bool split,
                           const std::function<void(int line, int piece, int from, int to)>& piece) {
  const int lines = static_cast<int>(progress_.size());
  int least = length_, most = 0;
  for (int i = 0; i < lines; ++i) {
    const int p = progress_[i];
    least = std::min(least, p);
    const int r = random(4);
    if (r > 0 && p < length_) {
      const int q = static_cast<int>(std::min<int64_t>(length_, p + int64_t{step} * r));
      progress_[i] = static_cast<uint16_t>(q);
      if (!split) piece(i, step, p, q);
      for (int k = 1; split && k <= step; ++k) {
        const int64_t from = p + int64_t{k - 1} * r, to = std::min<int64_t>(q, p + int64_t{k} * r);
        if (from >= to) break;
        piece(i, k, static_cast<int>(from), static_cast<int>(to));
      }
    }
    most = std::max<int>(most, progress_[i]);
  }
  changed_from_ = least;
  changed_to_ = most;
}

void WaterfallShapes::Span(SpanSink& sink, int line, int from, int to) const {
  switch (flow_) {
    case WaterfallFlow::down:
      for (int y = from; y < to; ++y) sink.Span(y, line, line + 1);
      break;
    case WaterfallFlow::up:
      for (int y = height_ - to; y < height_ - from; ++y) sink.Span(y, line, line + 1);
      break;
    case WaterfallFlow::right: sink.Span(line, from, to); break;
    case WaterfallFlow::left: sink.Span(line, width_ - to, width_ - from); break;
  }
}

void WaterfallShapes::Paint(SpanSink& sink, int last, int current) {
  const int step = current - last;
  if (step <= 0) return;
  Grow(step, false, [&](int line, int, int from, int to) { Span(sink, line, from, to); });
}

void WaterfallShapes::PaintIndexes(SpanSink& sink, int last, int current, const std::function<void(int)>& next) {
  const int step = current - last;
  if (step <= 0) return;
  Grow(step, true, [&](int line, int piece, int from, int to) {
    next(last + piece);
    Span(sink, line, from, to);
  });
}

int WaterfallShapes::FadingGap() const {
  return flow_ == WaterfallFlow::down || flow_ == WaterfallFlow::up ? 4 * kFadingGap : kFadingGap;
}

void WaterfallShapes::PaintRows(RowSink& sink, int last, int current) {
  const int step = current - last;
  if (step <= 0) return;
  if (flow_ == WaterfallFlow::right || flow_ == WaterfallFlow::left) {
    // A line is a row: its pieces go out together.
    int line_now = -1;
    auto flush = [&] {
      if (!runs_.empty()) sink.Row(line_now, runs_.data(), runs_.size());
      runs_.clear();
    };
    Grow(step, true, [&](int line, int piece, int from, int to) {
      if (line != line_now) {
        flush();
        line_now = line;
      }
      if (flow_ == WaterfallFlow::right) {
        runs_.push_back({from, to, last + piece});
      } else {
        runs_.push_back({width_ - to, width_ - from, last + piece});
      }
    });
    flush();
    return;
  }
  // A line is a column: its pieces go out as columns, left to right.
  Grow(step, true, [&](int line, int piece, int from, int to) {
    if (flow_ == WaterfallFlow::down) {
      sink.Column(line, from, to, last + piece);
    } else {
      sink.Column(line, height_ - to, height_ - from, last + piece);
    }
  });
  sink.EndColumns();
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
