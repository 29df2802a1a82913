// Composing every slide of a fuzzed show at a small size: style sheet
// applied, background, picture placement, captions with their tokens and
// fonts, header captions. Most picture names a fuzzed show holds exist
// nowhere; a few files beside the show file, in the process's scratch
// folder (written at start), give the textures and pictures that do exist.
// Some seeds name them: their media paths are relocated beside the show
// file, as a packaged show's are, so the seeds hold no path of this run.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "document/load_error.h"
#include "document/slide_show.h"
#include "fuzz_support.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/image_list.h"
#include "platform/images/image_error.h"
#include "render/caption_draw.h"
#include "render/compose_slide.h"
#include "show_seeds.h"

namespace {

using namespace diascope;

// The show file's folder: the scratch folder.
const std::string& Files() { return fuzz::ScratchDir(); }

// Where the seeds say their files are; relocation replaces the folder.
constexpr const char* kSeedFolder = "C:\\Fuzz\\";

void WriteFiles() {
  fixtures::BmpLayout tex;
  tex.width = 7;
  tex.height = 5;
  tex.pixel = [](int x, int y) { return 0x00102030u * static_cast<uint32_t>(1 + x + y); };
  fixtures::WriteBytes(Files() + "tex.bmp", fixtures::MakeBmp(tex));
  // A few bytes claiming the largest picture the reader takes.
  fixtures::WriteBytes(Files() + "huge.bmp",
                       fixtures::Rle8Bmp(16384, 16384, {0, 0xFFFFFF}, fixtures::Rle8Spot(8190, 8190, 9, 1)));
  fixtures::WriteBytes(Files() + "pic.bmp", fixtures::SolidBmp(9, 4, 0x00ABCDEF, 24));
  fixtures::WriteBytes(Files() + "bad.bmp", {'B', 'M', 0, 0});
}

// Shows whose slides name those files as textures and pictures.
fuzz::Seeds FileSeeds() {
  fuzz::Seeds seeds;
  const std::string textures[] = {"tex.bmp", "huge.bmp", "pic.bmp", "bad.bmp"};
  // huge.bmp is no picture here: a picture is shown whole, scaled, so the
  // picture loader decodes all of it, and what that costs is the picture
  // loader's own business, fuzzed with it.
  const std::string pictures[] = {"tex.bmp", "pic.bmp", "bad.bmp", "none.bmp"};
  fixtures::ShowHeader header;
  header.RelocateMedia = true;
  for (const fixtures::Version v : {fixtures::Version::v60, fixtures::Version::v70}) {
    fixtures::ShowWriter w(v, header);
    TStyleSheet sheet;
    sheet.Background->Use_Texture = true;
    sheet.Background->Texture = std::string(kSeedFolder) + "tex.bmp";
    w.StyleSheet(sheet);
    int n = 0;
    for (const std::string& texture : textures)
      for (const std::string& picture : pictures) {
        TSlide s;
        s.FileName = std::string(kSeedFolder) + picture;
        s.Background->Use_Texture = true;
        s.Background->Texture = std::string(kSeedFolder) + texture;
        s.Background->Texture_Tiled = n % 2 == 0;
        s.Rotation = static_cast<TRotation>(n % 4);
        s.Center = n % 3 == 0;
        s.PictureWidth = static_cast<int16_t>(n % 5 == 0 ? 32000 : 90);
        s.PictureHeight = static_cast<int16_t>(n % 5 == 0 ? -32000 : 40);
        s.PictureLeft = static_cast<int16_t>(n * 7 - 30);
        s.Style_Sheet_Options = SStyleSheetOptions::from_byte(static_cast<uint8_t>(n % 3 == 1 ? 2 : 0));
        w.Slide(s);
        ++n;
      }
    seeds.emplace_back(std::string("files") + fixtures::VersionName(v) + ".sho", w.bytes());
  }
  return seeds;
}

}  // namespace

// fontconfig keeps a few hundred bytes of its configuration for the life of
// the process; they are not a leak of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SilenceMessageBoxes();
  WriteFiles();
  fuzz::Seeds seeds = fuzz::ShowSeeds();
  for (auto& seed : FileSeeds()) seeds.push_back(std::move(seed));
  fuzz::WriteSeedsIfAsked(seeds);
  // Date tokens read a fixed time so that a run repeats exactly.
  SetCaptionNow(45000.75);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The thumbnails go to a list, as the player keeps them.
  platform::ImageList thumbnails;
  TSlideShow show(nullptr, &thumbnails);
  try {
    (void)show.LoadFromBytes(Files() + "Show.sho", std::span<const uint8_t>(data, size));
  } catch (const LoadError&) {
  }
  platform::Bitmap target(160, 120, platform::PixelFormat::pf32bit);
  for (int i = 0; i < show.Slides->Count(); ++i) {
    const TSlide& slide = *show.Slides->Slide(i);
    TSlide working;
    ApplyStyleSheet(working, slide, *show.StyleSheet);
    // A texture that is no readable bitmap gives the system's own error.
    (void)ComposeSlide(working, show.DesignSize, target);
  }
  return 0;
}
