// A 6000 x 4000 photo loaded for a 1920 x 1080 rectangle and stretched into
// it, against libjpeg-turbo's own djpeg decoding the same file at half size,
// measured in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "../tests/support/scratch_folder.h"
#include "platform/graphics/canvas.h"
#include "render/picture_loader.h"

namespace {

// Made once per run in a private folder that goes at the end of the run.
const std::string& PhotoFile() {
  static const diascope::fixtures::ScratchFolder scratch("diascope-bench-picture-");
  static const std::string path = [] {
    const std::string p = scratch.path() + "6000x4000.jpg";
    const std::string cmd =
        "ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=6000x4000 -frames:v 1 "
        "-q:v 3 '" +
        p + "'";
    if (std::system(cmd.c_str()) != 0) std::abort();
    return p;
  }();
  return path;
}

double SecondsOf(const std::string& cmd, int runs) {
  double best = 1e9;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    if (std::system(cmd.c_str()) != 0) std::abort();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

void LoadAndStretch(benchmark::State& state) {
  using namespace diascope;
  const std::string& file = PhotoFile();
  platform::Bitmap target(1920, 1080);
  platform::Canvas canvas(target);
  double own = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    TPicture picture;
    const auto r = LoadPicture(file, picture, {1920, 1080});
    if (r.Status != kPictureLoaded) state.SkipWithError(r.Message.c_str());
    picture.StretchDraw(canvas, {0, 0, 1920, 1080});
    benchmark::DoNotOptimize(target.data());
    own += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  // djpeg's best of five, process start included, in the same run.
  const double djpeg = SecondsOf("djpeg -scale 1/2 -outfile /dev/null '" + file + "'", 5);
  state.counters["djpeg_half_ms"] = djpeg * 1000;
  state.counters["ratio_to_djpeg_half"] = own / static_cast<double>(state.iterations()) / djpeg;
}
BENCHMARK(LoadAndStretch)->Unit(benchmark::kMillisecond)->UseRealTime();

void DjpegHalf(benchmark::State& state) {
  const std::string cmd = "djpeg -scale 1/2 -outfile /dev/null '" + PhotoFile() + "'";
  for (auto _ : state)
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("djpeg failed");
}
BENCHMARK(DjpegHalf)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

namespace {
// For comparison: the same photo decoded in full (no drawn size given).
void LoadFullSizeAndStretch(benchmark::State& state) {
  using namespace diascope;
  platform::Bitmap target(1920, 1080);
  platform::Canvas canvas(target);
  for (auto _ : state) {
    TPicture picture;
    LoadPicture(PhotoFile(), picture);
    picture.StretchDraw(canvas, {0, 0, 1920, 1080});
    benchmark::DoNotOptimize(target.data());
  }
}
BENCHMARK(LoadFullSizeAndStretch)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace
