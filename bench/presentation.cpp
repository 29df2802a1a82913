// The presentation on a real (virtual) display, through the SDL back end:
// the process's CPU time while a slide waits for its time, and the time
// from the start of a run to its first frame on screen (the desktop
// picture), with the demo saver's unpacking measured apart.
//
// It runs on the display named by DISPLAY, or on an Xvfb of its own.
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#include "../tests/support/xvfb.h"
#include "document/slide.h"
#include "document/slide_show.h"
#include "package/play_free_standing_form.h"
#include "platform/system/screen.h"
#include "platform/ui/loop.h"
#include "platform/ui/sdl_backend.h"
#include "presentation/run_show.h"

namespace diascope {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double ProcessCpuMs() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Display {
  Display() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
      xvfb = std::make_unique<fixtures::Xvfb>("1920x1080x24");
      if (xvfb->ok()) xvfb->Use();
    }
    auto made = ui::MakeSdlBackend();
    if (made) loop = std::make_unique<ui::Loop>(std::move(made).value());
  }
  std::unique_ptr<fixtures::Xvfb> xvfb;
  std::unique_ptr<ui::Loop> loop;
};

Display& TheDisplay() {
  static Display d;
  return d;
}

struct Done {};

// Ends the run (by an exception through the loop) once `measure` says so.
class Probe : public PresentationTrace {
 public:
  std::function<void()> on_desktop, on_timer;
  void DesktopShown() override {
    if (on_desktop) on_desktop();
  }
  void TimerArmed(uint32_t) override {
    if (on_timer) on_timer();
  }
};

void AddSlides(TSlideShow& show, int count, int32_t milliseconds) {
  for (int i = 0; i < count; ++i) {
    auto slide = std::make_unique<TSlide>(&show);
    slide->Additional_Time = milliseconds;
    slide->Background->Color = static_cast<TColor>(0x203040 * (i + 1));
    slide->Background->Brush_Style = platform::TBrushStyle::bsSolid;
    show.AddSlide(std::move(slide), i);
  }
}

// The process's CPU over 10 s of a slide waiting for its time.
void BM_WaitingSlideCpu(benchmark::State& state) {
  ui::Loop* loop = TheDisplay().loop.get();
  if (!loop) {
    state.SkipWithError("no display");
    return;
  }
  for (auto _ : state) {
    TSlideShow show;
    show.DesignSize = {1920, 1080};
    AddSlides(show, 2, 60000);
    Probe probe;
    PresentationParts parts;
    parts.trace = &probe;
    ui::Timer stop(*loop);
    double cpu_start = 0, cpu_ms = 0;
    Clock::time_point wall_start;
    double wall_ms = 0;
    probe.on_timer = [&] {
      if (cpu_start != 0) return;
      cpu_start = ProcessCpuMs();
      wall_start = Clock::now();
      stop.SetInterval(10000);
      stop.SetEnabled(true);
    };
    stop.OnTimer = [&] {
      cpu_ms = ProcessCpuMs() - cpu_start;
      wall_ms = Ms(Clock::now() - wall_start);
      throw Done{};
    };
    try {
      RunShow(*loop, show, nullptr, parts, true);
    } catch (const Done&) {
    }
    state.counters["cpu_ms"] = cpu_ms;
    state.counters["wall_ms"] = wall_ms;
    state.counters["cpu_percent_of_a_core"] = wall_ms > 0 ? 100.0 * cpu_ms / wall_ms : 0;
  }
}

// From the start of a run of the demo saver to its first frame.
void BM_DemoToFirstFrame(benchmark::State& state) {
  ui::Loop* loop = TheDisplay().loop.get();
  if (!loop) {
    state.SkipWithError("no display");
    return;
  }
  const fs::path demo = DIASCOPE_BUILD_DIR "/demo/Demo.scr";
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    std::optional<Clock::time_point> runner, shown;
    Probe probe;
    probe.on_desktop = [&] {
      shown = Clock::now();
      throw Done{};
    };
    PresentationParts parts;
    parts.trace = &probe;
    ShowRunners runners;
    runners.RunShow = [&](TSlideShow& show, platform::TZipMaster& zip) {
      runner = Clock::now();
      try {
        RunShow(*loop, show, &zip, parts, true);
      } catch (const Done&) {
      }
    };
    TPlayFreeStandingForm launcher(runners);
    launcher.PrepareAndRun(demo.string());
    if (!runner || !shown) {
      state.SkipWithError("the demo did not run");
      return;
    }
    state.counters["unpack_and_load_ms"] = Ms(*runner - start);
    state.counters["to_first_frame_ms"] = Ms(*shown - *runner);
  }
}

BENCHMARK(BM_WaitingSlideCpu)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DemoToFirstFrame)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace diascope
