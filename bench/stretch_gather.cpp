// The horizontal stretch's row gathering on each path the processor has,
// and the two pictures of a horizontal slide drawn in one walk down the
// rows against one stretch after the other. Figures are in full-frame
// copies: a warm copy of a whole 1920 x 1080 picture measured in the same
// run.
//
// Gather/<path>/<ratio x 100>: a 1920 x 1080 picture squeezed (ratio above
// 100) or stretched into a target as tall and 1920 * 100 / ratio wide.
// Counters: copies_per_frame (the whole target), copies_per_pixel (the same
// per target pixel, against copying as many pixels).
//
// SideBySide/<walk>/<third>: a horizontal slide's frame with the new picture
// squeezed into `third` thirds of the width and the old one into the rest,
// drawn as one walk (1) or as one stretch after the other (0).
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "transition_bench.h"
#include "transitions/pixel_ops.h"

namespace diascope {
namespace {

constexpr int kW = 1920, kH = 1080;

void Gather(benchmark::State& state) {
  const auto path = static_cast<GatherPath>(state.range(0));
  if (!GatherPathAvailable(path)) {
    state.SkipWithError("the processor lacks this path");
    return;
  }
  const int dw = static_cast<int>(int64_t{kW} * 100 / state.range(1));
  const double copy_ms = bench::FullFrameCopyMs(kW, kH);
  const platform::Bitmap from = bench::BenchPicture(kW, kH, true);
  platform::Bitmap to(dw, kH, platform::PixelFormat::pf32bit);
  std::vector<int> cols(static_cast<size_t>(dw));
  for (int i = 0; i < dw; ++i)
    cols[static_cast<size_t>(i)] = static_cast<int>((2 * int64_t{i} + 1) * kW / (2 * int64_t{dw}));
  const ColumnGather gather(cols, kW, path);
  double total_ms = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (int y = 0; y < kH; ++y) gather.Row(to.row32(y), from.row32(y));
    benchmark::DoNotOptimize(to.row(0));
    total_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  const double frame_ms = total_ms / static_cast<double>(state.iterations());
  state.counters["copies_per_frame"] = frame_ms / copy_ms;
  state.counters["copies_per_pixel"] = frame_ms / (copy_ms * dw / kW);
}

void SideBySide(benchmark::State& state) {
  const bool one_walk = state.range(0) != 0;
  const int e = static_cast<int>(kW * state.range(1) / 3);
  const double copy_ms = bench::FullFrameCopyMs(kW, kH);
  const platform::Bitmap incoming = bench::BenchPicture(kW, kH, true);
  const platform::Bitmap outgoing = bench::BenchPicture(kW, kH, false);
  platform::Bitmap canvas(kW, kH, platform::PixelFormat::pf32bit);
  const TRect whole{0, 0, kW, kH};
  const StretchPart parts[] = {{{0, 0, e, kH}, &incoming, whole}, {{e, 0, kW, kH}, &outgoing, whole}};
  double total_ms = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (one_walk) {
      StretchPixels(canvas, parts);
    } else {
      for (const StretchPart& part : parts) StretchPixels(canvas, part.dst_rect, *part.from, part.src_rect);
    }
    benchmark::DoNotOptimize(canvas.row(0));
    total_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["copies_per_frame"] = total_ms / static_cast<double>(state.iterations()) / copy_ms;
}

void GatherArgs(benchmark::internal::Benchmark* b) {
  for (int path : {0, 1, 2})
    for (int ratio : {50, 130, 190, 300, 600, 1200}) b->Args({path, ratio});
}

BENCHMARK(Gather)->Apply(GatherArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(SideBySide)->ArgsProduct({{0, 1}, {1, 2}})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace diascope
