// Writes the demo show: a version 7.0 show file with its pictures and
// sounds beside it. The pictures are photographs from the MATE desktop
// backgrounds (GPL) when that package is installed, else pictures drawn
// here. The sounds are made here: a background pad synthesised as a WAV
// file, which fades in on the first slide, loops and carries on from slide
// to slide at the volumes they set, dips under the foreground tune and fades
// out before the show starts again; and a foreground tune written as a MIDI
// file, which the second slide waits for. The show relocates its media, so
// everything is found in the show file's folder as in a packaged show; the
// build packs the folder into a self-contained screen saver.
//
// usage: make_demo FOLDER [PHOTO_FOLDER]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "../tests/support/bmp_writer.h"
#include "../tests/support/show_writer.h"
#include "../tests/support/sound_fixtures.h"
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
constexpr const char* kPadName = "pad.wav";
constexpr const char* kTuneName = "tune.mid";

// The background pad: a soft A major chord whose partials swell and ebb at
// their own pace. Every partial and every swell has a whole number of
// cycles in the file's length, so the pad loops without a seam. Mono,
// 22050 Hz, 16 bits: small, and the player converts it.
std::vector<uint8_t> Pad() {
  constexpr int kRate = 22050;
  constexpr double kSeconds = 24.0;
  constexpr int kFrames = static_cast<int>(kRate * kSeconds);
  struct Partial {
    double hz, level;
    int swells;  // cycles of its swell over the file
    double phase;
  };
  const Partial partials[] = {{110.0, 0.30, 1, 0.0},  {164.8, 0.22, 2, 1.3}, {220.0, 0.20, 3, 2.1},
                              {277.2, 0.16, 2, 4.0},  {329.6, 0.14, 5, 0.7}, {440.0, 0.06, 4, 3.3},
                              {659.3, 0.03, 7, 5.1}};
  std::vector<uint8_t> out;
  const auto put16 = [&](uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  };
  const auto put32 = [&](uint32_t v) {
    put16(v & 0xFFFF);
    put16(v >> 16);
  };
  const uint32_t data = kFrames * 2;
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  put32(36 + data);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put32(16);
  put16(1);
  put16(1);
  put32(kRate);
  put32(kRate * 2);
  put16(2);
  put16(16);
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  put32(data);
  for (int i = 0; i < kFrames; ++i) {
    const double t = i / static_cast<double>(kRate);
    double v = 0;
    for (const Partial& p : partials) {
      const double hz = std::round(p.hz * kSeconds) / kSeconds;
      const double swell = 0.55 + 0.45 * std::sin(2 * std::numbers::pi * p.swells * t / kSeconds + p.phase);
      v += p.level * swell * std::sin(2 * std::numbers::pi * hz * t);
    }
    put16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(std::clamp(v * 0.5, -1.0, 1.0) * 32767))));
  }
  return out;
}

// The foreground tune: a little melody of our own on the music box
// (General MIDI program 10), about eight seconds at 96 beats a minute.
std::vector<uint8_t> Tune() {
  fixtures::MidiSpec spec;
  spec.tempo = 625000;
  spec.division = 480;
  spec.program = 10;
  // (key, eighths) pairs.
  const int melody[][2] = {{76, 2}, {79, 1}, {81, 1}, {79, 2}, {76, 2}, {74, 2}, {72, 1}, {74, 1}, {76, 4},
                           {72, 2}, {74, 1}, {76, 1}, {79, 2}, {76, 2}, {74, 3}, {72, 1}, {72, 4}};
  uint32_t at = 0;
  for (const auto& [key, eighths] : melody) {
    const uint32_t length = static_cast<uint32_t>(eighths) * 240;
    spec.notes.push_back({at, length - 20, static_cast<uint8_t>(key), 96, 0});
    at += length;
  }
  // A soft chord under the last notes.
  for (uint8_t key : {48, 55, 60}) spec.notes.push_back({at - 8 * 240, 8 * 240 - 20, key, 64, 0});
  spec.end_tick = at + 480;
  return fixtures::MakeMidi(spec);
}

// What each slide does with the sounds. Slides without a sound of their
// own keep the one playing: they set its volume (or fade it) and keep it
// looping.
void SetSounds(TSlide& slide, size_t index, size_t count) {
  TSlideSound& back = *slide.BackSound;
  back.FileName = std::string("C:\\Demo\\Sounds\\") + kPadName;
  back.Loop = true;
  back.Volume = 200;
  if (index == 0) {
    // The pad fades in as the show begins.
    back.Play_Sound = true;
    back.FadeOption = TFadeOption::foFadeUp;
    back.FadeTime = 4000;
  } else if (index == 1) {
    // It dips under the tune, which this slide waits for.
    back.Volume = 110;
    TSlideSound& fore = *slide.ForeSound;
    fore.FileName = std::string("C:\\Demo\\Sounds\\") + kTuneName;
    fore.Play_Sound = true;
    fore.Volume = 255;
    slide.Duration = TSlideDurationType::sdForeSoundEnded;
    slide.Additional_Time = 1500;
  } else if (index == 2) {
    back.FadeOption = TFadeOption::foFadeUp;
    back.FadeTime = 3000;
  } else if (index + 2 == count) {
    // It fades to silence, which ends it; the first slide starts it again.
    back.Volume = 0;
    back.FadeOption = TFadeOption::foFadeDown;
    back.FadeTime = 3000;
  }
}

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
  std::vector<std::string> media{kTextureName, kPadName, kTuneName};
  for (const auto& [name, bytes] : {std::pair{kTextureName, Texture()}, std::pair{kPadName, Pad()},
                                    std::pair{kTuneName, Tune()}}) {
    if (!WriteBytes(folder + name, bytes)) {
      std::fprintf(stderr, "make_demo: cannot write %s%s\n", folder.c_str(), name);
      return 1;
    }
  }
  const size_t slide_count = std::size(kSlides);
  for (size_t index = 0; index < slide_count; ++index) {
    const DemoSlide& d = kSlides[index];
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
    SetSounds(slide, index, slide_count);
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
