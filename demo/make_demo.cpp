// Writes the demo show: a version 7.0 show file of four slides, with its
// pictures as bitmap files beside it. The show relocates its media, so the
// pictures are found in the show file's folder as in a packaged show.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "../tests/support/bmp_writer.h"
#include "../tests/support/show_writer.h"
#include "document/slide.h"
#include "document/style_sheet.h"

using namespace diascope;
using namespace diascope::fixtures;

namespace {

struct DemoSlide {
  const char* picture;
  const char* caption;
  uint8_t transition;
  // Colours of the picture's gradient, 0x00RRGGBB.
  uint32_t top, bottom;
};

constexpr DemoSlide kSlides[] = {
    {"sunrise.bmp", "Sunrise", 55, 0xFFB347, 0x2B1055},
    {"meadow.bmp", "Meadow", 151, 0x9BE15D, 0x00A86B},
    {"lake.bmp", "Lake", 90, 0x74EBD5, 0x1F3C88},
    {"dusk.bmp", "Dusk", 0, 0xF8B195, 0x355C7D},
};

uint32_t Mix(uint32_t a, uint32_t b, double t) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const double ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
    out |= static_cast<uint32_t>(std::lround(ca + (cb - ca) * t)) << shift;
  }
  return out;
}

std::vector<uint8_t> Picture(const DemoSlide& d, int w, int h, uint16_t bits) {
  BmpLayout s;
  s.width = w;
  s.height = h;
  s.bit_count = bits;
  s.pixel = [&](int x, int y) {
    const uint32_t c = Mix(d.top, d.bottom, static_cast<double>(y) / (h - 1));
    // A light disc as the subject of the picture.
    const double dx = x - w * 0.7, dy = y - h * 0.35, r = h * 0.15;
    return dx * dx + dy * dy < r * r ? Mix(c, 0xFFFFF0, 0.8) : c;
  };
  return MakeBmp(s);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_demo FOLDER\n");
    return 2;
  }
  const std::string folder = std::string(argv[1]) + "/";
  std::filesystem::create_directories(folder);

  ShowHeader header;
  header.LoopShow = true;
  header.RelocateMedia = true;
  header.DesignWidth = 1024;
  header.DesignHeight = 768;
  ShowWriter show(Version::v70, header);

  TStyleSheet sheet;
  sheet.Background->Color = 0x202020;
  sheet.Background->Brush_Style = platform::TBrushStyle::bsSolid;
  sheet.HeaderCaptions[0]->Lines = {"diascope demo"};
  sheet.HeaderCaptions[0]->Transparent = true;
  sheet.HeaderCaptions[0]->Font.Color = 0xFFFFFF;
  sheet.HeaderCaptions[0]->Font.SetSize(14);
  sheet.RandomTransitions = {0, 22, 90, 151, 164};
  show.StyleSheet(sheet);

  int number = 0;
  for (const DemoSlide& d : kSlides) {
    if (!WriteBytes(folder + d.picture, Picture(d, 640, 480, 24))) {
      std::fprintf(stderr, "make_demo: cannot write %s%s\n", folder.c_str(), d.picture);
      return 1;
    }
    TSlide slide;
    // The authoring machine's folder; the player finds the picture beside
    // the show file.
    slide.FileName = std::string("C:\\Demo\\Pictures\\") + d.picture;
    slide.Center = true;
    slide.PictureWidth = 640;
    slide.PictureHeight = 480;
    slide.Transition->TransitionNumber = d.transition;
    slide.Transition->Milliseconds = 1500;
    slide.Additional_Time = 4000;
    slide.Show_Caption = true;
    slide.Caption->Lines = {d.caption,
                            "Slide \xAB"
                            "s\xBB of the demo"};
    slide.Caption->Top = 680;
    slide.Caption->Left = 0;
    slide.Caption->Width = 400;
    slide.Caption->HorzPlacement = 1;
    slide.Caption->Justification = 1;
    slide.Caption->Transparent = true;
    slide.Caption->Font.Name = "DejaVu Sans";
    slide.Caption->Font.SetSize(18);
    slide.Caption->Font.Color = 0xFFFFFF;
    slide.Background->Color = 0x000000;
    slide.Background->Brush_Style = platform::TBrushStyle::bsSolid;
    slide.Style_Sheet_Options = {TStyleSheetOptions::ssBackground};
    if (++number == 4) slide.Transition->TransitionNumber = 255;  // drawn from the random list
    SlideExtras extras;
    extras.thumbnail = Picture(d, 60, 60, 32);
    show.Slide(slide, extras);
  }
  const std::string path = folder + "demo.bld";
  if (!WriteBytes(path, show.bytes())) {
    std::fprintf(stderr, "make_demo: cannot write %s\n", path.c_str());
    return 1;
  }
  return 0;
}
