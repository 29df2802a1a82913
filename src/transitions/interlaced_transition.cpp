/*
 * Decides which row, column or rectangle outline each frame draws, and paints it either as plain
 * spans or as runs tagged with a frame index. LineOfFrame maps a base frame, counted from 1, to a
 * line or inset, and both ways of painting go through it, so they agree on the shapes. Painting by
 * bands takes two steps: PrepareRowBands lays out the lines in across_ and down_, then
 * PaintRowBand only reads them, so it must follow a prepare for the same frames.
 */
#include "transitions/interlaced_transition.h"

#include <algorithm>

namespace diascope {

// Swaps 3 with 4, 5 with 6, 7 with 8 and 9 with 10 in style 1. Other values map to themselves, so
// applying it twice gives back the first value.
int InterlacedReverseSubStyle(int style, int substyle) {
  if (style == 1 && substyle >= 3 && substyle <= 10) return substyle % 2 == 1 ? substyle + 1 : substyle - 1;
  return substyle;
}

InterlacedShapes::InterlacedShapes(int width, int height, int style, int substyle, bool smooth)
    : width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      style_(style == 2 ? 2 : 1),
      substyle_(substyle),
      smooth_(smooth) {
  n_ = Rows() ? height_ : width_;
  // These orders alternate between two opposite walks, so a smooth frame i takes one line from
  // each: base frames 2i - 1 and 2i.
  two_per_frame_ = smooth_ && (style_ == 2 || substyle_ == 1 || substyle_ == 2);
}

bool InterlacedShapes::Rows() const {
  switch (substyle_) {
    case 2:
    case 5:
    case 6:
    case 9:
    case 10: return false;
    default: return true;
  }
}

int InterlacedShapes::FrameCount() const {
  if (style_ == 2) {
    const int m = std::min(width_, height_);
    return smooth_ ? (m + 3) / 4 : (m + 1) / 2;
  }
  return two_per_frame_ ? n_ / 2 : n_;
}

int InterlacedShapes::LineOfFrame(int f) const {
  if (style_ == 2) {
    const int m = std::min(width_, height_);
    // Odd frames walk inward over the even insets, even frames walk outward over the odd ones,
    // starting at q - 1. With m = 8, q is 4 and frames 1 to 4 give 0, 3, 2, 1.
    const int q = ((m - 1) / 4) * 2 + 2;
    return f % 2 == 1 ? f - 1 : q - (f - 1);
  }
  const int n = n_;
  const int last = (n - 1) % 2 == 1 ? n - 1 : n - 2;  // highest odd index below n
  const int even = n / 2 + n % 2;                     // count of even indexes
  const int odd = n / 2;
  switch (substyle_) {
    case 1:
    // With n = 8, frames 1 to 8 give 7, 0, 5, 2, 3, 4, 1, 6.
    case 2: return f % 2 == 0 ? f - 2 : last - f + 1;
    case 3:
    // With n = 8 this gives 0, 2, 4, 6, then 7, 5, 3, 1.
    case 5: return f <= even ? 2 * (f - 1) : last - 2 * (f - even - 1);
    case 4:
    case 6: return f <= even ? last - 2 * (f - 1) : 2 * (f - even - 1);
    case 7:
    case 9:  // even lines from the start, then odd lines from the start
      return f <= even ? 2 * (f - 1) : 2 * (f - even) - 1;
    case 8:
    case 10: {  // odd lines from the end, then even lines from the end
      const int top_even = (n - 1) % 2 == 0 ? n - 1 : n - 2;
      return f <= odd ? last - 2 * (f - 1) : top_even - 2 * (f - odd - 1);
    }
    default: return -1;
  }
}

void InterlacedShapes::PaintFrameIndex(SpanSink& sink, int f) const {
  const int line = LineOfFrame(f);
  if (line < 0) return;
  const Clip clip(width_, height_);
  if (style_ == 2) {
    const int g = line;
    // The outline from (g, g) to (width - g - 1, height - g - 1), while it
    // is not turned inside out.
    if (g > width_ - g - 1 || g > height_ - g - 1) return;
    FrameBox(sink, clip, {g, g, width_ - g, height_ - g});
    return;
  }
  if (line >= n_) return;
  if (Rows())
    sink.Span(line, 0, width_);
  else
    for (int y = 0; y < height_; ++y) sink.Span(y, line, line + 1);
}

void InterlacedShapes::Paint(SpanSink& sink, int last, int current) {
  // Frame last is already painted and current is included; a negative last also starts at frame 1.
  for (int i = std::max(last, 0) + 1; i <= current; ++i) {
    if (two_per_frame_) {
      PaintFrameIndex(sink, 2 * i - 1);
      PaintFrameIndex(sink, 2 * i);
    } else {
      PaintFrameIndex(sink, i);
    }
  }
}

}  // namespace diascope

namespace diascope {

std::string TInterlacedTransition::Description() const { return "Interlaced"; }

std::unique_ptr<EffectShapes> TInterlacedTransition::MakeShapes(int width, int height, int style, int substyle,
                                                                bool smooth) const {
  (void)smooth;
  return std::make_unique<InterlacedShapes>(width, height, style, substyle, smooth);
}

void InterlacedShapes::PaintRows(RowSink& sink, int last, int current) {
  PrepareRowBands(last, current);
  PaintRowBand(sink, 0, height_);
}

std::pair<int, int> InterlacedShapes::PrepareRowBands(int last, int current) {
  across_.clear();
  down_.clear();
  // f picks the line, while index travels with it to the sink and selects its level, so both lines
  // of a smooth pair share one level.
  auto frame_index = [&](int f, int index) {
    const int line = LineOfFrame(f);
    if (line < 0) return;
    if (style_ == 2) {
      // The outline of PaintFrameIndex: its top and bottom rows, and its
      // sides between them.
      const int g = line, right = width_ - g, bottom = height_ - g;
      if (g > right - 1 || g > bottom - 1) return;
      across_.push_back({g, {g, right, index}});
      if (bottom - 1 > g) across_.push_back({bottom - 1, {g, right, index}});
      // The sides leave out the corner rows, which the lines across already cover. An outline one
      // pixel wide gets a single side.
      if (bottom - 1 > g + 1) {
        down_.push_back({g, g + 1, bottom - 1, index});
        if (right - 1 > g) down_.push_back({right - 1, g + 1, bottom - 1, index});
      }
      return;
    }
    if (line >= n_) return;
    if (Rows()) {
      across_.push_back({line, {0, width_, index}});
    } else {
      down_.push_back({line, 0, height_, index});
    }
  };
  for (int i = std::max(last, 0) + 1; i <= current; ++i) {
    if (two_per_frame_) {
      frame_index(2 * i - 1, i);
      frame_index(2 * i, i);
    } else {
      frame_index(i, i);
    }
  }
  std::sort(across_.begin(), across_.end(), [](const Across& a, const Across& b) { return a.y < b.y; });
  // GraySink joins a row's columns into runs as they arrive, which needs x in rising order.
  std::sort(down_.begin(), down_.end(), [](const Down& a, const Down& b) { return a.x < b.x; });
  // The range starts inside out, so without columns it stays empty and PaintRowBand returns before
  // its column part.
  down_top_ = height_;
  down_bottom_ = 0;
  for (const Down& d : down_) {
    down_top_ = std::min(down_top_, d.y0);
    down_bottom_ = std::max(down_bottom_, d.y1);
  }
  int top = down_top_, bottom = down_bottom_;
  if (!across_.empty()) {
    top = std::min(top, across_.front().y);
    bottom = std::max(bottom, across_.back().y + 1);
  }
  return {top, bottom};
}

void InterlacedShapes::PaintRowBand(RowSink& sink, int top, int bottom) const {
  // Finds the first line at or below top; bottom itself belongs to the next band.
  auto at = std::lower_bound(across_.begin(), across_.end(), top, [](const Across& a, int y) { return a.y < y; });
  for (; at != across_.end() && at->y < bottom; ++at) sink.Row(at->y, &at->run, 1);
  const int y0 = std::max(top, down_top_), y1 = std::min(bottom, down_bottom_);
  if (y0 >= y1) return;
  for (const Down& d : down_) {
    const int from = std::max(d.y0, y0), to = std::min(d.y1, y1);
    if (from < to) sink.Column(d.x, from, to, d.index);
  }
  // GraySink's columns leave each row's last run pending, so this must follow the band's last
  // column and cover the same rows.
  sink.EndColumns(y0, y1);
}

}  // namespace diascope
