// The engine's own share of a frame: a reference effect whose frame copies
// the whole destination into the work picture, so a frame costs one copy
// in ExecuteFrame and one in Paint. Real effects are measured against the
// same full-frame copy in their own benchmark files.
#include <cstring>

#include "transition_bench.h"

namespace diascope {
namespace {

class WholeCopyEffect : public TTimedTransitionEffect {
 public:
  std::string Description() const override { return "Whole copy"; }
  bool NeedsWorkPicture() const override { return true; }
  void Initialize(TTETransitionData& Data, int& TotalFrames) override {
    TTimedTransitionEffect::Initialize(Data, TotalFrames);
    TotalFrames = 255;
  }
  void ExecuteFrame(TTETransitionData& Data, int, int, int, int) override {
    std::memcpy(Data.Bitmap->data(), Data.Dst->data(), Data.Dst->stride() * static_cast<size_t>(Data.Dst->height()));
  }
};

// A frame that changes one row: the engine's fixed cost per frame.
class OneRowEffect : public WholeCopyEffect {
 public:
  void ExecuteFrame(TTETransitionData& Data, int CurrentFrame, int, int, int) override {
    const int y = CurrentFrame % Data.Height;
    std::memcpy(Data.Bitmap->row(y), Data.Dst->row(y), Data.Dst->stride());
    UpdateRect = platform::TRect{0, y, Data.Width, y + 1};
  }
};

void BM_WholeCopyFrame(benchmark::State& state) {
  bench::FrameBenchmark(state, [] { return std::make_unique<WholeCopyEffect>(); });
}
void BM_OneRowFrame(benchmark::State& state) {
  bench::FrameBenchmark(state, [] { return std::make_unique<OneRowEffect>(); });
}
BENCHMARK(BM_WholeCopyFrame)->Apply(bench::ScreenSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneRowFrame)->Apply(bench::ScreenSizes)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace diascope
