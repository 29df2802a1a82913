// Figures for the drawing layer: quarter turns of a camera-sized picture
// against one plain copy of it, nearest-pixel stretching between the two
// common screen sizes, and what clearing a fresh picture costs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/graphics/canvas.h"
#include "render/rotation.h"

namespace {

using diascope::platform::Bitmap;
using diascope::platform::Canvas;
using diascope::platform::PixelFormat;
using diascope::platform::Rect;

// Fills all stride() bytes of each row with a repeatable pattern: byte i of row y is (7i + 13y)
// mod 256. Byte 40 of row 2 is 280 + 26 = 306, stored as 50.
Bitmap Picture(int w, int h, PixelFormat f) {
  Bitmap bm(w, h, f);
  for (int y = 0; y < h; ++y) {
    uint8_t* r = bm.row(y);
    for (size_t i = 0; i < bm.stride(); ++i) r[i] = static_cast<uint8_t>(i * 7 + static_cast<size_t>(y) * 13);
  }
  return bm;
}

// One copy of the picture, the yardstick for the turn.
double CopyMilliseconds(const Bitmap& bm) {
  // Larger than a real timing, so the first copy replaces it. The shortest of five runs is kept,
  // which drops runs slowed by other work on the machine.
  double best = 1e300;
  for (int i = 0; i < 5; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    Bitmap copy = bm;
    benchmark::DoNotOptimize(copy.data());
    const auto t1 = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  return best;
}

// One copy of the picture into a picture of the same size already in use.
double WarmCopyMilliseconds(const Bitmap& bm) {
  Bitmap target = bm;
  const size_t bytes = bm.stride() * static_cast<size_t>(bm.height());
  double best = 1e300;
  for (int i = 0; i < 5; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    std::memcpy(target.data(), bm.data(), bytes);
    benchmark::DoNotOptimize(target.data());
    best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

// Unlike CopyMilliseconds, this averages over the iterations and includes destroying each copy in
// the timed loop.
void BM_CopyBitmap24_6000x4000(benchmark::State& state) {
  const Bitmap bm = Picture(6000, 4000, PixelFormat::pf24bit);
  for (auto _ : state) {
    Bitmap copy = bm;
    benchmark::DoNotOptimize(copy.data());
  }
}
BENCHMARK(BM_CopyBitmap24_6000x4000)->Unit(benchmark::kMillisecond);

template <void (*Turn)(Bitmap&)>
void BM_Turn(benchmark::State& state) {
  Bitmap bm = Picture(6000, 4000, PixelFormat::pf24bit);
  const double copy_ms = CopyMilliseconds(bm);
  double total_ms = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    Turn(bm);
    benchmark::DoNotOptimize(bm.data());
    total_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  }
  // The turn writes a fresh picture, so the copy above (into fresh memory)
  // is its fair yardstick; a warm copy into memory in use shows what moving
  // the pixels alone costs.
  const double warm_ms = WarmCopyMilliseconds(bm);
  const double turn_ms = total_ms / static_cast<double>(state.iterations());
  state.counters["copy_ms"] = copy_ms;
  state.counters["ratio_to_copy"] = turn_ms / copy_ms;
  state.counters["warm_copy_ms"] = warm_ms;
  state.counters["ratio_to_warm_copy"] = turn_ms / warm_ms;
}
BENCHMARK(BM_Turn<diascope::RotateBitmap90>)->Name("BM_RotateBitmap90_6000x4000")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Turn<diascope::RotateBitmap270>)->Name("BM_RotateBitmap270_6000x4000")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Turn<diascope::RotateBitmap180>)->Name("BM_RotateBitmap180_6000x4000")->Unit(benchmark::kMillisecond);

// The five ranges are read by position, so their order must match ArgNames and each Args list
// below.
void BM_Stretch(benchmark::State& state) {
  const int sw = static_cast<int>(state.range(0)), sh = static_cast<int>(state.range(1));
  const int dw = static_cast<int>(state.range(2)), dh = static_cast<int>(state.range(3));
  const auto format = static_cast<PixelFormat>(state.range(4));
  const Bitmap src = Picture(sw, sh, format);
  Bitmap dst(dw, dh, format);
  Canvas canvas(dst);
  for (auto _ : state) {
    canvas.StretchDraw(Rect(0, 0, dw, dh), src);
    benchmark::DoNotOptimize(dst.data());
  }
  // Items are destination pixels, 8,294,400 per draw at 3840 x 2160. The iteration count comes
  // first so that the product is worked out in its wider type, not in int.
  state.SetItemsProcessed(state.iterations() * dw * dh);
}
constexpr int k32 = static_cast<int>(PixelFormat::pf32bit);
constexpr int k24 = static_cast<int>(PixelFormat::pf24bit);
// Each format is stretched to double size and shrunk to half, so both directions can be compared.
BENCHMARK(BM_Stretch)
    ->ArgNames({"sw", "sh", "dw", "dh", "fmt"})
    ->Args({1920, 1080, 3840, 2160, k32})
    ->Args({3840, 2160, 1920, 1080, k32})
    ->Args({1920, 1080, 3840, 2160, k24})
    ->Args({3840, 2160, 1920, 1080, k24})
    ->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// The converted bitmap is created and destroyed in every iteration, so that cost is part of the
// figure.
void BM_Convert(benchmark::State& state) {
  const auto from = static_cast<PixelFormat>(state.range(0)), to = static_cast<PixelFormat>(state.range(1));
  const Bitmap src = Picture(1920, 1080, from);
  for (auto _ : state) {
    Bitmap out = src.converted(to);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * 1920 * 1080);
}
BENCHMARK(BM_Convert)
    ->ArgNames({"from", "to"})
    ->Args({k24, k32})
    ->Args({k32, k24})
    ->Args({k32, static_cast<int>(PixelFormat::pf8bit)})
    ->Unit(benchmark::kMillisecond);

void BM_FillRect(benchmark::State& state) {
  const auto format = static_cast<PixelFormat>(state.range(0));
  Bitmap dst(1920, 1080, format);
  Canvas canvas(dst);
  canvas.Brush.Color = 0x123456;
  // The range is cast straight to TBrushStyle. The 0 and 6 in the Args below are therefore
  // enumerator values, and reordering that enumeration would change what is measured.
  canvas.Brush.Style = static_cast<diascope::platform::TBrushStyle>(state.range(1));
  for (auto _ : state) {
    canvas.FillRect(dst.bounds());
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetItemsProcessed(state.iterations() * 1920 * 1080);
}
BENCHMARK(BM_FillRect)
    ->ArgNames({"fmt", "brush"})
    ->Args({k32, 0})
    ->Args({k24, 0})
    ->Args({k32, 6})
    ->Unit(benchmark::kMillisecond);

// A fresh 3000 x 2000 picture written whole, as a decoder writes its rows:
// made zero-filled first (0) or left as the memory held it (1), against a
// warm copy of a picture of that size into one already in use.
void BM_FreshPictureWrittenWhole(benchmark::State& state) {
  constexpr int w = 3000, h = 2000;
  const bool cleared = state.range(0) == 0;
  const Bitmap source = Picture(w, h, PixelFormat::pf32bit);
  const double copy_ms = WarmCopyMilliseconds(source);
  double total_ms = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    Bitmap fresh = cleared ? Bitmap(w, h) : Bitmap::uninitialized(w, h);
    for (int y = 0; y < h; ++y) std::memcpy(fresh.row(y), source.row(y), source.stride());
    benchmark::DoNotOptimize(fresh.data());
    total_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  }
  state.counters["copy_ms"] = copy_ms;
  state.counters["ratio_to_copy"] = total_ms / static_cast<double>(state.iterations()) / copy_ms;
}
BENCHMARK(BM_FreshPictureWrittenWhole)->ArgName("uninitialized")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
