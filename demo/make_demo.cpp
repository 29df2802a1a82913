// Writes the demo show: a version 7.0 show file with its pictures beside
// it. The pictures are photographs from the MATE desktop backgrounds (GPL)
// when that package is installed, else pictures drawn here. The show
// relocates its media, so the pictures are found in the show file's folder
// as in a packaged show; the build packs the folder into a self-contained
// screen saver.
//
// usage: make_demo FOLDER [PHOTO_FOLDER]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "../tests/support/bmp_writer.h"
#include "../tests/support/show_writer.h"
#include "document/slide.h"
#include "document/style_sheet.h"
#include "platform/graphics/canvas.h"
#include "render/picture.h"
#include "render/picture_loader.h"

using namespace diascope;
using namespace diascope::fixtures;
namespace fs = std::filesystem;

namespace {

constexpr int kDesignWidth = 1024, kDesignHeight = 768;

enum class Layout { Full, Framed };

struct DemoSlide {
  const char* photo;    // the photograph's file name
  const char* drawn;    // the drawn picture's name when there is no photograph
  uint32_t top, bottom;  // the drawn picture's gradient, 0x00RRGGBB
  uint8_t transition;   // catalogue entry; 255 draws from the random list
  int32_t transition_ms;
  Layout layout;
  const char* lines[2];
  platform::TBrushStyle brush = platform::TBrushStyle::bsClear;
  uint32_t background = 0x000000;  // TColor
  bool texture = false;
  bool evenings = false;  // scheduled for 17:00 to midnight only
};

// Thirteen transition families: circle, radial, block, fuse, slide, push,
// wipe, interlaced, diagonal, waterfall, roll, drip and blend.
const DemoSlide kSlides[] = {
    {"Dune.jpg", "dune.bmp", 0xF6D365, 0xC8553D, 25, 2500, Layout::Full,
     {"Welcome to diascope", "\xAB" "dddd, d mmmm yyyy" "\xBB"}},
    {"GreenMeadow.jpg", "meadow.bmp", 0x9BE15D, 0x00A86B, 90, 2500, Layout::Full, {"A meadow", "Slide \xAB" "s\xBB"}},
    {"LadyBird.jpg", "ladybird.bmp", 0xE52D27, 0x2B2B2B, 5, 2000, Layout::Framed,
     {"Framed on a cross hatch", "\xAB" "f\xBB"}, platform::TBrushStyle::bsDiagCross, 0x00305030},
    {"RainDrops.jpg", "rain.bmp", 0x74EBD5, 0x1F3C88, 58, 2500, Layout::Full, {"Rain drops", "fused in"}},
    {"Storm.jpg", "storm.bmp", 0x5D6D7E, 0x1B2631, 150, 2000, Layout::Framed, {"On a tiled texture", "\xAB" "hh:nn\xBB"},
     platform::TBrushStyle::bsClear, 0x000000, true},
    {"TwoWings.jpg", "wings.bmp", 0xF8B195, 0x355C7D, 70, 2000, Layout::Full, {"Two wings", "pushed in"}},
    {"YellowFlower.jpg", "flower.bmp", 0xFFE000, 0x799F0C, 151, 2000, Layout::Full,
     {"Good evening", "(this slide is scheduled for the evenings)"}, platform::TBrushStyle::bsClear, 0x000000, false,
     true},
    {"Aqua.jpg", "aqua.bmp", 0x43CEA2, 0x185A9D, 155, 2500, Layout::Full, {"Aqua", "interlaced"}},
    {"Garden.jpg", "garden.bmp", 0xB6F492, 0x338B93, 45, 2000, Layout::Full, {"A garden", "diagonal"}},
    {"Blinds.jpg", "blinds.bmp", 0xDAD299, 0xB0DAB9, 165, 2500, Layout::Full, {"Blinds", "a waterfall"}},
    {"Wood.jpg", "wood.bmp", 0xC79081, 0x6B4226, 164, 2000, Layout::Full, {"Wood", "rolled in"}},
    {"FreshFlower.jpg", "fresh.bmp", 0xFBC2EB, 0xA6C1EE, 54, 2000, Layout::Full, {"A fresh flower", "drip"}},
    {"Storm.jpg", "storm.bmp", 0x5D6D7E, 0x1B2631, 0, 2500, Layout::Full, {"And again from the start", "blend"}},
    {"Dune.jpg", "dune.bmp", 0xF6D365, 0xC8553D, 255, 2500, Layout::Full, {"A transition drawn at random", ""}},
};

constexpr const char* kTextureName = "linen.bmp";

uint32_t Mix(uint32_t a, uint32_t b, double t) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const double ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
    out |= static_cast<uint32_t>(std::lround(ca + (cb - ca) * t)) << shift;
  }
  return out;
}

std::vector<uint8_t> DrawnPicture(const DemoSlide& d, int w, int h, uint16_t bits) {
  BmpLayout s;
  s.width = w;
  s.height = h;
  s.bit_count = bits;
  s.pixel = [&](int x, int y) {
    const uint32_t c = Mix(d.top, d.bottom, static_cast<double>(y) / (h - 1));
    const double dx = x - w * 0.7, dy = y - h * 0.35, r = h * 0.15;
    return dx * dx + dy * dy < r * r ? Mix(c, 0xFFFFF0, 0.8) : c;
  };
  return MakeBmp(s);
}

std::vector<uint8_t> Texture() {
  BmpLayout s;
  s.width = 64;
  s.height = 64;
  s.bit_count = 24;
  s.pixel = [](int x, int y) {
    const int weave = ((x / 4) + (y / 4)) % 2 ? 12 : 0;
    const int grain = (x * 7 + y * 13) % 9;
    const int v = 150 + weave + grain;
    return static_cast<uint32_t>((v << 16) | ((v - 12) << 8) | (v - 30));
  };
  return MakeBmp(s);
}

// A 60 x 60 thumbnail of a picture file.
std::vector<uint8_t> Thumbnail(const std::string& path) {
  TPicture picture;
  LoadPicture(path, picture, TSize{60, 60});
  platform::Bitmap thumb(60, 60, platform::PixelFormat::pf24bit);
  platform::Canvas canvas(thumb);
  picture.StretchDraw(canvas, {0, 0, 60, 60});
  BmpLayout s;
  s.width = 60;
  s.height = 60;
  s.bit_count = 24;
  s.pixel = [&](int x, int y) { return thumb.pixel_bgrx(x, y); };
  return MakeBmp(s);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: make_demo FOLDER [PHOTO_FOLDER]\n");
    return 2;
  }
  const std::string folder = std::string(argv[1]) + "/";
  const std::string photos = argc == 3 ? std::string(argv[2]) + "/" : std::string();
  std::error_code ec;
  fs::create_directories(folder, ec);

  ShowHeader header;
  header.LoopShow = true;
  header.RelocateMedia = true;
  header.DesignWidth = kDesignWidth;
  header.DesignHeight = kDesignHeight;
  ShowWriter show(Version::v70, header);

  TStyleSheet sheet;
  sheet.Background->Color = 0x202020;
  sheet.Background->Brush_Style = platform::TBrushStyle::bsSolid;
  sheet.HeaderCaptions[0]->Lines = {"diascope demo"};
  sheet.HeaderCaptions[0]->Transparent = true;
  sheet.HeaderCaptions[0]->Font.Name = "DejaVu Sans";
  sheet.HeaderCaptions[0]->Font.Color = 0xFFFFFF;
  sheet.HeaderCaptions[0]->Font.SetSize(12);
  sheet.RandomTransitions = {0, 22, 30, 56, 90, 110, 151, 164};
  show.StyleSheet(sheet);

  // The media the show names, for the packing step.
  std::vector<std::string> media{kTextureName};
  if (!WriteBytes(folder + kTextureName, Texture())) {
    std::fprintf(stderr, "make_demo: cannot write %s%s\n", folder.c_str(), kTextureName);
    return 1;
  }
  for (const DemoSlide& d : kSlides) {
    std::string name = d.drawn;
    const std::string photo = photos.empty() ? std::string() : photos + d.photo;
    if (!photo.empty() && fs::is_regular_file(photo, ec)) {
      name = d.photo;
      fs::copy_file(photo, folder + name, fs::copy_options::overwrite_existing, ec);
    } else if (!WriteBytes(folder + name, DrawnPicture(d, 800, 600, 24))) {
      std::fprintf(stderr, "make_demo: cannot write %s%s\n", folder.c_str(), name.c_str());
      return 1;
    }
    if (std::find(media.begin(), media.end(), name) == media.end()) media.push_back(name);
    TSlide slide;
    // The authoring machine's folder; the player finds the picture beside
    // the show file.
    slide.FileName = "C:\\Demo\\Pictures\\" + name;
    slide.Center = false;
    if (d.layout == Layout::Full) {
      slide.PictureLeft = 0;
      slide.PictureTop = 0;
      slide.PictureWidth = kDesignWidth;
      slide.PictureHeight = kDesignHeight;
    } else {
      slide.PictureLeft = 192;
      slide.PictureTop = 120;
      slide.PictureWidth = 640;
      slide.PictureHeight = 480;
    }
    slide.Transition->TransitionNumber = d.transition;
    slide.Transition->Milliseconds = d.transition_ms;
    slide.Transition->Smoothing = 2;
    slide.Additional_Time = d.transition_ms + 5000;
    slide.Show_Caption = true;
    slide.Caption->Lines = {d.lines[0], d.lines[1]};
    slide.Caption->Top = d.layout == Layout::Full ? 650 : 640;
    slide.Caption->Left = 0;
    slide.Caption->Width = 700;
    slide.Caption->HorzPlacement = 1;
    slide.Caption->Justification = 1;
    slide.Caption->Transparent = d.layout != Layout::Full;
    slide.Caption->BackColor = 0x202020;
    slide.Caption->Font.Name = "DejaVu Sans";
    slide.Caption->Font.SetSize(18);
    slide.Caption->Font.Color = 0xFFFFFF;
    slide.Background->Color = d.background;
    slide.Background->Brush_Style = d.brush == platform::TBrushStyle::bsClear ? platform::TBrushStyle::bsSolid : d.brush;
    if (d.texture) {
      slide.Background->Use_Texture = true;
      slide.Background->Texture = std::string("C:\\Demo\\") + kTextureName;
      slide.Background->Texture_Tiled = true;
    }
    if (d.evenings) {
      slide.Schedule->DlyStartTime = 17.0 / 24.0;
    }
    SlideExtras extras;
    extras.thumbnail = Thumbnail(folder + name);
    show.Slide(slide, extras);
  }
  const std::string path = folder + "demo.bld";
  if (!WriteBytes(path, show.bytes())) {
    std::fprintf(stderr, "make_demo: cannot write %s\n", path.c_str());
    return 1;
  }
  std::string list;
  for (const std::string& m : media) list += m + "\n";
  if (!WriteBytes(folder + "media.txt", std::vector<uint8_t>(list.begin(), list.end()))) {
    std::fprintf(stderr, "make_demo: cannot write %smedia.txt\n", folder.c_str());
    return 1;
  }
  return 0;
}
