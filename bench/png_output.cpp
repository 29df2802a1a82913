// Writing a 3000 x 2000 picture as PNG, as `picture -o`, `render` and
// `transition --frame` write theirs, against decoding the same picture from
// its JPEG file (what `picture -o` does before it writes) and against one
// warm copy of the decoded picture, all in the same run.
//
// Two pictures: a photograph (one of the desktop pictures install-deps
// installs, scaled; ffmpeg's test picture when it is missing) and ffmpeg's
// flat-coloured test picture, which stands for a composed slide. Counters:
//   decode_ms        the JPEG loaded as a slide picture, in 32-bit memory
//   copy_ms          one warm copy of the decoded picture
//   fast_ms          encoded as the tools write it
//   thorough_ms      encoded with libpng's defaults (the thorough speed)
//   fast_to_decode, thorough_to_decode, fast_to_copy, thorough_to_copy
//   fast_bytes, thorough_bytes   the sizes of the two files
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "../tests/support/scratch_folder.h"
#include "platform/graphics/png_io.h"
#include "render/picture_loader.h"

namespace {

using namespace diascope;
using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

const fixtures::ScratchFolder& Scratch() {
  static const fixtures::ScratchFolder scratch("diascope-bench-png-");
  return scratch;
}

constexpr const char* kPhoto = "/usr/share/backgrounds/mate/abstract/Elephants_3840x2160.jpg";

// The JPEG of picture `which` (0 the photograph, 1 the test picture).
std::string PictureFile(int which) {
  const std::string path = Scratch().path() + std::to_string(which) + ".jpg";
  if (std::filesystem::exists(path)) return path;
  const std::string input = which == 0 && std::filesystem::exists(kPhoto) ? std::string("-i '") + kPhoto + "'"
                                                                          : "-f lavfi -i testsrc2=size=3000x2000";
  const std::string cmd =
      "ffmpeg -hide_banner -loglevel error -y " + input + " -vf scale=3000:2000 -frames:v 1 -q:v 2 '" + path + "'";
  if (std::system(cmd.c_str()) != 0) std::abort();
  return path;
}

platform::Bitmap Decoded(const std::string& file) {
  TPicture picture;
  const auto r = LoadPicture(file, picture);
  if (r.Status != kPictureLoaded) std::abort();
  return picture.ToBitmap();
}

void BM_PngOutput(benchmark::State& state) {
  const std::string file = PictureFile(static_cast<int>(state.range(0)));
  const platform::Bitmap picture = Decoded(file);
  // The copy goes into pixel memory already in use, as a frame's would.
  const size_t bytes = picture.stride() * static_cast<size_t>(picture.height());
  platform::Bitmap copied = picture;
  double decode = 0, copy = 0, fast = 0, thorough = 0;
  size_t fast_bytes = 0, thorough_bytes = 0;
  for (auto _ : state) {
    auto t = Clock::now();
    benchmark::DoNotOptimize(Decoded(file).data());
    decode += Ms(Clock::now() - t);

    t = Clock::now();
    std::memcpy(copied.data(), picture.data(), bytes);
    benchmark::DoNotOptimize(copied.data());
    copy += Ms(Clock::now() - t);

    t = Clock::now();
    fast_bytes = platform::encode_png(picture, platform::PngSpeed::Fast).size();
    fast += Ms(Clock::now() - t);

    t = Clock::now();
    thorough_bytes = platform::encode_png(picture, platform::PngSpeed::Thorough).size();
    thorough += Ms(Clock::now() - t);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["decode_ms"] = decode / n;
  state.counters["copy_ms"] = copy / n;
  state.counters["fast_ms"] = fast / n;
  state.counters["thorough_ms"] = thorough / n;
  state.counters["fast_to_decode"] = fast / decode;
  state.counters["thorough_to_decode"] = thorough / decode;
  state.counters["fast_to_copy"] = fast / copy;
  state.counters["thorough_to_copy"] = thorough / copy;
  state.counters["fast_bytes"] = static_cast<double>(fast_bytes);
  state.counters["thorough_bytes"] = static_cast<double>(thorough_bytes);
}
BENCHMARK(BM_PngOutput)
    ->ArgName("picture")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
