// Frame cost of the masked effects at 1920 x 1080 and 3840 x 2160, hard and
// smooth (level 3), against one full-frame copy measured in the same run.
// Two pacings: every frame with step 1 (the shared frame harness), and a
// whole pass in about 180 frames, the steps of a 3-second transition at 60
// frames a second.
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "transition_bench.h"
#include "transitions/block_transition.h"
#include "transitions/circle_transition.h"
#include "transitions/diagonal_transition.h"
#include "transitions/interlaced_transition.h"
#include "transitions/radial_transition.h"
#include "transitions/waterfall_transition.h"

namespace diascope {
namespace {

// Whole passes in steps of about 1/180 of the pass.
void PacedBenchmark(benchmark::State& state, const bench::EffectFactory& make) {
  const int w = static_cast<int>(state.range(0));
  const int h = static_cast<int>(state.range(1));
  const double copy_ms = bench::FullFrameCopyMs(w, h);
  BitmapControl control(w, h);
  platform::Canvas(control.Picture()).Draw(0, 0, bench::BenchPicture(w, h, false));
  const platform::Bitmap incoming = bench::BenchPicture(w, h, true);
  std::unique_ptr<TTimedTransitionEffect> effect = make();
  EffectFrameDriver driver(*effect, control, incoming);
  // With a total below 2 the loop below would draw nothing, since it starts at frame 1 or later
  // and stops before the total.
  if (!driver.Ready() || driver.TotalFrames() < 2) {
    state.SkipWithError("the effect has no frames to draw");
    return;
  }
  const int total = driver.TotalFrames();
  // Rounding up keeps a pass under 180 frames. A total of 255 gives 434 / 180 = 2, so frames 2, 4
  // ... 254 are drawn, 127 in all; a total of 180 gives step 1 and 179 frames.
  const int step = std::max(1, (total + 179) / 180);
  double total_ms = 0;
  int64_t frames = 0;
  for (auto _ : state) {
    // `last` is the frame drawn before, 0 at the start of a pass. With step 2 the calls are
    // Frame(2, 2, 0), Frame(4, 2, 2) and so on; the frame numbered `total` is not drawn.
    for (int last = 0, frame = step; frame < total; last = frame, frame += step) {
      const auto start = std::chrono::steady_clock::now();
      driver.Frame(frame, frame - last, last);
      total_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      ++frames;
    }
    // Preparing the next pass is kept out of the library's time; total_ms covers only the Frame
    // calls.
    state.PauseTiming();
    control.events.clear();
    driver.Restart();
    state.ResumeTiming();
  }
  // The mean over all passes: 254 frames taking 508 ms give 2 ms each, which against a copy of 4
  // ms is 0.5 copies per frame. Both divisions are guarded against zero.
  const double frame_ms = frames ? total_ms / static_cast<double>(frames) : 0.0;
  state.counters["step"] = step;
  state.counters["frame_ms"] = frame_ms;
  state.counters["copy_ms"] = copy_ms;
  state.counters["copies_per_frame"] = copy_ms > 0 ? frame_ms / copy_ms : 0.0;
}

// Registers one effect under both pacings. The benchmarks run after this function has returned, so
// `setup` and `make` are captured by value; references to them would dangle.
template <class E>
void Register(const std::string& name, std::function<void(E&)> setup) {
  // Each call builds a new effect and applies `setup` to it, so no effect object is shared between
  // benchmark runs.
  auto make = [setup]() -> std::unique_ptr<TTimedTransitionEffect> {
    auto e = std::make_unique<E>();
    setup(*e);
    return e;
  };
  benchmark::RegisterBenchmark((name + "/everyframe").c_str(),
                               [make](benchmark::State& st) { bench::FrameBenchmark(st, make); })
      ->Apply(bench::ScreenSizes)
      ->Unit(benchmark::kMillisecond);
  // The count is fixed, so the library does not choose it: each run makes two whole passes.
  benchmark::RegisterBenchmark((name + "/180frames").c_str(),
                               [make](benchmark::State& st) { PacedBenchmark(st, make); })
      ->Apply(bench::ScreenSizes)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(2);
}

// Packs the three settings into a setup function for Register. E appears in no parameter, so
// callers must name it.
template <class E>
std::function<void(E&)> Styled(int style, int sub, int smoothing) {
  return [=](E& e) {
    e.SetStyle(static_cast<uint16_t>(style));
    e.SetSubStyle(static_cast<uint16_t>(sub));
    e.SetSmoothingLevel(static_cast<uint16_t>(smoothing));
  };
}

// Initializing this constant runs the registrations during static initialization, so they are in
// place before main runs the benchmarks. Four block variants and ten others at two smoothing
// levels make 24 effects, or 48 registered names.
const bool kRegistered = [] {
  for (bool puzzle : {false, true})
    for (int style : {1, 4})
      Register<TBlockTransition>("Block/style" + std::to_string(style) + (puzzle ? "/puzzle" : "/plain"),
                                 [=](TBlockTransition& b) {
                                   // Block needs its size and puzzle flag set, which Styled does
                                   // not cover, so it has its own setup; no smoothing level is set
                                   // here.
                                   b.SetStyle(static_cast<uint16_t>(style));
                                   b.SetBlockWidth(32);
                                   b.SetBlockHeight(32);
                                   b.SetPuzzle(puzzle);
                                 });
  for (int smoothing : {0, 3}) {
    // Keeps the names of the two levels apart, as in "Circle/opening/smooth3/180frames".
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
