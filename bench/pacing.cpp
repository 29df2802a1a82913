// What pacing costs: the process's CPU time over a real-time 3-second pass
// at 1920 x 1080 on the machine's clock, against the CPU time of the same
// run's frames, and against the same pass run unpaced on a virtual clock
// whose waits cost nothing (the same effect, pictures and frames, so every
// step of the run but the waiting is the same). Two effects: the blend
// (255 whole-picture frames, where the frames' cost dominates) and a banded
// wipe (about 2000 cheap frames, where the one wait a frame shows most).
//
// The allocator is told to keep freed memory, so every pass after the first
// finds its pictures' memory already faulted in; otherwise which pass pays
// for fresh pages (about 12 ms for the five full-frame pictures of a pass)
// depends on the order the passes run in. One unpaced pass runs first,
// unmeasured.
//
// BM_PacedBlend/<threads> and BM_PacedWipe/<threads> run with a frame pool
// of that many threads (1: none), as the saver runs them with its setting;
// the frames' CPU then holds the pool's threads' too.
//
// Counters of both (milliseconds of process CPU unless said):
//   paced_cpu, paced_wall    the whole paced pass (preparing, every frame,
//                            the waits, the final picture)
//   paced_frames             CPU inside the paced pass's frames (drawing
//                            and painting each)
//   paced_waits              CPU inside its waits (the sleep, and the last
//                            stretch read off the counter)
//   paced_other              the rest: the captures, the timed loop's own
//                            steps, the final picture
//   unpaced_cpu, unpaced_frames, unpaced_other   the same, unpaced
//   busy_cpu                 a third pass paced by reading the counter
//                            instead of sleeping: the core it burns
//   paced_vs_frames          paced_cpu / paced_frames: the pass against its
//                            own frames
//   paced_vs_work            paced_cpu / (paced_cpu - paced_waits): what the
//                            waits add to the rest of the pass
//   paced_vs_unpaced         paced_cpu / unpaced_cpu
//   frames_paced_vs_unpaced  paced_frames / unpaced_frames: how much dearer
//                            a frame drawn after a wait is
//   frames_busy_vs_unpaced   the same for the busy-waiting pass: the part of
//                            the above that comes from the time between the
//                            frames (the caches refill with other work),
//                            not from sleeping
//   wait_us_per_frame        paced_waits a frame, in microseconds
//   frames, same_frames      frames the paced loop drew; 1 when the unpaced
//                            pass drew exactly the same ones
//
// BM_SleepUntil/<us>: what one wait for a deadline costs on this machine,
// how late it ends and how much CPU it takes, against a bare sleep of the
// system to the same kind of deadline, taking turns.
//
// BM_PoolRun/<threads>: what waking the frame pool costs, after a sleep and
// back to back (see there).
//
// BM_FrameAfterWait: one blend frame drawn back to back, after a sleep,
// after a busy wait and after a sleep with a prefetch of its pictures,
// against a warm full-frame copy (see there).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/row_pool.h"
#include "transition_bench.h"
#include "transitions/blend_transition.h"
#include "transitions/wipe_transition.h"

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

// A clock that forwards to another and notes the CPU time its waits take.
class MeteredClock : public TTEClock {
 public:
  explicit MeteredClock(TTEClock& inner) : inner_(inner) {}
  double NowMilliseconds() override { return inner_.NowMilliseconds(); }
  void SleepUntil(double milliseconds) override {
    const double cpu = ProcessCpuMs();
    inner_.SleepUntil(milliseconds);
    waits_cpu_ms += ProcessCpuMs() - cpu;
  }
  double waits_cpu_ms = 0;

 private:
  TTEClock& inner_;
};

// The machine's counter waited on by reading it, as a loop without sleeping
// would.
class BusyCounter : public HighResolutionClock {
 public:
  void SleepUntil(double milliseconds) override { TTEClock::SleepUntil(milliseconds); }
};

struct FrameCall {
  int frame, step, last;
  bool operator==(const FrameCall&) const = default;
};

// An effect noting every frame the timed loop asks it for and the CPU time
// the frames take, from the start of drawing to the end of the frame's
// paint (FramePainted, called when the surface ends the frame).
template <class Effect>
class Recorded : public Effect {
 public:
  std::vector<FrameCall> calls;
  double frames_cpu_ms = 0;
  void ExecuteFrame(TTETransitionData& Data, int CurrentFrame, int Step, int TotalFrames,
                    int LastExecutedFrame) override {
    calls.push_back({CurrentFrame, Step, LastExecutedFrame});
    frame_start_ = ProcessCpuMs();
    Effect::ExecuteFrame(Data, CurrentFrame, Step, TotalFrames, LastExecutedFrame);
  }
  // The final whole picture ends a frame too, without one being drawn.
  void FramePainted() {
    if (frame_start_ < 0) return;
    frames_cpu_ms += ProcessCpuMs() - frame_start_;
    frame_start_ = -1;
  }

 private:
  double frame_start_ = -1;
};

struct PassCost {
  double cpu_ms = 0, wall_ms = 0, frames_ms = 0, waits_ms = 0;
  double other_ms() const { return cpu_ms - frames_ms - waits_ms; }
  void Add(const PassCost& o) {
    cpu_ms += o.cpu_ms;
    wall_ms += o.wall_ms;
    frames_ms += o.frames_ms;
    waits_ms += o.waits_ms;
  }
};

// One run of the effect on `clock`, as a show runs it; `calls` receives the
// frames drawn.
template <class Effect>
PassCost RunPass(TTEClock& clock, RowPool* pool, const platform::Bitmap& outgoing, const platform::Bitmap& incoming,
                 std::vector<FrameCall>& calls) {
  Recorded<Effect> effect;
  effect.SetRowPool(pool);
  MeteredClock metered(clock);
  effect.SetClock(&metered);
  effect.SetMilliseconds(kPassMilliseconds);
  BitmapControl control(kWidth, kHeight);
  platform::Canvas(control.Picture()).Draw(0, 0, outgoing);
  control.on_frame = [&effect](const TTERenderWindow&) { effect.FramePainted(); };
  const double cpu = ProcessCpuMs();
  const auto wall = std::chrono::steady_clock::now();
  if (effect.Prepare(control, control.ClientRect())) {
    control.Canvas().Draw(0, 0, incoming);
    effect.Execute();
  }
  PassCost cost;
  cost.cpu_ms = ProcessCpuMs() - cpu;
  cost.wall_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall).count();
  cost.frames_ms = effect.frames_cpu_ms;
  cost.waits_ms = metered.waits_cpu_ms;
  calls = std::move(effect.calls);
  return cost;
}

template <class Effect>
void PacedBenchmark(benchmark::State& state) {
  const platform::Bitmap outgoing = bench::BenchPicture(kWidth, kHeight, false);
  const platform::Bitmap incoming = bench::BenchPicture(kWidth, kHeight, true);
  const int threads = static_cast<int>(state.range(0));
  const std::unique_ptr<RowPool> pool = threads > 1 ? std::make_unique<RowPool>(threads) : nullptr;
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  {
    std::vector<FrameCall> calls;
    ManualClock virtual_time;
    RunPass<Effect>(virtual_time, pool.get(), outgoing, incoming, calls);
  }
  PassCost paced, unpaced, busy;
  size_t frames = 0;
  bool same_frames = true;
  for (auto _ : state) {
    std::vector<FrameCall> paced_calls, unpaced_calls, busy_calls;
    HighResolutionClock counter;
    paced.Add(RunPass<Effect>(counter, pool.get(), outgoing, incoming, paced_calls));
    ManualClock virtual_time;
    unpaced.Add(RunPass<Effect>(virtual_time, pool.get(), outgoing, incoming, unpaced_calls));
    BusyCounter busy_counter;
    busy.Add(RunPass<Effect>(busy_counter, pool.get(), outgoing, incoming, busy_calls));
    frames += paced_calls.size();
    same_frames = same_frames && paced_calls == unpaced_calls;
  }
  const double n = static_cast<double>(state.iterations());
  auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
  state.counters["paced_cpu"] = paced.cpu_ms / n;
  state.counters["paced_wall"] = paced.wall_ms / n;
  state.counters["paced_frames"] = paced.frames_ms / n;
  state.counters["paced_waits"] = paced.waits_ms / n;
  state.counters["paced_other"] = paced.other_ms() / n;
  state.counters["unpaced_cpu"] = unpaced.cpu_ms / n;
  state.counters["unpaced_frames"] = unpaced.frames_ms / n;
  state.counters["unpaced_other"] = unpaced.other_ms() / n;
  state.counters["busy_cpu"] = busy.cpu_ms / n;
  state.counters["paced_vs_frames"] = ratio(paced.cpu_ms, paced.frames_ms);
  state.counters["paced_vs_work"] = ratio(paced.cpu_ms, paced.cpu_ms - paced.waits_ms);
  state.counters["paced_vs_unpaced"] = ratio(paced.cpu_ms, unpaced.cpu_ms);
  state.counters["frames_paced_vs_unpaced"] = ratio(paced.frames_ms, unpaced.frames_ms);
  state.counters["frames_busy_vs_unpaced"] = ratio(busy.frames_ms, unpaced.frames_ms);
  state.counters["wait_us_per_frame"] = 1e3 * ratio(paced.waits_ms, static_cast<double>(frames));
  state.counters["frames"] = static_cast<double>(frames) / n;
  state.counters["same_frames"] = same_frames ? 1 : 0;
}

// The blend: few frames (255), each a whole-picture pass.
void BM_PacedBlend(benchmark::State& state) { PacedBenchmark<TBlendTransition>(state); }
BENCHMARK(BM_PacedBlend)->Arg(1)->Arg(4)->Arg(8)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A wipe to the right with its usual band of 50 columns: many cheap frames
// (1970), each mixing the band's columns and painting them.
void BM_PacedWipe(benchmark::State& state) { PacedBenchmark<TWipeTransition>(state); }
BENCHMARK(BM_PacedWipe)->Arg(1)->Arg(4)->Arg(8)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A deadline as the system's sleep takes it.
timespec Deadline(double milliseconds) {
  double seconds = 0;
  const double fraction = std::modf(milliseconds / 1e3, &seconds);
  return timespec{static_cast<time_t>(seconds), static_cast<long>(fraction * 1e9)};
}

// Waits for deadlines the argument's microseconds apart (a frame of the
// wipe and of the blend above), taking turns between the clock's wait and a
// bare sleep of the system to the deadline (no margin, no reading), so both
// meet the same machine at the same moments.
void BM_SleepUntil(benchmark::State& state) {
  HighResolutionClock clock;
  const double interval = static_cast<double>(state.range(0)) / 1e3;
  struct Tally {
    double late = 0, late_max = 0, cpu = 0;
    int64_t waits = 0;
  } ours, bare;
  double deadline = clock.NowMilliseconds();
  for (auto _ : state) {
    deadline += interval;
    Tally& t = (ours.waits + bare.waits) % 2 == 0 ? ours : bare;
    const double cpu = ProcessCpuMs();
    if (&t == &ours) {
      clock.SleepUntil(deadline);
    } else {
      const timespec at = Deadline(deadline);
      while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
      }
    }
    const double late = clock.NowMilliseconds() - deadline;
    t.cpu += ProcessCpuMs() - cpu;
    t.late += late;
    t.late_max = std::max(t.late_max, late);
    ++t.waits;
  }
  auto mean = [](double total, int64_t n) { return n > 0 ? 1e3 * total / static_cast<double>(n) : 0.0; };
  state.counters["late_us_mean"] = mean(ours.late, ours.waits);
  state.counters["late_us_max"] = 1e3 * ours.late_max;
  state.counters["cpu_us_per_wait"] = mean(ours.cpu, ours.waits);
  state.counters["bare_late_us_mean"] = mean(bare.late, bare.waits);
  state.counters["bare_cpu_us_per_wait"] = mean(bare.cpu, bare.waits);
  state.counters["cpu_vs_bare"] =
      bare.cpu > 0 ? (ours.cpu / static_cast<double>(ours.waits)) / (bare.cpu / static_cast<double>(bare.waits)) : 0.0;
}
BENCHMARK(BM_SleepUntil)->Arg(1500)->Arg(10000)->Iterations(400)->Unit(benchmark::kMillisecond)->UseRealTime();

// Why a frame drawn after a wait costs more than one drawn right after the
// last: one 1920 x 1080 blend frame (two pictures read, one written) drawn
// right after two others, after a 10 ms sleep, after 10 ms of reading the
// counter, and after a 10 ms sleep with both pictures read through once
// first (a prefetch), in turns. Before each frame a short run of arithmetic
// without memory shows whether the core itself is slower after the wait.
//
// Counters (medians): copies_* the frame (with its prefetch, where there is
// one) against a warm full-frame copy measured first; alu_us_* the
// arithmetic in microseconds; copy_ms the copy.
uint64_t Arithmetic() {
  uint64_t x = 1;
  for (int i = 0; i < 20000; ++i) {
    x = x * 6364136223846793005ULL + 1442695040888963407ULL;
    benchmark::DoNotOptimize(x);
  }
  return x;
}

// Reads one byte of every cache line of the picture.
void ReadThrough(const platform::Bitmap& picture) {
  const uint8_t* p = picture.row(0);
  const size_t bytes = picture.stride() * static_cast<size_t>(picture.height());
  uint8_t sum = 0;
  for (size_t i = 0; i < bytes; i += 64) sum = static_cast<uint8_t>(sum + p[i]);
  benchmark::DoNotOptimize(sum);
}

void BM_FrameAfterWait(benchmark::State& state) {
  const double copy_ms = bench::FullFrameCopyMs(kWidth, kHeight);
  const platform::Bitmap src = bench::BenchPicture(kWidth, kHeight, false);
  const platform::Bitmap dst = bench::BenchPicture(kWidth, kHeight, true);
  platform::Bitmap work(kWidth, kHeight, platform::PixelFormat::pf32bit);
  enum Way { back_to_back, after_sleep, after_spin, after_sleep_prefetched, kWays };
  const char* names[kWays] = {"back_to_back", "after_sleep", "after_spin", "after_sleep_prefetched"};
  std::vector<double> frame_ms[kWays], alu_us[kWays];
  HighResolutionClock clock;
  BusyCounter busy;
  int k = 0;
  for (auto _ : state) {
    for (int way = 0; way < kWays; ++way) {
      if (way == back_to_back) {
        for (int i = 0; i < 2; ++i) BlendFrame(work, src, dst, ++k & 255, nullptr);
      } else if (way == after_spin) {
        busy.SleepUntil(busy.NowMilliseconds() + 10);
      } else {
        clock.SleepUntil(clock.NowMilliseconds() + 10);
      }
      const double t0 = ProcessCpuMs();
      benchmark::DoNotOptimize(Arithmetic());
      const double t1 = ProcessCpuMs();
      if (way == after_sleep_prefetched) {
        ReadThrough(src);
        ReadThrough(dst);
      }
      BlendFrame(work, src, dst, ++k & 255, nullptr);
      const double t2 = ProcessCpuMs();
      alu_us[way].push_back(1e3 * (t1 - t0));
      frame_ms[way].push_back(t2 - t1);
    }
  }
  auto median = [](std::vector<double>& v) {
    if (v.empty()) return 0.0;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
  };
  for (int way = 0; way < kWays; ++way) {
    state.counters[std::string("copies_") + names[way]] = copy_ms > 0 ? median(frame_ms[way]) / copy_ms : 0.0;
    state.counters[std::string("alu_us_") + names[way]] = median(alu_us[way]);
  }
  state.counters["copy_ms"] = copy_ms;
}
BENCHMARK(BM_FrameAfterWait)->Iterations(60)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the frame pool's threads cost a paced frame before they draw
// anything: one pool run of empty bands over 1080 rows (every thread given
// a band) after a 10 ms sleep, as a paced frame finds the pool, and right
// after another run, as back-to-back frames find it. Counters: cold_us and
// warm_us, the process's CPU time for one run in microseconds, and the same
// in warm full-frame copies (cold_copies, warm_copies).
void BM_PoolRun(benchmark::State& state) {
  const double copy_ms = bench::FullFrameCopyMs(kWidth, kHeight);
  RowPool pool(static_cast<int>(state.range(0)));
  HighResolutionClock clock;
  const std::function<void(int, int)> nothing = [](int, int) {};
  double cold = 0, warm = 0;
  int64_t runs = 0;
  for (auto _ : state) {
    clock.SleepUntil(clock.NowMilliseconds() + 10);
    const double t0 = ProcessCpuMs();
    pool.Run(kHeight, nothing, 1);
    const double t1 = ProcessCpuMs();
    pool.Run(kHeight, nothing, 1);
    warm += ProcessCpuMs() - t1;
    cold += t1 - t0;
    ++runs;
  }
  const double n = static_cast<double>(std::max<int64_t>(runs, 1));
  state.counters["cold_us"] = 1e3 * cold / n;
  state.counters["warm_us"] = 1e3 * warm / n;
  state.counters["cold_copies"] = copy_ms > 0 ? cold / n / copy_ms : 0.0;
  state.counters["warm_copies"] = copy_ms > 0 ? warm / n / copy_ms : 0.0;
}
BENCHMARK(BM_PoolRun)->Arg(2)->Arg(4)->Arg(8)->Iterations(100)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace diascope
