// Fuzzes the transitions with settings from the input: a transition record
// read as a show file stores it (or fields set straight to extreme values),
// run on a small picture with a manual clock, so that timed runs end fast.
// Whatever the settings, a run must end without a crash or a hang, the
// image must show the incoming picture afterwards, and a run that was not
// aborted must have shown the incoming picture as its last frame.
//
// Input:
//   byte 0: picture size (low 3 bits), display depth (next 3 bits), packed
//           integers (bit 6), the newest fields in the record (bit 7)
//   byte 1: timing: 0..127 untimed, else timed with up to 2 s; bit 7 of
//           byte 2 asks for the extreme field values of the rest
//   byte 2: abort after (low 7 bits) abort queries; 0 never aborts
//   bytes 3..6: design width and height (16 bits each, signed)
//   byte 7: the entry drawn for the random number
//   bytes 8..11: style and substyle of a masked effect (0 keeps the entry's)
//   the rest: the transition record
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/byte_reader.h"
#include "common/random.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/display_settings.h"
#include "transitions/masked_transition.h"
#include "transitions/run_transition.h"
#include "transitions/te_chrono.h"

namespace {

using diascope::platform::Bitmap;

struct Size {
  int w, h;
};
constexpr Size kSizes[] = {{64, 48}, {1, 1}, {3, 97}, {97, 3}, {2, 2}, {17, 13}, {1, 64}, {64, 1}};
constexpr int kDepths[] = {32, 24, 16, 15, 8, 32, 32, 24};

void Fail(const char* what) {
  std::fprintf(stderr, "transition check failed: %s\n", what);
  std::abort();
}

uint32_t Pixel(const Bitmap& b, int x, int y) {
  const uint8_t* p = b.row(y);
  if (b.format() == diascope::platform::PixelFormat::pf32bit) return b.row32(y)[x] & 0xFFFFFF;
  if (b.format() == diascope::platform::PixelFormat::pf24bit)
    return p[3 * x] | p[3 * x + 1] << 8 | static_cast<uint32_t>(p[3 * x + 2]) << 16;
  Fail("unexpected pixel format");
  return 0;
}

bool SamePicture(const Bitmap& a, const Bitmap& b) {
  if (a.width() != b.width() || a.height() != b.height()) return false;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (Pixel(a, x, y) != Pixel(b, x, y)) return false;
  return true;
}

void Pattern(Bitmap& b, uint32_t salt) {
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x)
      b.row32(y)[x] = (static_cast<uint32_t>(x * 2654435761u) ^ static_cast<uint32_t>(y * 40503u) ^ salt) & 0xFFFFFF;
}

int16_t S16(const uint8_t* p) { return static_cast<int16_t>(p[0] | p[1] << 8); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace diascope;
  constexpr size_t kHead = 12;
  if (size < kHead) return 0;
  const Size picture = kSizes[data[0] & 7];
  platform::ScopedDisplaySettings display(kDepths[(data[0] >> 3) & 7], (data[0] & 0x40) != 0);
  const bool with_newest = (data[0] & 0x80) != 0;
  const bool timed = data[1] >= 128;
  const bool extreme = (data[2] & 0x80) != 0;
  const int abort_after = data[2] & 0x7F;
  const TSize design{S16(data + 3), S16(data + 5)};
  const std::vector<uint8_t> random_list = {data[7]};
  const uint16_t style = static_cast<uint16_t>(data[8] | data[9] << 8);
  const uint16_t substyle = static_cast<uint16_t>(data[10] | data[11] << 8);

  TTransition t;
  ByteReader reader(std::span<const uint8_t>(data + kHead, size - kHead));
  t.LoadFromStream(reader, with_newest);
  if (extreme) {
    // The record's own bytes choose among the extremes of each field.
    const uint8_t k = static_cast<uint8_t>(t.Milliseconds);
    const uint16_t sizes[] = {0, 1, 7, 8, 9, 255, 32767, 65535};
    t.BlockWidth = sizes[k & 7];
    t.BlockHeight = sizes[(k >> 3) & 7];
    const int32_t bands[] = {INT32_MIN, -1, 0, 1, 8, 65535, 65536, INT32_MAX};
    t.BandWidth = bands[(k >> 5) & 7];
    t.Smoothing = static_cast<uint8_t>(t.Pass2SolidColor);
    t.Direction = static_cast<TTEEffectDirection>(static_cast<uint8_t>(t.Pass2SolidColor >> 8));
    t.PassSetting = static_cast<TTEPassSettingType>(static_cast<uint8_t>(t.Pass2SolidColor >> 16));
  }
  // The run's length is the show's choice; the harness keeps it short.
  if (timed) {
    t.Milliseconds = 1 + static_cast<int32_t>(static_cast<uint32_t>(t.Milliseconds) % 2000);
  } else if (t.Milliseconds > 0) {
    t.Milliseconds = data[1] % 2 ? 0 : -static_cast<int32_t>(static_cast<uint32_t>(t.Milliseconds) % 1000);
  }

  ManualClock clock(0.5);
  SetProcessClock(&clock);
  set_rand_seed(20261218);

  BitmapControl control(picture.w, picture.h, clBlack);
  Pattern(control.Picture(), 0x123456);
  Bitmap incoming(picture.w, picture.h, platform::PixelFormat::pf32bit);
  Pattern(incoming, 0xA5C3E1);

  Bitmap last_frame;
  int frames = 0;
  control.on_frame = [&](const TTERenderWindow& surface) {
    ++frames;
    last_frame = surface.Pixels();
  };
  int queries = 0;
  bool abort_asked = false;
  TTEAbortQueryEvent abort = [&](TTransitionEffect*, TTransitionEffect*, bool& Abort) {
    ++queries;
    if (abort_after > 0 && queries >= abort_after) {
      Abort = true;
      abort_asked = true;
    }
  };

  const TransitionRun run{.Transition = t, .OnAbortQuery = abort, .RandomList = random_list, .DesignSize = design};
  bool silent = false;
  // Style and substyle set straight on a masked effect, through its setters.
  if (style != 0 || substyle != 0) {
    std::unique_ptr<TTransitionEffect> effect = MakeTransitionEffect(run, {picture.w, picture.h});
    if (auto* masked = dynamic_cast<TMaskedTransition*>(effect.get())) {
      masked->SetStyle(style);
      masked->SetSubStyle(substyle);
    }
    effect->SetClock(&clock);
    try {
      const bool prepared = effect->Prepare(control, control.ClientRect());
      control.Canvas().Draw(0, 0, incoming);
      if (prepared) effect->Execute();
    } catch (const TTESilentAbort&) {
      silent = true;
    }
    effect->UnPrepare();
  } else {
    try {
      RunTransition(run, incoming, control);
    } catch (const TTESilentAbort&) {
      silent = true;
    }
  }
  SetProcessClock(nullptr);

  if (control.surface() != nullptr) Fail("the surface is still there");
  if (TTransitionEffect::AnyPrepared()) Fail("an effect is still prepared");
  if (!SamePicture(control.Picture(), incoming)) Fail("the image does not show the incoming picture");
  if (!silent && !abort_asked && frames > 0 && !SamePicture(last_frame, incoming))
    Fail("the last frame is not the incoming picture");
  return 0;
}
