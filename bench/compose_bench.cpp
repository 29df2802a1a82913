// Composing a slide at 1920 x 1080 from a 6000 x 4000 JPEG with a texture
// background and a three-line caption, next to loading the JPEG alone; and
// drawing a three-line caption.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "../tests/support/bmp_writer.h"
#include "../tests/support/scratch_folder.h"
#include "document/slide.h"
#include "document/slide_show.h"
#include "platform/graphics/canvas.h"
#include "render/caption_draw.h"
#include "render/compose_slide.h"
#include "render/picture.h"
#include "render/picture_loader.h"

namespace {

using namespace diascope;
namespace fs = std::filesystem;

// The run's files, in a private folder removed at the end of the run.
const fs::path& folder() {
  static const fixtures::ScratchFolder scratch("diascope-bench-compose-");
  static const fs::path dir = scratch.path();
  return dir;
}

// A 6000 x 4000 photograph-like JPEG made by ffmpeg once per run.
const std::string& photo() {
  static const std::string path = [] {
    const std::string p = (folder() / "photo.jpg").string();
    const std::string cmd = "ffmpeg -loglevel error -y -f lavfi -i testsrc2=s=6000x4000 -frames:v 1 -q:v 3 '" + p + "'";
    if (std::system(cmd.c_str()) != 0) std::abort();
    return p;
  }();
  return path;
}

const std::string& texture() {
  static const std::string path = [] {
    fixtures::BmpLayout bmp;
    bmp.width = 64;
    bmp.height = 64;
    bmp.pixel = [](int x, int y) { return ((x / 8 + y / 8) % 2) ? 0x334455u : 0x556677u; };
    const std::vector<uint8_t> bytes = fixtures::MakeBmp(bmp);
    const std::string p = (folder() / "texture.bmp").string();
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return p;
  }();
  return path;
}

void three_line_caption(TCaption& c) {
  c.Lines = {
      "The harbour at dawn\xB6Slide \xABs\xBB of the show\xB6\xAB"
      "dddd, mmmm d, yyyy\xBB"};
  c.Font.Name = "Arial";
  c.Font.SetSize(24);
  c.Font.Color = clWhite;
  c.BackColor = 0x402010;
  c.BorderWidth = 2;
  c.BorderColor = clWhite;
  c.Top = 600;
  c.Left = 40;
  c.Width = 500;
  c.Justification = 1;
}

void BM_ComposeSlide(benchmark::State& state) {
  TSlide slide;
  slide.FileName = photo();
  slide.Center = true;
  slide.PictureWidth = 960;
  slide.PictureHeight = 640;
  slide.Background->Use_Texture = true;
  slide.Background->Texture = texture();
  slide.Show_Caption = true;
  slide.SlideNumber = 3;
  three_line_caption(*slide.Caption);
  platform::Bitmap target(1920, 1080);
  for (auto _ : state) {
    if (!ComposeSlide(slide, {1024, 768}, target)) state.SkipWithError("the slide did not compose");
    benchmark::DoNotOptimize(target.data());
  }
}
BENCHMARK(BM_ComposeSlide)->Unit(benchmark::kMillisecond);

// The same JPEG loaded for the size the slide draws it at (1800 x 900 of
// the 1920 x 1080 target), and at its own size.
void BM_LoadJpegForDrawnSize(benchmark::State& state) {
  for (auto _ : state) {
    TPicture holder;
    benchmark::DoNotOptimize(LoadPicture(photo(), holder, {1800, 900}).Status);
  }
}
BENCHMARK(BM_LoadJpegForDrawnSize)->Unit(benchmark::kMillisecond);

void BM_LoadJpegFullSize(benchmark::State& state) {
  for (auto _ : state) {
    TPicture holder;
    benchmark::DoNotOptimize(LoadPicture(photo(), holder).Status);
  }
}
BENCHMARK(BM_LoadJpegFullSize)->Unit(benchmark::kMillisecond);

// The background alone: colour, hatch and the tiled texture.
void BM_DrawBackground(benchmark::State& state) {
  TBackground bg;
  bg.Color = 0x204060;
  bg.Brush_Style = platform::TBrushStyle::bsDiagCross;
  bg.Use_Texture = true;
  bg.Texture = texture();
  platform::Bitmap target(1920, 1080);
  platform::Canvas canvas(target);
  for (auto _ : state) {
    if (!DrawBackground(bg, canvas, 1920, 1080)) state.SkipWithError("the background did not draw");
    benchmark::DoNotOptimize(target.data());
  }
}
BENCHMARK(BM_DrawBackground)->Unit(benchmark::kMillisecond);

void BM_DrawCaption(benchmark::State& state) {
  TCaption caption;
  three_line_caption(caption);
  platform::Bitmap target(1920, 1080);
  platform::Canvas canvas(target);
  TSlide slide;
  slide.Caption->Width = caption.Width;
  slide.Caption->Font.Height = caption.Font.Height * 1920 / 1024;
  caption.Font.Height = slide.Caption->Font.Height;
  for (auto _ : state) {
    DrawCaption(caption, canvas, 1920, 1080, {1024, 768}, &slide, 3, CaptionLines::Wrapped);
    benchmark::DoNotOptimize(target.data());
  }
}
BENCHMARK(BM_DrawCaption)->Unit(benchmark::kMicrosecond);

}  // namespace
