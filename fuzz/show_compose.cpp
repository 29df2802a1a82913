// Composing every slide of a fuzzed show at a small size: style sheet
// applied, background, picture placement (the pictures are missing),
// captions with their tokens and fonts, header captions.
#include <cstddef>
#include <cstdint>
#include <span>

#include "document/load_error.h"
#include "document/slide_show.h"
#include "fuzz_support.h"
#include "platform/graphics/bitmap.h"
#include "platform/images/image_error.h"
#include "render/caption_draw.h"
#include "render/compose_slide.h"
#include "show_seeds.h"

// fontconfig keeps a few hundred bytes of its configuration for the life of
// the process; they are not a leak of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  diascope::fuzz::SilenceMessageBoxes();
  diascope::fuzz::WriteSeedsIfAsked(diascope::fuzz::ShowSeeds());
  // Date tokens read a fixed time so that a run repeats exactly.
  diascope::SetCaptionNow(45000.75);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace diascope;
  TSlideShow show;
  try {
    show.LoadFromBytes("/nonexistent/fuzz/Show.sho", std::span<const uint8_t>(data, size));
  } catch (const LoadError&) {
  }
  platform::Bitmap target(160, 120, platform::PixelFormat::pf32bit);
  for (int i = 0; i < show.Slides->Count(); ++i) {
    const TSlide& slide = *show.Slides->Slide(i);
    TSlide working;
    ApplyStyleSheet(working, slide, *show.StyleSheet);
    try {
      ComposeSlide(working, show.DesignSize, target);
    } catch (const platform::ImageError&) {
      // A texture that is no readable bitmap: the system's own error.
    }
  }
  return 0;
}
