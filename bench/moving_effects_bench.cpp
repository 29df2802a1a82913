// Cost of one frame (ExecuteFrame plus Paint) of the blend, fuse and moving
// effects at 1920 x 1080 and 3840 x 2160, against one full-frame copy
// measured in the same run. Reported per benchmark: frame_ms, copy_ms and
// copies (= frame_ms / copy_ms).
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "transitions/blend_transition.h"
#include "transitions/drip_transition.h"
#include "transitions/effect_surface.h"
#include "transitions/fuse_transition.h"
#include "transitions/push_transition.h"
#include "transitions/roll_transition.h"
#include "transitions/slide_transition.h"
#include "transitions/wipe_transition.h"

namespace diascope {
namespace {

using platform::Bitmap;
using Clock = std::chrono::steady_clock;

// Exposes the engine's paint step to the benchmark.
template <class E>
class Probe : public E {
 public:
  void PaintFrame(TTETransitionData& data) { this->Paint(data); }
};

Bitmap Noise(int w, int h, uint32_t seed) {
  Bitmap b(w, h);
  uint32_t s = seed;
  for (int y = 0; y < h; ++y) {
    uint32_t* row = b.row32(y);
    for (int x = 0; x < w; ++x) {
      s = s * 1664525u + 1013904223u;
      row[x] = (s >> 8) & 0x00FFFFFF;
    }
  }
  return b;
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// One full-frame copy between two pictures of the size, as the paint of a
// whole frame does it.
double FullCopyMs(const Bitmap& from, Bitmap& to) {
  constexpr int kCopies = 8;
  const auto t0 = Clock::now();
  for (int i = 0; i < kCopies; ++i) {
    CopyPixels(from, TRect{0, 0, from.width(), from.height()}, to, 0, 0);
    benchmark::ClobberMemory();
  }
  return Ms(Clock::now() - t0) / kCopies;
}

// Runs the effect's frames at sample points spread over the whole pass and
// times the step-1 frames right after each point.
template <class E>
double MeanFrameMs(Probe<E>& effect, Bitmap& src, Bitmap& dst, TTERenderWindow& surface) {
  TTETransitionData data;
  data.Width = src.width();
  data.Height = src.height();
  data.PixelFormat = effect.WorkPixelFormat();
  data.Canvas = &surface.Canvas();
  data.Surface = &surface;
  data.Src = &src;
  data.Dst = &dst;
  std::unique_ptr<Bitmap> work;
  if (effect.NeedsWorkPicture()) {
    if (effect.WorkIsSourcePicture()) {
      data.Bitmap = &src;
    } else {
      work = std::make_unique<Bitmap>(src.width(), src.height(), effect.WorkPixelFormat());
      data.Bitmap = work.get();
    }
  }
  int total = 0;
  effect.Initialize(data, total);
  constexpr int kSamples = 12, kRun = 4;
  double spent = 0;
  int timed = 0, last = 0;
  for (int i = 0; i < kSamples; ++i) {
    const int at = 1 + static_cast<int>(static_cast<int64_t>(total - kRun - 2) * i / kSamples);
    if (at <= last) continue;
    effect.ExecuteFrame(data, at, at - last, total, last);
    effect.PaintFrame(data);
    last = at;
    for (int j = 0; j < kRun && last + 1 < total; ++j) {
      const auto t0 = Clock::now();
      effect.ExecuteFrame(data, last + 1, 1, total, last);
      effect.PaintFrame(data);
      spent += Ms(Clock::now() - t0);
      ++timed;
      ++last;
    }
  }
  effect.Finalize(data);
  return timed ? spent / timed : 0;
}

template <class E>
void BenchEffect(benchmark::State& state, int w, int h, const std::function<void(E&)>& setup) {
  Bitmap src = Noise(w, h, 1), dst = Noise(w, h, 2), copy_to(w, h);
  double frame_sum = 0, copy_sum = 0;
  int runs = 0;
  for (auto _ : state) {
    Bitmap s = src;  // the in-place effects draw into the source
    Probe<E> effect;
    setup(effect);
    TTERenderWindow surface(src);
    const double copy = FullCopyMs(dst, copy_to);
    const double frame = MeanFrameMs(effect, s, dst, surface);
    state.SetIterationTime(frame / 1000.0);
    frame_sum += frame;
    copy_sum += copy;
    ++runs;
  }
  state.counters["frame_ms"] = frame_sum / runs;
  state.counters["copy_ms"] = copy_sum / runs;
  state.counters["copies"] = frame_sum / copy_sum;
}

struct Size {
  int w, h;
  const char* name;
};
constexpr Size kSizes[] = {{1920, 1080, "1920x1080"}, {3840, 2160, "3840x2160"}};

template <class E>
void Register(const std::string& name, std::function<void(E&)> setup) {
  for (const Size& size : kSizes) {
    benchmark::RegisterBenchmark((name + "/" + size.name).c_str(),
                                 [=](benchmark::State& st) { BenchEffect<E>(st, size.w, size.h, setup); })
        ->UseManualTime()
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond);
  }
}

const bool registered = [] {
  using D = TTEEffectDirection;
  Register<TBlendTransition>("Blend", [](TBlendTransition&) {});
  Register<TFuseTransition>("Fuse/style1", [](TFuseTransition& e) { e.SetStyle(1); });
  Register<TFuseTransition>("Fuse/style2", [](TFuseTransition& e) { e.SetStyle(2); });
  Register<TPushTransition>("Push/down", [](TPushTransition& e) { e.SetDirection(D::tedDown); });
  Register<TPushTransition>("Push/right", [](TPushTransition& e) { e.SetDirection(D::tedRight); });
  Register<TSlideTransition>("Slide/down", [](TSlideTransition& e) { e.SetDirection(D::tedDown); });
  Register<TSlideTransition>("Slide/right_elastic", [](TSlideTransition& e) {
    e.SetDirection(D::tedRight);
    e.ElasticDst = true;
    e.ElasticSrc = true;
  });
  Register<TWipeTransition>("Wipe/right_band64", [](TWipeTransition& e) {
    e.SetDirection(D::tedRight);
    e.SetBandWidth(64);
  });
  Register<TWipeTransition>("Wipe/down_band64", [](TWipeTransition& e) {
    e.SetDirection(D::tedDown);
    e.SetBandWidth(64);
  });
  Register<TDripTransition>("Drip/left", [](TDripTransition& e) { e.SetDirection(D::tedLeft); });
  Register<TDripTransition>("Drip/down", [](TDripTransition& e) { e.SetDirection(D::tedDown); });
  Register<TRollTransition>("Roll/down_3d", [](TRollTransition& e) {
    e.SetDirection(D::tedDown);
    e.Unroll = false;
    e.Size = 60;
  });
  Register<TRollTransition>("Roll/right_3d", [](TRollTransition& e) {
    e.SetDirection(D::tedRight);
    e.Unroll = false;
    e.Size = 60;
  });
  return true;
}();

}  // namespace
}  // namespace diascope
