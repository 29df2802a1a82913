// Every catalogue entry, in every style the entry's settings give it, run
// as a show runs it: a 3-second pass through the effect's own timed loop on
// a virtual clock that moves 3000/180 ms a frame, so each pass draws about
// 180 frames. The figure is a frame's real time (its ExecuteFrame, its paint
// and the loop around them: the time from the end of one frame to the end of
// the next, the pass's first frame left out as it also carries the pass's
// setup), in full-frame copies: a warm copy of the whole picture measured in
// the same run.
//
// Names: Paced/<size>/t<threads>/<entry>_<type>_<style>.<substyle>/<variant>;
// the frame pool has the number of threads in the name (1: none at work).
// The timed loop hands a frame to it only while one thread would take half
// a frame's time or more; on this virtual clock a frame takes 1/180 of the
// pass, so an effect of fewer than 90 frames a pass draws on one thread
// after its first frame, as a show would draw it. The four tables (1080p and 2160p, 1 and 4 threads) hold 1040 rows
// each and take several minutes each. Run one table or one effect with
// --benchmark_filter, e.g.
//   bench_catalogue_paced --benchmark_filter='1080p/t1/.*Waterfall'
//   bench_catalogue_paced --benchmark_filter='2160p/t4'
//
// Counters: frames (timed frames a pass), frame_ms, copy_ms,
// copies_per_frame, and fps, the frames a second the frame work alone would
// allow.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "common/clock.h"
#include "common/enum_names.h"
#include "common/row_pool.h"
#include "transition_bench.h"
#include "transitions/masked_transition.h"
#include "transitions/run_transition.h"
#include "transitions/settings/transition_catalogue.h"

namespace diascope {
namespace {

using D = TTEEffectDirection;
using T = TTransitionType;

constexpr int kPassMs = 3000;
constexpr int kFramesAPass = 180;

struct Case {
  std::string name;
  TTransition settings;
  // A smoothing level set on the effect itself, for an effect that takes
  // none from the settings (the waterfall): -1 for none.
  int smoothing = -1;
};

struct Size {
  int w, h;
  const char* tag;
};

// The two pictures of one size, made once.
const platform::Bitmap& Picture(int w, int h, bool incoming) {
  static std::map<std::tuple<int, int, bool>, platform::Bitmap> pictures;
  auto it = pictures.find({w, h, incoming});
  if (it == pictures.end())
    it = pictures.emplace(std::tuple{w, h, incoming}, bench::BenchPicture(w, h, incoming)).first;
  return it->second;
}

RowPool& PoolOf(int threads) {
  static std::map<int, std::unique_ptr<RowPool>> pools;
  auto& pool = pools[threads];
  if (!pool) pool = std::make_unique<RowPool>(threads);
  return *pool;
}

void PacedPass(benchmark::State& state, const Case& c, const Size size, int threads) {
  const int w = size.w, h = size.h;
  const double copy_ms = bench::FullFrameCopyMs(w, h);
  const platform::Bitmap& outgoing = Picture(w, h, false);
  const platform::Bitmap& incoming = Picture(w, h, true);
  RowPool& pool = PoolOf(threads);
  double total_ms = 0;
  int64_t frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    BitmapControl control(w, h);
    platform::Canvas(control.Picture()).Draw(0, 0, outgoing);
    ManualClock clock;
    int pass_frames = 0;
    std::chrono::steady_clock::time_point last_end;
    // Each frame takes its share of the pass on the virtual clock, so the
    // loop plans about 180 frames, as on a display of 60 frames a second.
    control.on_frame = [&](const TTERenderWindow&) {
      const auto now = std::chrono::steady_clock::now();
      if (pass_frames++ > 0) {
        total_ms += std::chrono::duration<double, std::milli>(now - last_end).count();
        ++frames;
      }
      clock.Advance(static_cast<double>(kPassMs) / kFramesAPass);
      last_end = std::chrono::steady_clock::now();
    };
    std::unique_ptr<TTransitionEffect> effect = MakeTransitionEffect({.Transition = c.settings}, {w, h});
    if (auto* masked = dynamic_cast<TMaskedTransition*>(effect.get()); masked && c.smoothing >= 0)
      masked->SetSmoothingLevel(static_cast<uint16_t>(c.smoothing));
    effect->SetClock(&clock);
    effect->SetRowPool(&pool);
    const bool prepared = effect->Prepare(control, control.ClientRect());
    control.Canvas().Draw(0, 0, incoming);
    state.ResumeTiming();
    if (!prepared) {
      state.SkipWithError("the effect could not be prepared");
      return;
    }
    effect->Execute();
  }
  const double frame_ms = frames ? total_ms / static_cast<double>(frames) : 0.0;
  state.counters["frames"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
  state.counters["frame_ms"] = frame_ms;
  state.counters["copy_ms"] = copy_ms;
  state.counters["copies_per_frame"] = copy_ms > 0 ? frame_ms / copy_ms : 0.0;
  state.counters["fps"] = frame_ms > 0 ? 1000.0 / frame_ms : 0.0;
}

std::string Padded(int n) {
  char text[8];
  std::snprintf(text, sizeof text, "%03d", n);
  return text;
}

std::string DirectionName(D d) {
  std::string name = EnumNames<D>::names[static_cast<size_t>(d)];
  return name.substr(3);  // without "ted"
}

constexpr D kAxes[] = {D::tedRight, D::tedLeft, D::tedDown, D::tedUp};
constexpr D kEvery[] = {D::tedRight,    D::tedLeft,    D::tedDown,   D::tedUp, D::tedDownRight,
                        D::tedDownLeft, D::tedUpRight, D::tedUpLeft, D::tedIn, D::tedOut};

// The variants of one catalogue entry: the settings its type takes.
std::vector<Case> CasesOf(int n) {
  const TTransitionEntry& e = TransitionCatalogue()[static_cast<size_t>(n)];
  const std::string base = Padded(n) + "_" + std::string(EnumNames<T>::names[static_cast<size_t>(e.Type)]).substr(2) +
                           "_" + std::to_string(e.Style) + "." + std::to_string(e.SubStyle);
  TTransition t;
  t.TransitionNumber = static_cast<uint8_t>(n);
  t.Milliseconds = kPassMs;
  std::vector<Case> out;
  auto add = [&](const std::string& variant, const TTransition& s, int smoothing = -1) {
    out.push_back({base + "/" + variant, s, smoothing});
  };
  switch (e.Type) {
    case T::ttFlickerFree: break;  // a cut has no frames
    case T::ttCircle:
    case T::ttDiagonal:
    case T::ttRadial:
    case T::ttInterlaced:
      for (int level = 0; level <= 6; ++level) {
        TTransition s = t;
        s.Smoothing = static_cast<uint8_t>(level);
        add(level ? "smooth" + std::to_string(level) : "hard", s);
      }
      break;
    case T::ttBlock:
      for (bool puzzle : {false, true}) {
        TTransition s = t;
        s.Puzzle = puzzle;
        add(puzzle ? "puzzle" : "plain", s);
      }
      break;
    case T::ttDrip:
    case T::ttPush:
      for (D d : kAxes) {
        TTransition s = t;
        s.Direction = d;
        add(DirectionName(d), s);
      }
      break;
    case T::ttWaterfall:
      // A show runs it hard; smoothed, it is the masked effect that paints
      // the most single pixels.
      for (D d : kAxes)
        for (int level = 0; level <= 6; ++level) {
          TTransition s = t;
          s.Direction = d;
          add(DirectionName(d) + (level ? "/smooth" + std::to_string(level) : "/hard"), s, level);
        }
      break;
    case T::ttWipe:
      for (D d : kEvery)
        for (int band : {0, 100}) {
          TTransition s = t;
          s.Direction = d;
          s.BandWidth = band;
          add(DirectionName(d) + (band ? "/band" : "/plain"), s);
        }
      break;
    case T::ttRoll:
      for (D d : kAxes)
        for (bool unroll : {false, true})
          for (bool three_d : {false, true}) {
            TTransition s = t;
            s.Direction = d;
            s.Unroll = unroll;
            s.ThreeD = three_d;
            add(DirectionName(d) + (unroll ? "/unroll" : "/roll") + (three_d ? "/3d" : "/flat"), s);
          }
      break;
    case T::ttSlide: {
      struct Flags {
        const char* name;
        bool src, dst, out;
      };
      constexpr Flags kFlags[] = {{"plain", false, false, false},
                                  {"elastic_new", false, true, false},
                                  {"elastic_old", true, false, false},
                                  {"elastic_both", true, true, false},
                                  {"slide_out", false, false, true}};
      for (D d : kEvery)
        for (const Flags& f : kFlags) {
          TTransition s = t;
          s.Direction = d;
          s.ElasticSrc = f.src;
          s.ElasticDst = f.dst;
          s.SlideOut = f.out;
          add(DirectionName(d) + "/" + f.name, s);
        }
      break;
    }
    case T::ttBlend:
    case T::ttFuse: add("plain", t); break;
  }
  return out;
}

const bool kRegistered = [] {
  // The full table at 1920 x 1080 on one thread; 3840 x 2160 on one thread
  // and with the pool at 4.
  struct Run {
    Size size;
    int threads;
  };
  const Run runs[] = {
      {{1920, 1080, "1080p"}, 1}, {{1920, 1080, "1080p"}, 4}, {{3840, 2160, "2160p"}, 1}, {{3840, 2160, "2160p"}, 4}};
  for (const Run& run : runs)
    for (int n = 0; n < kTransitionCount; ++n)
      for (const Case& c : CasesOf(n)) {
        const std::string name =
            std::string("Paced/") + run.size.tag + "/t" + std::to_string(run.threads) + "/" + c.name;
        const Size size = run.size;
        const int threads = run.threads;
        benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& st) { PacedPass(st, c, size, threads); })
            ->Iterations(2)
            ->Unit(benchmark::kMillisecond);
      }
  return true;
}();

}  // namespace
}  // namespace diascope
