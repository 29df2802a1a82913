#pragma once
// Measuring one frame of a transition effect: ExecuteFrame plus Paint, at a
// given picture size, against one full-frame copy of the same size measured
// in the same run. Each effect's benchmark file calls FrameBenchmark with a
// factory for its effect:
//
//   static void BM_Push(benchmark::State& state) {
//     diascope::bench::FrameBenchmark(state, [] { return std::make_unique<diascope::TPushTransition>(); });
//   }
//   BENCHMARK(BM_Push)->Apply(diascope::bench::ScreenSizes)->Unit(benchmark::kMillisecond);
//
// Counters: frame_ms (average frame), copy_ms (one full-frame copy),
// copies_per_frame (their ratio). Frames run 1, 2, ... with step 1; when a
// pass is used up the effect is initialized afresh outside the timing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>

#include "platform/graphics/bitmap.h"
#include "transitions/effect_surface.h"
#include "transitions/transition_effect.h"

namespace diascope::bench {

using EffectFactory = std::function<std::unique_ptr<TTimedTransitionEffect>()>;

// 1920 x 1080 and 3840 x 2160.
inline void ScreenSizes(benchmark::internal::Benchmark* b) {
  b->Args({1920, 1080});
  b->Args({3840, 2160});
}

// Two busy pictures, different in every pixel.
inline platform::Bitmap BenchPicture(int w, int h, bool incoming) {
  platform::Bitmap b(w, h, platform::PixelFormat::pf32bit);
  for (int y = 0; y < h; ++y) {
    uint32_t* row = b.row32(y);
    for (int x = 0; x < w; ++x) {
      const uint32_t v = static_cast<uint32_t>(x * 7 + y * 13);
      row[x] = incoming ? ((v & 0xFF) << 16) | 0x4080 : ((v & 0xFF) | 0x804000);
    }
  }
  return b;
}

// The average cost in milliseconds of copying a whole w x h picture onto a
// surface, the way Paint copies it.
inline double FullFrameCopyMs(int w, int h) {
  platform::Bitmap picture = BenchPicture(w, h, true);
  TTERenderWindow surface(BenchPicture(w, h, false));
  surface.PaintRect(picture, surface.ClientRect());  // warm up
  constexpr int kCopies = 30;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kCopies; ++i) surface.PaintRect(picture, surface.ClientRect());
  benchmark::DoNotOptimize(surface.Pixels().data());
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / kCopies;
}

inline void FrameBenchmark(benchmark::State& state, const EffectFactory& make) {
  const int w = static_cast<int>(state.range(0));
  const int h = static_cast<int>(state.range(1));
  const double copy_ms = FullFrameCopyMs(w, h);

  BitmapControl control(w, h);
  platform::Canvas(control.Picture()).Draw(0, 0, BenchPicture(w, h, false));
  const platform::Bitmap incoming = BenchPicture(w, h, true);
  std::unique_ptr<TTimedTransitionEffect> effect = make();
  EffectFrameDriver driver(*effect, control, incoming);
  if (!driver.Ready() || driver.TotalFrames() < 2) {
    state.SkipWithError("the effect has no frames to draw");
    return;
  }
  int frame = 0;
  double total_ms = 0;
  int64_t frames = 0;
  for (auto _ : state) {
    if (frame + 1 >= driver.TotalFrames()) {
      state.PauseTiming();
      driver.Restart();
      frame = 0;
      state.ResumeTiming();
    }
    ++frame;
    const auto start = std::chrono::steady_clock::now();
    driver.Frame(frame, 1, frame - 1);
    total_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    ++frames;
  }
  const double frame_ms = frames ? total_ms / static_cast<double>(frames) : 0.0;
  state.counters["frame_ms"] = frame_ms;
  state.counters["copy_ms"] = copy_ms;
  state.counters["copies_per_frame"] = copy_ms > 0 ? frame_ms / copy_ms : 0.0;
}

}  // namespace diascope::bench
