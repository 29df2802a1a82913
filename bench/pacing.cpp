// What pacing costs: the process's CPU time over a real-time 3-second blend
// at 1920 x 1080 on the machine's clock, against the CPU time of the same
// pass run unpaced (the frame work alone): the same effect, pictures and
// frames, run on a virtual clock whose waits cost nothing, so every step
// of the run but the waiting is the same. A paced pass that gives the core
// back between frames costs little more than that.
//
// Counters of BM_PacedBlend:
//   paced_cpu_ms, paced_wall_ms  the whole paced run (preparing, every
//                                frame, the waits, the final picture)
//   unpaced_cpu_ms               the same run unpaced
//   cpu_ratio                    paced_cpu_ms / unpaced_cpu_ms
//   paced_frames_cpu_ms          CPU spent inside the paced run's frames:
//                                frames drawn after a sleep find colder
//                                caches (and a slower core) than frames drawn
//                                back to back, so this is above the unpaced
//                                frames' share even with waits that cost
//                                nothing
//   wait_cpu_ratio               (paced_cpu_ms - paced_frames_cpu_ms) /
//                                (unpaced_cpu_ms - unpaced_frames_cpu_ms):
//                                what the run costs besides its frames,
//                                paced against unpaced; the waits are the
//                                difference
//   frames, same_frames          frames the paced loop drew; 1 when the
//                                unpaced run drew exactly the same ones
//
// BM_SleepUntil shows what one wait for a deadline costs on this machine:
// how late it ends and how much CPU it takes (the last stretch read off the
// counter included), waiting for deadlines 10 ms apart.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "common/clock.h"
#include "transition_bench.h"
#include "transitions/blend_transition.h"

namespace diascope {
namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kPassMilliseconds = 3000;

double ProcessCpuMs() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct FrameCall {
  int frame, step, last;
  bool operator==(const FrameCall&) const = default;
};

// The blend, noting every frame the timed loop asks it for and the CPU time
// the frames take.
class RecordedBlend : public TBlendTransition {
 public:
  std::vector<FrameCall> calls;
  double frames_cpu_ms = 0;
  void ExecuteFrame(TTETransitionData& Data, int CurrentFrame, int Step, int TotalFrames,
                    int LastExecutedFrame) override {
    calls.push_back({CurrentFrame, Step, LastExecutedFrame});
    const double cpu = ProcessCpuMs();
    TBlendTransition::ExecuteFrame(Data, CurrentFrame, Step, TotalFrames, LastExecutedFrame);
    frames_cpu_ms += ProcessCpuMs() - cpu;
  }
};

struct PassCost {
  double cpu_ms, wall_ms;
};

// One run of the blend on `clock`, as a show runs it.
PassCost RunPass(RecordedBlend& effect, TTEClock& clock, const platform::Bitmap& outgoing,
                 const platform::Bitmap& incoming) {
  effect.SetClock(&clock);
  effect.SetMilliseconds(kPassMilliseconds);
  BitmapControl control(kWidth, kHeight);
  platform::Canvas(control.Picture()).Draw(0, 0, outgoing);
  const double cpu = ProcessCpuMs();
  const auto wall = std::chrono::steady_clock::now();
  if (effect.Prepare(control, control.ClientRect())) {
    control.Canvas().Draw(0, 0, incoming);
    effect.Execute();
  }
  return {ProcessCpuMs() - cpu,
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall).count()};
}

void BM_PacedBlend(benchmark::State& state) {
  const platform::Bitmap outgoing = bench::BenchPicture(kWidth, kHeight, false);
  const platform::Bitmap incoming = bench::BenchPicture(kWidth, kHeight, true);
  double paced_cpu = 0, paced_wall = 0, paced_frames = 0, unpaced_cpu = 0, unpaced_frames = 0;
  size_t frames = 0;
  bool same_frames = true;
  for (auto _ : state) {
    HighResolutionClock counter;
    RecordedBlend paced;
    const PassCost p = RunPass(paced, counter, outgoing, incoming);
    ManualClock virtual_time;
    RecordedBlend unpaced;
    const PassCost u = RunPass(unpaced, virtual_time, outgoing, incoming);
    paced_cpu += p.cpu_ms;
    paced_wall += p.wall_ms;
    paced_frames += paced.frames_cpu_ms;
    unpaced_cpu += u.cpu_ms;
    unpaced_frames += unpaced.frames_cpu_ms;
    frames += paced.calls.size();
    same_frames = same_frames && paced.calls == unpaced.calls;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["paced_cpu_ms"] = paced_cpu / n;
  state.counters["paced_wall_ms"] = paced_wall / n;
  state.counters["unpaced_cpu_ms"] = unpaced_cpu / n;
  state.counters["cpu_ratio"] = unpaced_cpu > 0 ? paced_cpu / unpaced_cpu : 0.0;
  state.counters["paced_frames_cpu_ms"] = paced_frames / n;
  const double unpaced_rest = unpaced_cpu - unpaced_frames;
  state.counters["wait_cpu_ratio"] = unpaced_rest > 0 ? (paced_cpu - paced_frames) / unpaced_rest : 0.0;
  state.counters["frames"] = static_cast<double>(frames) / n;
  state.counters["same_frames"] = same_frames ? 1 : 0;
}
BENCHMARK(BM_PacedBlend)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SleepUntil(benchmark::State& state) {
  HighResolutionClock clock;
  constexpr double kInterval = 10.0;
  double late_total = 0, late_max = 0, cpu_total = 0;
  int64_t waits = 0;
  double deadline = clock.NowMilliseconds();
  for (auto _ : state) {
    deadline += kInterval;
    const double cpu = ProcessCpuMs();
    clock.SleepUntil(deadline);
    const double late = clock.NowMilliseconds() - deadline;
    cpu_total += ProcessCpuMs() - cpu;
    late_total += late;
    late_max = std::max(late_max, late);
    ++waits;
  }
  const double n = static_cast<double>(std::max<int64_t>(waits, 1));
  state.counters["late_us_mean"] = 1e3 * late_total / n;
  state.counters["late_us_max"] = 1e3 * late_max;
  state.counters["cpu_us_per_wait"] = 1e3 * cpu_total / n;
}
BENCHMARK(BM_SleepUntil)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace diascope
