#include "transitions/interlaced_transition.h"

#include <algorithm>

namespace diascope {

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
    const int q = ((m - 1) / 4) * 2 + 2;
    return f % 2 == 1 ? f - 1 : q - (f - 1);
  }
  const int n = n_;
  const int last = (n - 1) % 2 == 1 ? n - 1 : n - 2;  // highest odd index below n
  const int even = n / 2 + n % 2;                     // count of even indexes
  const int odd = n / 2;
  switch (substyle_) {
    case 1:
    case 2: return f % 2 == 0 ? f - 2 : last - f + 1;
    case 3:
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
  columns_.clear();
  auto row = [&](int y, int x0, int x1, int index) {
    const IndexedRun run{x0, x1, index};
    sink.Row(y, &run, 1);
  };
  auto frame_index = [&](int f, int index) {
    const int line = LineOfFrame(f);
    if (line < 0) return;
    if (style_ == 2) {
      // The outline of PaintFrameIndex: its top and bottom rows, and its
      // sides between them.
      const int g = line, right = width_ - g, bottom = height_ - g;
      if (g > right - 1 || g > bottom - 1) return;
      row(g, g, right, index);
      if (bottom - 1 > g) row(bottom - 1, g, right, index);
      if (bottom - 1 > g + 1) {
        columns_.push_back({g, g + 1, bottom - 1, index});
        if (right - 1 > g) columns_.push_back({right - 1, g + 1, bottom - 1, index});
      }
      return;
    }
    if (line >= n_) return;
    if (Rows()) {
      row(line, 0, width_, index);
    } else {
      columns_.push_back({line, 0, height_, index});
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
  if (columns_.empty()) return;
  std::sort(columns_.begin(), columns_.end(), [](const Column& a, const Column& b) { return a.x < b.x; });
  for (const Column& c : columns_) sink.Column(c.x, c.y0, c.y1, c.index);
  sink.EndColumns();
}

}  // namespace diascope
