// Loading show files from memory: a large 7.0 show with a thumbnail per
// slide, an old 5.2 show, and a 7.0 show of very many small slides.
#include <benchmark/benchmark.h>

#include "../tests/support/bmp_writer.h"
#include "../tests/support/show_writer.h"
#include "document/slide_show.h"
#include "platform/graphics/image_list.h"

namespace {

using namespace diascope;
using namespace diascope::fixtures;

std::vector<uint8_t> Show70(int slides) {
  ShowWriter w(Version::v70);
  TStyleSheet ss;
  w.StyleSheet(ss);
  const auto thumb = SolidBmp(60, 60, 0x336699, 32);
  for (int i = 0; i < slides; ++i) {
    TSlide s;
    s.FileName = "C:\\Pictures\\Holiday\\IMG_" + std::to_string(i) + ".JPG";
    s.Caption->Lines = {"A caption line", "and another"};
    SlideExtras x;
    x.thumbnail = thumb;
    w.Slide(s, x);
  }
  return w.bytes();
}

std::vector<uint8_t> Show52(int slides) {
  ShowWriter w(Version::v52);
  OldSlideRecord o;
  o.thumbnail = SolidBmp(80, 60, 0x336699, 24);
  o.lines = {"old caption"};
  for (int i = 0; i < slides; ++i) w.OldSlide(o);
  return w.bytes();
}

// Many slides of the smallest record: loading and closing such a show is
// linear in the slides.
std::vector<uint8_t> ManySmall70(int slides) {
  ShowWriter w(Version::v70);
  w.StyleSheet(TStyleSheet());
  TSlide s;
  s.Caption->Font.Name.clear();
  for (int i = 0; i < slides; ++i) w.Slide(s);
  return w.bytes();
}

void Load(benchmark::State& state, const std::vector<uint8_t>& bytes) {
  for (auto _ : state) {
    platform::ImageList thumbnails;
    TSlideShow show(nullptr, &thumbnails);
    benchmark::DoNotOptimize(show.LoadFromBytes("/shows/Show.bld", bytes).ok());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

void BM_Load70(benchmark::State& state) { Load(state, Show70(static_cast<int>(state.range(0)))); }
void BM_Load52(benchmark::State& state) { Load(state, Show52(static_cast<int>(state.range(0)))); }
void BM_LoadAndCloseSmallSlides70(benchmark::State& state) {
  Load(state, ManySmall70(static_cast<int>(state.range(0))));
}

BENCHMARK(BM_Load70)->Arg(10)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load52)->Arg(10)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAndCloseSmallSlides70)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

}  // namespace
