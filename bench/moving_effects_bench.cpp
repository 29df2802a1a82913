// One frame (ExecuteFrame plus Paint) of the blend, fuse and moving effects
// at 1920 x 1080 and 3840 x 2160, against one full-frame copy measured in
// the same run. Each benchmark runs exactly one whole pass, frames 1 to
// TotalFrames - 1 with step 1, so effects whose frames grow or shrink over
// the pass are averaged fairly.
//
// What the figures are: frame_ms is one frame as the show's frame loop
// draws it, the effect's drawing and its paint of the changed part onto the
// surface. It leaves out what a run does once (preparing, the pictures'
// first copies, the final whole picture), the waits, and a screen back
// end's upload of the painted part. An effect whose frame changes pixels all
// over the picture paints the whole frame every frame, in a show as here:
// Fuse changes one cell of every 8 x 8 tile a frame, so its paint is a whole
// frame copy, about two thirds of its frame at 3840 x 2160, where its three
// pictures no longer fit the processor's cache. (The blend draws straight
// into the surface and paints nothing.) The toolkit's `transition --run`
// reports a whole run's time, setup included, so its time divided by its
// frames is not a frame figure; at the same size, the time between its
// frames is the frame_ms here.
#include <functional>
#include <memory>
#include <string>

#include "transition_bench.h"
#include "transitions/blend_transition.h"
#include "transitions/drip_transition.h"
#include "transitions/fuse_transition.h"
#include "transitions/push_transition.h"
#include "transitions/roll_transition.h"
#include "transitions/slide_transition.h"
#include "transitions/wipe_transition.h"

namespace diascope {
namespace {

using D = TTEEffectDirection;

// A picture size in pixels. Width goes first, because the pair becomes the benchmark's two
// arguments and FrameBenchmark reads range(0) as width and range(1) as height.
struct Size {
  int w, h;
};
constexpr Size kSizes[] = {{1920, 1080}, {3840, 2160}};

// Registers the effect at both sizes; `frames` gives the pass length.
template <class E>
void Register(const std::string& name, std::function<void(E&)> setup, std::function<int(int, int)> frames) {
  // The iteration count is fixed here, before any effect exists, so `frames` must agree with the
  // TotalFrames the effect will report. For 255 frames, 254 iterations draw frames 1 to 254 and
  // end just short of FrameBenchmark's restart. A larger count would begin a second pass, a
  // smaller one would leave out the last frames.
  for (const Size& size : kSizes) {
    // `setup` is captured by value because the benchmark runs long after this call has returned.
    benchmark::RegisterBenchmark(name.c_str(),
                                 [setup](benchmark::State& state) {
                                   bench::FrameBenchmark(state, [setup] {
                                     // The effect is set up before it is handed over, so the frame
                                     // driver is built on its final settings.
                                     auto e = std::make_unique<E>();
                                     setup(*e);
                                     return e;
                                   });
                                 })
        ->Args({size.w, size.h})
        ->Iterations(frames(size.w, size.h) - 1)
        ->Unit(benchmark::kMillisecond);
  }
}

// Pass lengths equal to one side of the picture: at 1920 x 1080, Width gives 1919 iterations and
// Height 1079.
int Width(int w, int) { return w; }
int Height(int, int h) { return h; }

// The initializer does the registering during static initialization, so the list is complete
// before main starts.
const bool registered = [] {
  Register<TBlendTransition>(
      "Blend", [](TBlendTransition&) {}, [](int, int) { return 255; });
  // The pass length depends on the style, not on the picture: 63 iterations here and 7 for style
  // 2, at both sizes.
  Register<TFuseTransition>(
      "Fuse/style1", [](TFuseTransition& e) { e.SetStyle(1); }, [](int, int) { return 64; });
  Register<TFuseTransition>(
      "Fuse/style2", [](TFuseTransition& e) { e.SetStyle(2); }, [](int, int) { return 8; });
  Register<TPushTransition>(
      "Push/down", [](TPushTransition& e) { e.SetDirection(D::tedDown); }, Height);
  Register<TPushTransition>(
      "Push/right", [](TPushTransition& e) { e.SetDirection(D::tedRight); }, Width);
  Register<TSlideTransition>(
      "Slide/down", [](TSlideTransition& e) { e.SetDirection(D::tedDown); }, Height);
  // No direction is set, so Height holds only while the effect's default direction is a vertical
  // one.
  Register<TSlideTransition>(
      "Slide/down_out", [](TSlideTransition& e) { e.SlideOut = true; }, Height);
  Register<TSlideTransition>(
      "Slide/down_elastic",
      [](TSlideTransition& e) {
        e.ElasticDst = true;
        e.ElasticSrc = true;
      },
      Height);
  Register<TSlideTransition>(
      "Slide/right_elastic",
      [](TSlideTransition& e) {
        e.SetDirection(D::tedRight);
        e.ElasticDst = true;
        e.ElasticSrc = true;
      },
      Width);
  // The band lengthens the pass by its own width: 1920 + 64 = 1984 frames, so 1983 iterations.
  // Change the 64 in both places together.
  Register<TWipeTransition>(
      "Wipe/right_band64",
      [](TWipeTransition& e) {
        e.SetDirection(D::tedRight);
        e.SetBandWidth(64);
      },
      [](int w, int) { return w + 64; });
  Register<TWipeTransition>(
      "Wipe/down_band64",
      [](TWipeTransition& e) {
        e.SetDirection(D::tedDown);
        e.SetBandWidth(64);
      },
      [](int, int h) { return h + 64; });
  Register<TDripTransition>(
      "Drip/left", [](TDripTransition& e) { e.SetDirection(D::tedLeft); }, Width);
  Register<TDripTransition>(
      "Drip/down", [](TDripTransition& e) { e.SetDirection(D::tedDown); }, Height);
  // The extra frame makes the iterations equal the full side, 1080 for a height of 1080.
  Register<TRollTransition>(
      "Roll/down_3d",
      [](TRollTransition& e) {
        e.Unroll = false;
        e.Size = 60;
      },
      [](int, int h) { return h + 1; });
  Register<TRollTransition>(
      "Roll/right_unroll_3d",
      [](TRollTransition& e) {
        e.SetDirection(D::tedRight);
        e.Size = 60;
      },
      [](int w, int) { return w + 1; });
  return true;
}();

}  // namespace
}  // namespace diascope
