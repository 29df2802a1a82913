// The radial effect sweeps the wedges of a frame together, row by row. Each
// pixel must end up as if the frame's wedges and rays were painted one index
// at a time: same pixels, each at the darkest level of the indexes that
// paint it.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "transitions/radial_transition.h"

namespace diascope {
namespace {

// A gray mask in which each index paints at its own level, a pixel keeping
// the darkest.
class LevelMask : public RowSink {
 public:
  LevelMask(int w, int h) : w_(w), h_(h), m_(static_cast<size_t>(w) * h, 255) {}
  void Row(int y, const IndexedRun* runs, size_t n) override {
    ASSERT_TRUE(y >= 0 && y < h_) << y;
    for (size_t k = 0; k < n; ++k) {
      ASSERT_TRUE(runs[k].x0 >= 0 && runs[k].x1 <= w_ && runs[k].x0 < runs[k].x1) << runs[k].x0 << " " << runs[k].x1;
      // A level of its own for each index, rising with it as a smooth
      // frame's levels do.
      ASSERT_LT(runs[k].index, 255);
      const uint8_t level = static_cast<uint8_t>(runs[k].index);
      for (int x = runs[k].x0; x < runs[k].x1; ++x) {
        uint8_t& p = m_[static_cast<size_t>(y) * w_ + x];
        p = std::min(p, level);
      }
    }
  }
  const std::vector<uint8_t>& pixels() const { return m_; }
  void Reset() { std::fill(m_.begin(), m_.end(), 255); }

 private:
  int w_, h_;
  std::vector<uint8_t> m_;
};

TEST(RadialRows, SweptFramesMatchIndexByIndex) {
  struct Size {
    int w, h;
  };
  // Odd and even sides, wide and tall.
  const Size sizes[] = {{37, 23}, {40, 30}, {24, 51}};
  const std::vector<int> steps = {1, 3, 7, 2, 12};
  for (RadialSweepPath path : {RadialSweepPath::avx512, RadialSweepPath::plain})
    for (const Size& size : sizes)
      for (int style = 1; style <= 7; ++style)
        for (int sub = 1; sub <= (style == 5 || style == 7 ? 16 : 8); ++sub)
          for (bool smooth : {true, false}) {
            if (!RadialSweepPathRuns(path)) continue;
            RadialShapes swept(size.w, size.h, style, sub, smooth);
            swept.UseSweepPath(path);
            RadialShapes one_by_one(size.w, size.h, style, sub, smooth);
            LevelMask a(size.w, size.h), b(size.w, size.h);
            const int t0 = swept.FrameCount();
            int last = 0;
            for (size_t i = 0; last < t0; ++i) {
              const int current = std::min(t0, last + steps[i % steps.size()]);
              a.Reset();
              b.Reset();
              swept.PaintRows(a, last, current);
              one_by_one.EffectShapes::PaintRows(b, last, current);
              ASSERT_EQ(a.pixels(), b.pixels())
                  << "path " << static_cast<int>(path) << " " << size.w << "x" << size.h << " style " << style << "."
                  << sub << (smooth ? " smooth" : " hard") << " frame " << last << ".." << current;
              last = current;
            }
          }
}

}  // namespace
}  // namespace diascope
