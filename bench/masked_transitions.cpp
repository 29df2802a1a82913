// Frame cost of the masked effects at full HD and 4K, hard and smooth
// (level 3), against the cost of copying one whole frame to the surface in
// the same run. Two pacings: every frame (step 1) and 180 frames for the
// whole pass (a 3-second transition at 60 frames a second).
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "common/random.h"
#include "platform/graphics/display_settings.h"
#include "transitions/block_transition.h"
#include "transitions/circle_transition.h"
#include "transitions/diagonal_transition.h"
#include "transitions/effect_surface.h"
#include "transitions/interlaced_transition.h"
#include "transitions/radial_transition.h"
#include "transitions/waterfall_transition.h"

namespace diascope {
namespace {

using platform::Bitmap;
using Clock = std::chrono::steady_clock;

// Opens the protected paint of the engine to the benchmark.
template <class E>
class Probe : public E {
 public:
  using E::Paint;
};

void Pattern(Bitmap& b, uint32_t seed) {
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x) b.row32(y)[x] = (static_cast<uint32_t>(x * 7 + y * 13) * 2654435761u) ^ seed;
}

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

template <class E>
void RunCase(benchmark::State& state, std::function<void(E&)> setup, int w, int h, bool paced) {
  platform::ScopedDisplaySettings display(32, true);
  Probe<E> fx;
  setup(fx);
  const int mw = fx.AdjustWidth(w);
  Bitmap src(mw, h), dst(mw, h), under(w, h);
  Pattern(src, 0x11);
  Pattern(dst, 0x77);
  double frame_us = 0, copy_us = 0;
  int64_t frames = 0, copies = 0;
  for (auto _ : state) {
    TTERenderWindow surface(under);
    Bitmap work_smooth(mw, h);
    Bitmap src_copy = src;  // the hard path draws into the source picture
    TTETransitionData data;
    data.Width = w;
    data.Height = h;
    data.Canvas = &surface.Canvas();
    data.Surface = &surface;
    data.Src = &src_copy;
    data.Dst = &dst;
    data.Bitmap = fx.WorkIsSourcePicture() ? &src_copy : &work_smooth;
    int total = 0;
    fx.Initialize(data, total);
    const int step = paced ? std::max(1, (total + 179) / 180) : 1;
    int last = 0;
    for (int frame = step; frame < total; frame += step) {
      const auto t0 = Clock::now();
      fx.ExecuteFrame(data, frame, frame - last, total, last);
      fx.Paint(data);
      frame_us += Micros(Clock::now() - t0);
      ++frames;
      last = frame;
    }
    fx.Finalize(data);
    // The whole-frame copy, as the engine paints a frame without rectangles.
    for (int i = 0; i < 8; ++i) {
      const auto t0 = Clock::now();
      surface.PaintRect(*data.Bitmap, surface.ClientRect());
      copy_us += Micros(Clock::now() - t0);
      ++copies;
    }
    benchmark::DoNotOptimize(surface.Pixels().data());
  }
  const double f = frames ? frame_us / static_cast<double>(frames) : 0;
  const double c = copies ? copy_us / static_cast<double>(copies) : 0;
  state.counters["frames"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
  state.counters["frame_us"] = f;
  state.counters["copy_us"] = c;
  state.counters["ratio"] = c > 0 ? f / c : 0;
}

struct Size {
  const char* name;
  int w, h;
};
constexpr Size kSizes[] = {{"1080p", 1920, 1080}, {"2160p", 3840, 2160}};

template <class E>
void Register(const std::string& name, std::function<void(E&)> setup) {
  for (const Size& s : kSizes)
    for (bool paced : {false, true}) {
      const std::string full = name + "/" + s.name + (paced ? "/180frames" : "/everyframe");
      benchmark::RegisterBenchmark(full.c_str(), [=](benchmark::State& st) { RunCase<E>(st, setup, s.w, s.h, paced); })
          ->Unit(benchmark::kMillisecond)
          ->Iterations(1);
    }
}

template <class E>
std::function<void(E&)> Styled(int style, int sub, int smoothing) {
  return [=](E& e) {
    e.SetStyle(static_cast<uint16_t>(style));
    e.SetSubStyle(static_cast<uint16_t>(sub));
    e.SetSmoothingLevel(static_cast<uint16_t>(smoothing));
  };
}

const bool kRegistered = [] {
  for (bool puzzle : {false, true})
    for (int style : {1, 4}) {
      Register<TBlockTransition>("Block/style" + std::to_string(style) + (puzzle ? "/puzzle" : "/plain"),
                                 [=](TBlockTransition& b) {
                                   b.SetStyle(static_cast<uint16_t>(style));
                                   b.SetBlockWidth(32);
                                   b.SetBlockHeight(32);
                                   b.SetPuzzle(puzzle);
                                 });
    }
  for (int smoothing : {0, 3}) {
    const std::string tag = smoothing ? "/smooth3" : "/hard";
    Register<TDiagonalTransition>("Diagonal" + tag, Styled<TDiagonalTransition>(1, 1, smoothing));
    Register<TInterlacedTransition>("Interlaced/rows" + tag, Styled<TInterlacedTransition>(1, 3, smoothing));
    Register<TInterlacedTransition>("Interlaced/columns" + tag, Styled<TInterlacedTransition>(1, 5, smoothing));
    Register<TInterlacedTransition>("Interlaced/outlines" + tag, Styled<TInterlacedTransition>(2, 1, smoothing));
    Register<TWaterfallTransition>("Waterfall" + tag, Styled<TWaterfallTransition>(1, 1, smoothing));
    Register<TCircleTransition>("Circle/opening" + tag, Styled<TCircleTransition>(1, 1, smoothing));
    Register<TCircleTransition>("Circle/closing" + tag, Styled<TCircleTransition>(2, 5, smoothing));
    Register<TRadialTransition>("Radial/clock" + tag, Styled<TRadialTransition>(1, 1, smoothing));
    Register<TRadialTransition>("Radial/fourhands" + tag, Styled<TRadialTransition>(3, 1, smoothing));
    Register<TRadialTransition>("Radial/cornerfan" + tag, Styled<TRadialTransition>(7, 3, smoothing));
  }
  return true;
}();

}  // namespace
}  // namespace diascope
