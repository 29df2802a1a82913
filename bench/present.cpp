// Putting frames on screen through the SDL back end: a whole 1920 x 1080
// frame and a tenth of one (upload + present), each against a memcpy of a
// whole 1920 x 1080 32-bit frame measured in the same run; and what waiting
// costs: the process's CPU time over a 2-second wait in which nothing
// happens.
//
// It runs on the display named by DISPLAY, or on an Xvfb of its own when
// there is none. Besides the wall time of a frame, it gives the process's
// own CPU time of one (cpu_memcpys): the rest of the wall time is the X
// server putting the frame on its screen.
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>


#include "../tests/support/xvfb.h"
#include "platform/graphics/bitmap.h"
#include "platform/ui/backend.h"
#include "platform/ui/sdl_backend.h"

namespace diascope {
namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// The display and the back end, made once for the whole run.
struct Screen {
  Screen() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
      xvfb = std::make_unique<fixtures::Xvfb>("1920x1080x24");
      if (xvfb->ok()) xvfb->Use();
    }
    auto made = ui::MakeSdlBackend();
    if (made) backend = std::move(made).value();
  }
  std::unique_ptr<fixtures::Xvfb> xvfb;
  std::unique_ptr<ui::Backend> backend;
};

Screen& TheScreen() {
  static Screen screen;
  return screen;
}

platform::Bitmap Busy(bool second) {
  platform::Bitmap b(kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y) {
    uint32_t* row = b.row32(y);
    for (int x = 0; x < kWidth; ++x) {
      const uint32_t v = static_cast<uint32_t>(x * 7 + y * 13);
      row[x] = second ? ((v & 0xFF) << 16) | 0x4080 : ((v & 0xFF) | 0x804000);
    }
  }
  return b;
}

// Milliseconds of one memcpy of a whole 32-bit frame.
double FrameCopyMs() {
  std::vector<uint8_t> from(static_cast<size_t>(kWidth) * kHeight * 4, 1), to(from.size());
  std::memcpy(to.data(), from.data(), from.size());  // warm up
  constexpr int kCopies = 50;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kCopies; ++i) {
    from[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
  }
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / kCopies;
}

double ProcessCpuMs() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// A full-screen window.
std::unique_ptr<ui::WindowDriver> FullScreenWindow(benchmark::State& state) {
  ui::Backend* backend = TheScreen().backend.get();
  if (!backend) {
    state.SkipWithError("no display could be opened");
    return nullptr;
  }
  auto made = backend->create_window({ui::WindowKind::FullScreen, "bench", Bounds(0, 0, kWidth, kHeight)});
  if (!made) {
    state.SkipWithError(made.error().text.c_str());
    return nullptr;
  }
  (*made)->show();
  return std::move(made).value();
}

// upload + present of `fraction` of the frame's area (a centred rectangle
// of that share of its width and height's product).
void Present(benchmark::State& state, double fraction) {
  std::unique_ptr<ui::WindowDriver> window = FullScreenWindow(state);
  if (!window) return;
  const double copy_ms = FrameCopyMs();
  const platform::Bitmap pictures[2] = {Busy(false), Busy(true)};
  const double side = std::sqrt(fraction);
  const int w = static_cast<int>(kWidth * side), h = static_cast<int>(kHeight * side);
  const TRect rect = Bounds((kWidth - w) / 2, (kHeight - h) / 2, w, h);
  int i = 0;
  const auto start = std::chrono::steady_clock::now();
  const double cpu_start = ProcessCpuMs();
  for (auto _ : state) {
    window->upload(pictures[i++ & 1], rect);
    window->present();
  }
  const double cpu_ms = ProcessCpuMs() - cpu_start;
  const double total_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  const double frame_ms = state.iterations() ? total_ms / static_cast<double>(state.iterations()) : 0.0;
  state.counters["frame_ms"] = frame_ms;
  state.counters["memcpy_ms"] = copy_ms;
  state.counters["memcpys_per_frame"] = copy_ms > 0 ? frame_ms / copy_ms : 0.0;
  const double cpu_frame_ms = state.iterations() ? cpu_ms / static_cast<double>(state.iterations()) : 0.0;
  state.counters["cpu_memcpys"] = copy_ms > 0 ? cpu_frame_ms / copy_ms : 0.0;
}

void BM_PresentWholeFrame(benchmark::State& state) { Present(state, 1.0); }
void BM_PresentTenthOfFrame(benchmark::State& state) { Present(state, 0.1); }

// The process's CPU time over a wait of 2 s in which nothing happens, with
// a full-screen window shown (a slide on screen) or none (a preview).
void BM_IdleWait(benchmark::State& state) {
  const bool with_window = state.range(0) == 1;
  std::unique_ptr<ui::WindowDriver> window;
  if (with_window) {
    window = FullScreenWindow(state);
    if (!window) return;
  }
  ui::Backend* backend = TheScreen().backend.get();
  if (!backend) {
    state.SkipWithError("no display could be opened");
    return;
  }
  double cpu_ms = 0, wall_ms = 0;
  for (auto _ : state) {
    backend->poll();
    const double start = backend->clock().NowMilliseconds();
    const double cpu_start = ProcessCpuMs();
    const double deadline = start + 2000;
    while (backend->clock().NowMilliseconds() < deadline) {
      backend->wait_until(deadline);
      backend->poll();
    }
    cpu_ms = ProcessCpuMs() - cpu_start;
    wall_ms = backend->clock().NowMilliseconds() - start;
  }
  state.counters["cpu_ms"] = cpu_ms;
  state.counters["cpu_percent"] = wall_ms > 0 ? 100.0 * cpu_ms / wall_ms : 0.0;
  state.SetLabel(with_window ? "full-screen window shown" : "no window of ours");
}

BENCHMARK(BM_PresentWholeFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PresentTenthOfFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IdleWait)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace diascope
