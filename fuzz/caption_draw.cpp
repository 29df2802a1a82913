// Caption boxes alone, much faster than whole shows: any text with its
// tokens and line breaks, any placement, border, justification, font and
// size, drawn on a small slide. The first 23 bytes are the settings, the
// rest the caption's lines (split at LF).
#include "render/caption_draw.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "document/caption.h"
#include "document/slide.h"
#include "fuzz_support.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"

// fontconfig keeps a few hundred bytes of its configuration for the life of
// the process; they are not a leak of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

using namespace diascope;

// Settings take a fixed prefix, so any shorter input is dropped. The offsets written by Seed and
// read by LLVMFuzzerTestOneInput must stay the same.
constexpr size_t kSettings = 23;
// Picked by a byte modulo the array's size: 9 gives entry 1, "Courier New". Reordering the names
// changes what existing inputs draw.
const char* const kFonts[] = {"Arial", "Courier New", "Times New Roman", "MS Sans Serif",
                              "",      "Symbol",      "Wingdings",       "No Such Font"};

// Packs one input in the order the target unpacks it. The single placement value feeds
// justification, both placements and the font style; bytes 12 and 22 stay zero, so every seed is
// opaque and wrapped.
std::vector<uint8_t> Seed(int16_t top, int16_t left, int16_t width, int16_t border, uint8_t font, int32_t height,
                          uint8_t placement, std::string_view text) {
  std::vector<uint8_t> out(kSettings, 0);
  std::memcpy(&out[0], &top, 2);
  std::memcpy(&out[2], &left, 2);
  std::memcpy(&out[4], &width, 2);
  std::memcpy(&out[6], &border, 2);
  out[8] = placement % 3;
  out[9] = placement;
  out[10] = static_cast<uint8_t>(placement + 1);
  out[11] = placement;
  out[13] = font;
  std::memcpy(&out[14], &height, 4);
  const int16_t design_w = 800, design_h = 600;
  std::memcpy(&out[18], &design_w, 2);
  std::memcpy(&out[20], &design_h, 2);
  out.insert(out.end(), text.begin(), text.end());
  return out;
}

fuzz::Seeds CaptionSeeds() {
  fuzz::Seeds seeds;
  seeds.emplace_back("plain.bin", Seed(10, 10, 200, 0, 0, -16, 0, "A caption\nof two lines"));
  // The literals are split because a hex escape takes every hex digit after it: "\xAB" run
  // together with "f" or "dddd" would be read as one oversized escape.
  seeds.emplace_back("tokens.bin", Seed(500, 700, 50, 3, 1, 20, 1,
                                        "Slide \xAB"
                                        "s\xBB \xAB"
                                        "f\xBB\n\xAB"
                                        "dddd mmmm yyyy\xBB \xAB\xBB"));
  seeds.emplace_back("breaks.bin", Seed(-5, -5, 10, 40, 2, -60, 2, "one\xB6two \xB6 three\n  four  \n\t"));
  seeds.emplace_back("huge.bin", Seed(0, 0, 32767, 32767, 3, -2048, 3, "WWWW WWWW\nW"));
  return seeds;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::WriteSeedsIfAsked(CaptionSeeds());
  // Set once before any input runs, so that date tokens don't make a result depend on when it is
  // replayed.
  SetCaptionNow(45000.75);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kSettings) return 0;
  TSlide slide;
  slide.FileName = "C:\\Pictures\\Holiday.jpg";
  TCaption& c = *slide.Caption;
  // Copied bytewise because the input has no alignment guarantee.
  std::memcpy(&c.Top, data, 2);
  std::memcpy(&c.Left, data + 2, 2);
  std::memcpy(&c.Width, data + 4, 2);
  std::memcpy(&c.BorderWidth, data + 6, 2);
  // These bytes go in unreduced, unlike the seeds' modulo 3, so DrawCaption also gets values
  // outside the usual choices.
  c.Justification = data[8];
  c.HorzPlacement = data[9];
  c.VertPlacement = data[10];
  c.Font.Style = platform::TFontStyles::from_byte(data[11]);
  c.Transparent = data[12] & 1;
  c.Font.Name = kFonts[data[13] % std::size(kFonts)];
  std::memcpy(&c.Font.Height, data + 14, 4);
  int16_t design_w, design_h;
  std::memcpy(&design_w, data + 18, 2);
  std::memcpy(&design_h, data + 20, 2);
  const CaptionLines lines = data[22] & 1 ? CaptionLines::SingleLine : CaptionLines::Wrapped;
  std::string_view rest(reinterpret_cast<const char*>(data + kSettings), size - kSettings);
  // Adds at least one line: no text gives one empty line, and "a\n" gives "a" and an empty one.
  // The break must come before remove_prefix, since npos + 1 wraps to 0 and the loop would never
  // end.
  for (;;) {
    const size_t end = rest.find('\n');
    c.Lines.emplace_back(rest.substr(0, end));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  platform::Bitmap target(160, 120, platform::PixelFormat::pf32bit);
  platform::Canvas canvas(target);
  // No result is compared; an input fails only by crashing or through a sanitizer report.
  DrawCaption(c, canvas, target.width(), target.height(), {design_w, design_h}, &slide, 7, lines);
  return 0;
}
