// Our own Targa and PCX readers against ImageMagick's coders, which they
// replaced, on the same 3000 x 2000 photo-like pictures (written by convert
// into a private scratch folder, removed at the end), measured in the same
// run: the `ratio_to_magick` counter is our time over ImageMagick's.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/images/magick_reader.h"
#include "platform/images/pcx_reader.h"
#include "platform/images/tga_reader.h"

namespace {

using diascope::Result;
using diascope::platform::Bitmap;

class Scratch {
 public:
  Scratch() {
    char tmpl[] = "/tmp/diascope-bench-XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    dir_ = tmpl;
  }
  ~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // The bytes of a picture convert writes with `options` from a plasma of
  // fixed seed.
  std::vector<uint8_t> Picture(const std::string& name, const std::string& options) const {
    const std::string path = dir_ + "/" + name;
    const std::string cmd = "convert -seed 17 -size 3000x2000 plasma:fractal " + options + "'" + path + "'";
    if (std::system(cmd.c_str()) != 0) std::abort();
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

 private:
  std::string dir_;
};

const Scratch& TheScratch() {
  static const Scratch scratch;
  return scratch;
}

using Reader = Result<Bitmap> (*)(std::span<const uint8_t>);

Result<Bitmap> MagickTarga(std::span<const uint8_t> b) { return diascope::platform::DecodeWithMagick("TGA", b); }
Result<Bitmap> MagickPcx(std::span<const uint8_t> b) { return diascope::platform::DecodeWithMagick("PCX", b); }

struct Case {
  const char* name;
  const char* options;  // for convert, the coder prefix included
  Reader own, magick;
};

const Case kCases[] = {
    {"tga_rgb_rle.tga", "-orient TopLeft -compress RLE tga:", diascope::platform::ReadTargaPicture, MagickTarga},
    {"tga_rgb.tga", "-orient TopLeft tga:", diascope::platform::ReadTargaPicture, MagickTarga},
    {"pcx_rgb.pcx", "pcx:", diascope::platform::ReadPcxPicture, MagickPcx},
    {"pcx_palette.pcx", "-colors 256 pcx:", diascope::platform::ReadPcxPicture, MagickPcx},
};

double SecondsPerRead(const std::vector<uint8_t>& bytes, Reader read, int runs) {
  double best = 1e9;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    const Result<Bitmap> picture = read(bytes);
    if (!picture) std::abort();
    benchmark::DoNotOptimize(picture->data());
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

void OwnReader(benchmark::State& state) {
  const Case& c = kCases[state.range(0)];
  state.SetLabel(c.name);
  const std::vector<uint8_t> bytes = TheScratch().Picture(c.name, c.options);
  double own = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const Result<Bitmap> picture = c.own(bytes);
    if (!picture) state.SkipWithError(picture.error().text.c_str());
    benchmark::DoNotOptimize(picture);
    own += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  const double magick = SecondsPerRead(bytes, c.magick, 3);
  state.counters["magick_ms"] = magick * 1000;
  state.counters["ratio_to_magick"] = own / static_cast<double>(state.iterations()) / magick;
}
BENCHMARK(OwnReader)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
