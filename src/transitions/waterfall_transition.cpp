/*
 * Grows a ragged-edged area across the image: each column or row keeps its own progress, and Grow
 * extends it by a random multiple of the frame's step. Paint, PaintIndexes and PrepareRowBands
 * each advance that shared progress through Grow, so a frame should go through just one of them.
 * On the banded path PrepareRowBands stores the frame's pieces and PaintRowBand then only reads
 * them; PaintRows does both for the full height. TWaterfallTransition turns the direction into a
 * flow and creates the shapes.
 */
#include "transitions/waterfall_transition.h"

#include <algorithm>
#include <functional>

#include "common/random.h"

namespace diascope {

// Sizes below 1 are raised to 1, so there is at least one line to grow and its length is never 0.
WaterfallShapes::WaterfallShapes(int width, int height, WaterfallFlow flow)
    : width_(std::max(width, 1)), height_(std::max(height, 1)), flow_(flow) {
  const bool columns = !LinesAreRows();
  length_ = std::min(columns ? height_ : width_, 65535);  // progress entries are 16-bit
  progress_.assign(columns ? width_ : height_, 0);
}

template <typename OnPiece>
void WaterfallShapes::Grow(int step, bool split, OnPiece&& piece) {
  const int lines = static_cast<int>(progress_.size());
  int least = length_, most = 0;
  for (int i = 0; i < lines; ++i) {
    const int p = progress_[i];
    least = std::min(least, p);
    // Drawn before the test for a finished line, so a frame uses one random number per line
    // however far the lines have come. A draw of 0 leaves the line standing for this frame.
    const int r = random(4);
    if (r > 0 && p < length_) {
      // The 64-bit product cannot overflow, and the cut to length_ keeps q within the 16-bit
      // entry.
      const int q = static_cast<int>(std::min<int64_t>(length_, p + int64_t{step} * r));
      progress_[i] = static_cast<uint16_t>(q);
      if (!split) piece(i, step, p, q);
      for (int k = 1; split && k <= step; ++k) {
        // With p = 10, r = 2, step = 3 and length_ = 14, q is 14: the pieces are 10..12 and
        // 12..14, and the third is empty and ends the loop.
        const int64_t from = p + int64_t{k - 1} * r, to = std::min<int64_t>(q, p + int64_t{k} * r);
        if (from >= to) break;
        piece(i, k, static_cast<int>(from), static_cast<int>(to));
      }
    }
    most = std::max<int>(most, progress_[i]);
  }
  // Lines that stood still count too, so one slow line holds the start of the span back.
  changed_from_ = least;
  changed_to_ = most;
}

void WaterfallShapes::Span(SpanSink& sink, int line, int from, int to) const {
  switch (flow_) {
    case WaterfallFlow::down:
      for (int y = from; y < to; ++y) sink.Span(y, line, line + 1);
      break;
    case WaterfallFlow::up:
      // Progress is measured from the bottom edge here: with height_ 100, growth from 10 to 14
      // covers rows 86 to 89.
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
    // The index must be announced before its span. It starts again near last + 1 for the next
    // line, so indexes do not rise steadily over a frame.
    next(last + piece);
    Span(sink, line, from, to);
  });
}

int WaterfallShapes::FadingGap() const { return LinesAreRows() ? kFadingGap : 4 * kFadingGap; }

void WaterfallShapes::PaintRows(RowSink& sink, int last, int current) {
  PrepareRowBands(last, current);
  PaintRowBand(sink, 0, height_);
}

bool WaterfallShapes::LinesAreRows() const { return flow_ == WaterfallFlow::right || flow_ == WaterfallFlow::left; }

std::pair<int, int> WaterfallShapes::PrepareRowBands(int last, int current) {
  // Cleared before the step test, so a frame without a step leaves the bands nothing to paint.
  pieces_.clear();
  const int step = current - last;
  if (step <= 0) return {0, 0};
  int top = height_, bottom = 0;
  Grow(step, true, [&](int line, int piece, int from, int to) {
    const int index = last + piece;
    switch (flow_) {
      case WaterfallFlow::down: pieces_.push_back({line, {from, to, index}}); break;
      case WaterfallFlow::up: pieces_.push_back({line, {height_ - to, height_ - from, index}}); break;
      case WaterfallFlow::right: pieces_.push_back({line, {from, to, index}}); break;
      case WaterfallFlow::left: pieces_.push_back({line, {width_ - to, width_ - from, index}}); break;
    }
    const Piece& p = pieces_.back();
    // For columns, run.x0 and run.x1 hold rows, not x positions, so they bound the changed band
    // directly.
    top = std::min(top, LinesAreRows() ? p.line : p.run.x0);
    bottom = std::max(bottom, LinesAreRows() ? p.line + 1 : p.run.x1);
  });
  return {top, bottom};
}

void WaterfallShapes::PaintRowBand(RowSink& sink, int top, int bottom) const {
  // The binary search relies on pieces_ being sorted by line, which holds because Grow visits the
  // lines in ascending order.
  if (LinesAreRows()) {
    // A line is a row: its pieces go out together.
    auto at = std::lower_bound(pieces_.begin(), pieces_.end(), top, [](const Piece& p, int y) { return p.line < y; });
    std::vector<IndexedRun> runs;
    while (at != pieces_.end() && at->line < bottom) {
      const int y = at->line;
      runs.clear();
      for (; at != pieces_.end() && at->line == y; ++at) runs.push_back(at->run);
      sink.Row(y, runs.data(), runs.size());
    }
    return;
  }
  // A line is a column: the band's part of each piece, left to right.
  for (const Piece& p : pieces_) {
    // A piece over rows 40..60 gives a band 50..100 only 50..60; the band ending at 50 paints the
    // rest.
    const int from = std::max(p.run.x0, top), to = std::min(p.run.x1, bottom);
    if (from < to) sink.Column(p.line, from, to, p.run.index);
  }
  sink.EndColumns(top, bottom);
}

}  // namespace diascope

namespace diascope {

TWaterfallTransition::TWaterfallTransition() { SetAllowedDirections(kAxisDirections, TTEEffectDirection::tedDown); }

std::string TWaterfallTransition::Description() const { return "Waterfall"; }

std::unique_ptr<EffectShapes> TWaterfallTransition::MakeShapes(int width, int height, int /*style*/, int /*substyle*/,
                                                               bool /*smooth*/) const {
  // tedDown, the constructor's default direction, has no case of its own and keeps this value.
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
