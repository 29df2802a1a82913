// diascope transition: runs one catalogue entry on two pictures without a
// screen, on the same engine the saver uses, and reports what it did.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "arguments.h"
#include "command.h"
#include "common/random.h"
#include "document/json_writer.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/display_settings.h"
#include "platform/graphics/png_io.h"
#include "platform/system/performance_settings.h"
#include "transitions/masked_transition.h"
#include "transitions/run_transition.h"
#include "transitions/settings/transition.h"
#include "transitions/settings/transition_catalogue.h"
#include "transitions/settings/transition_fields.h"

namespace diascope::cli {
namespace {

using platform::Bitmap;
using platform::PixelFormat;
using platform::TRect;

const char* const kUsage =
    "transition --entry N [--size WxH] [--from A.png --to B.png] [--design WxH] [--set Property=Value]... "
    "[--seed S] [--depth 32|16|8] (--info | --frame K [--mask] -o OUT.png | --run [-o DIR]) : run one transition off "
    "screen";

const CommandUsage kTransitionUsage{"transition", kUsage, kPictureAndTransitionUsageStatus};

int Fail(const std::string& message) {
  std::fprintf(stderr, "diascope transition: %s\n", message.c_str());
  return 1;
}

int Usage(const std::string& message) { return usage_error(kTransitionUsage, message); }

std::optional<bool> ParseBool(const std::string& text) {
  if (text == "True" || text == "true" || text == "1") return true;
  if (text == "False" || text == "false" || text == "0") return false;
  return std::nullopt;
}

// A value for the field, from its text: True or False, a member's name or
// value, a number (hexadecimal after 0x, for colours).
std::optional<long long> FieldValue(const TransitionField& field, const std::string& text) {
  switch (field.Kind()) {
    case FieldKind::Bool: return ParseBool(text);
    case FieldKind::Enum: {
      const auto names = field.Names();
      const auto named = std::find(names.begin(), names.end(), text);
      if (named != names.end()) return named - names.begin();
      break;
    }
    case FieldKind::U8:
    case FieldKind::U16:
    case FieldKind::I32:
    case FieldKind::Color: break;
  }
  return parse_integer(text, Radix::DecimalOrHex);
}

// Sets one property of the settings by its name; false for an unknown name
// or a value the property cannot take.
bool SetProperty(TTransition& t, const std::string& name, const std::string& text) {
  const TransitionField* field = FindTransitionField(name);
  if (!field) return false;
  const std::optional<long long> v = FieldValue(*field, text);
  if (!v || *v < field->Lowest() || *v > field->Highest()) return false;
  field->Set(t, *v);
  return true;
}

// The two built-in pictures, easy to tell apart in every part of a frame:
// the outgoing one a warm gradient under a white 32-pixel grid, the
// incoming one a cool gradient with diagonal stripes.
Bitmap TestPicture(TSize size, bool incoming) {
  const int w = size.Width, h = size.Height;
  Bitmap b = Bitmap::uninitialized(w, h, PixelFormat::pf32bit);  // every pixel is set below
  for (int y = 0; y < h; ++y) {
    uint32_t* row = b.row32(y);
    for (int x = 0; x < w; ++x) {
      uint32_t r, g, bl;
      if (!incoming) {
        r = 160 + (y * 95) / std::max(1, h - 1);
        g = (x * 200) / std::max(1, w - 1);
        bl = 40;
        if (x % 32 == 0 || y % 32 == 0) r = g = bl = 255;
      } else {
        r = 30;
        g = (y * 180) / std::max(1, h - 1);
        bl = 140 + (x * 115) / std::max(1, w - 1);
        if (((x + y) / 16) % 2 == 0) g = std::min<uint32_t>(255, g + 60);
      }
      row[x] = (r << 16) | (g << 8) | bl;
    }
  }
  return b;
}

std::optional<Bitmap> LoadPicture(const std::string& path, TSize size, std::string& error) {
  const Result<Bitmap> png = platform::read_png(path);
  if (!png) {
    error = png.error().text;
    return std::nullopt;
  }
  // Pictures of another size are stretched to the image, nearest pixel.
  Bitmap b(size.Width, size.Height, PixelFormat::pf32bit);
  platform::Canvas canvas(b);
  canvas.StretchDraw(TRect{0, 0, size.Width, size.Height}, *png);
  return b;
}

struct Options {
  int entry = -1;
  TSize size{800, 600};
  std::optional<TSize> design;  // the image size when not given
  std::string from, to, out;
  std::vector<std::pair<std::string, std::string>> sets;
  std::optional<uint32_t> seed;
  int depth = 32;
  bool info = false, run = false;
  bool mask = false;  // --frame writes a masked effect's mask instead of the surface
  std::optional<int> frame;

  TSize DesignSize() const { return design.value_or(size); }
};

std::optional<int> ParseOptions(const std::vector<std::string>& args, Options& o) {
  ArgumentReader in(args);
  while (!in.done()) {
    const std::string& a = in.next();
    if (a == "--info") {
      o.info = true;
    } else if (a == "--run") {
      o.run = true;
    } else if (a == "--mask") {
      o.mask = true;
    } else if (a == "--entry" || a == "--size" || a == "--from" || a == "--to" || a == "--design" || a == "--set" ||
               a == "--seed" || a == "--depth" || a == "--frame" || a == "-o") {
      const std::string* v = in.value();
      if (!v) return Usage(a + " needs a value");
      if (a == "--entry") {
        const auto n = parse_integer(*v, Radix::DecimalOrHex);
        if (!n || *n < 0 || *n > 255) return Usage("--entry takes a catalogue number 0..255");
        o.entry = static_cast<int>(*n);
      } else if (a == "--size") {
        const auto size = parse_size(*v, 1, kMaxImageSide);
        if (!size) return Usage("--size takes WxH, each 1..16384");
        o.size = *size;
      } else if (a == "--design") {
        o.design = parse_size(*v, 0, kMaxImageSide);
        if (!o.design) return Usage("--design takes WxH, each 0..16384");
      } else if (a == "--from") {
        o.from = *v;
      } else if (a == "--to") {
        o.to = *v;
      } else if (a == "-o") {
        o.out = *v;
      } else if (a == "--set") {
        const size_t eq = v->find('=');
        if (eq == std::string::npos) return Usage("--set takes Property=Value");
        o.sets.emplace_back(v->substr(0, eq), v->substr(eq + 1));
      } else if (a == "--seed") {
        const auto n = parse_integer(*v, Radix::DecimalOrHex);
        if (!n || *n < 0 || *n > UINT32_MAX) return Usage("--seed takes a number 0..4294967295");
        o.seed = static_cast<uint32_t>(*n);
      } else if (a == "--depth") {
        const auto n = parse_integer(*v, Radix::DecimalOrHex);
        if (!n || (*n != 32 && *n != 16 && *n != 8)) return Usage("--depth takes 32, 16 or 8");
        o.depth = static_cast<int>(*n);
      } else if (a == "--frame") {
        const auto n = parse_integer(*v, Radix::DecimalOrHex);
        if (!n || *n < 0 || *n > INT32_MAX) return Usage("--frame takes a frame number 0 or more");
        o.frame = static_cast<int>(*n);
      }
    } else {
      return Usage("unknown argument '" + a + "'");
    }
  }
  if (o.entry < 0) return Usage("--entry is required");
  if (int(o.info) + int(o.run) + int(o.frame.has_value()) != 1) return Usage("give one of --info, --frame K, --run");
  if (o.frame && o.out.empty()) return Usage("--frame needs -o OUT.png");
  if (o.mask && !o.frame) return Usage("--mask goes with --frame K");
  if (o.info && !o.out.empty()) return Usage("--info writes no file");
  if (o.from.empty() != o.to.empty()) return Usage("--from and --to go together");
  return std::nullopt;
}

// The type of the effect that runs for an entry (numbers past the
// catalogue run as the cut).
TTransitionType TypeOf(uint8_t entry) {
  if (entry >= kTransitionCount) return TTransitionType::ttFlickerFree;
  return TransitionCatalogue()[entry].Type;
}

const EffectSetting* FindSetting(const EffectSettings& settings, std::string_view name) {
  for (const EffectSetting& s : settings)
    if (s.Name == name) return &s;
  return nullptr;
}

// A setting's value: Booleans and numbers as they are, a colour as
// "0x00BBGGRR", a member of an enumeration by its name.
void WriteSetting(JsonWriter& j, const SettingValue& value) {
  std::visit(
      [&j](const auto& v) {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, bool>) {
          j.Bool(v);
        } else if constexpr (std::is_same_v<V, int64_t>) {
          j.Int(v);
        } else if constexpr (std::is_same_v<V, SettingColor>) {
          char color[16];
          std::snprintf(color, sizeof color, "0x%08X", v.Value);
          j.String(color);
        } else {
          j.String(name_of(v));
        }
      },
      value);
}

int RunInfo(const Options& o, const TTransition& t, BitmapControl& image, const Bitmap& incoming) {
  uint8_t entry = 0;
  std::unique_ptr<TTransitionEffect> effect =
      MakeTransitionEffect({.Transition = t, .DesignSize = o.DesignSize(), .Entry = &entry}, o.size);
  EffectSettings before;
  effect->ListSettings(before);
  const int passes = effect->TwoPasses() ? 2 : 1;
  EffectSettings during;
  int total_frames = 1;  // the cut shows its one picture
  if (auto* timed = dynamic_cast<TTimedTransitionEffect*>(effect.get())) {
    // The first pass set up and initialized as a run would start it: its
    // frame count, and what the pass runs with.
    EffectFrameDriver first_pass(*timed, image, incoming);
    if (!first_pass.Prepared()) return Fail("the effect could not be prepared");
    total_frames = first_pass.TotalFrames();
    timed->ListSettings(during);
  }

  const TTransitionEntry* cat = entry < kTransitionCount ? &TransitionCatalogue()[entry] : nullptr;
  JsonWriter j(JsonLayout::Compact);
  j.BeginObject();
  j.Key("Entry").UInt(entry);
  j.Key("Type").String(name_of(TypeOf(entry)));
  j.Key("Effect").String(effect->Description());
  // The style in effect: the one the pass runs with when the effect
  // reports it (a random choice resolved), else its setting, else the
  // catalogue's.
  auto style = [&](const char* run_name, const char* name, int64_t catalogue) {
    const EffectSetting* s = FindSetting(during, run_name);
    if (!s) s = FindSetting(before, name);
    if (s) {
      WriteSetting(j, s->Value);
    } else {
      j.Int(catalogue);
    }
  };
  j.Key("Style");
  style("RunStyle", "Style", cat ? cat->Style & 0xFFFF : 0);
  j.Key("SubStyle");
  style("RunSubStyle", "SubStyle", cat ? cat->SubStyle : 0);
  j.Key("TotalFrames").Int(total_frames);
  j.Key("Passes").Int(passes);
  // The settings as the effect holds them before it runs (a two-pass run
  // with distributed time halves Milliseconds while it runs), then what only
  // the running pass can tell.
  for (const EffectSetting& s : before) {
    if (s.Name == "Style" || s.Name == "SubStyle") continue;
    j.Key(s.Name);
    WriteSetting(j, s.Value);
  }
  for (const EffectSetting& s : during) {
    if (FindSetting(before, s.Name)) continue;
    j.Key(s.Name);
    WriteSetting(j, s.Value);
  }
  j.EndObject();
  std::printf("%s\n", j.str().c_str());
  return 0;
}

// A masked effect's mask as a gray picture: white where the old picture
// still shows, black where the new one does, levels between while fading.
Bitmap MaskPicture(const Bitmap& mask, int width, bool smooth) {
  Bitmap b(width, mask.height(), PixelFormat::pf32bit);
  for (int y = 0; y < mask.height(); ++y)
    for (int x = 0; x < width && x < mask.width(); ++x) {
      const uint32_t m = mask.row(y)[x];
      const uint32_t g = smooth ? m : (m ? 255 : 0);
      b.row32(y)[x] = (g << 16) | (g << 8) | g;
    }
  return b;
}

int RunFrame(const Options& o, TTransition t, BitmapControl& image, const Bitmap& incoming) {
  // Untimed: every frame with step 1.
  t.Milliseconds = 0;
  RowPool pool(platform::ReadFrameThreads());
  std::unique_ptr<TTransitionEffect> effect =
      MakeTransitionEffect({.Transition = t, .DesignSize = o.DesignSize(), .Pool = &pool}, o.size);
  const int wanted = *o.frame;
  std::optional<Bitmap> shot;
  int frames = 0;
  TTransitionEffect* running = effect.get();
  auto* masked = dynamic_cast<TMaskedTransition*>(running);
  if (o.mask && !masked) return Fail("the effect of this entry has no mask");
  image.on_frame = [&](const TTERenderWindow& surface) {
    if (running->SecondPass()) return;
    if (++frames == wanted)
      shot = o.mask ? MaskPicture(masked->Mask(), surface.Width(), masked->RanSmooth()) : surface.Pixels();
  };
  const bool prepared = effect->Prepare(image, image.ClientRect());
  if (prepared && wanted == 0) shot = image.surface()->Pixels();
  image.Canvas().Draw(0, 0, incoming);
  if (!prepared) return Fail("the effect could not be prepared");
  try {
    effect->Execute();
  } catch (const TTESilentAbort&) {
    // The pass had no frames.
  }
  if (!shot)
    return Fail("the first pass has " + std::to_string(frames) + " frames; frame " + std::to_string(wanted) +
                " does not exist");
  if (const Status written = platform::write_png(o.out, *shot); !written) return Fail(written.error().text);
  return 0;
}

int RunTimed(const Options& o, const TTransition& t, BitmapControl& image, const Bitmap& incoming) {
  if (!o.out.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(o.out, ec);
    if (ec) return Fail("cannot create " + o.out + ": " + ec.message());
  }
  int frames = 0;
  std::string error;
  image.on_frame = [&](const TTERenderWindow& surface) {
    ++frames;
    if (o.out.empty() || !error.empty()) return;
    char name[32];
    std::snprintf(name, sizeof name, "frame_%05d.png", frames);
    if (const Status written = platform::write_png((std::filesystem::path(o.out) / name).string(), surface.Pixels());
        !written)
      error = written.error().text;
  };
  RowPool pool(platform::ReadFrameThreads());
  const auto start = std::chrono::steady_clock::now();
  try {
    RunTransition({.Transition = t, .DesignSize = o.DesignSize(), .Pool = &pool}, incoming, image);
  } catch (const TTESilentAbort&) {
    // The effect had no frames; the image shows the new picture anyway.
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (!error.empty()) return Fail(error);
  JsonWriter j(JsonLayout::Compact);
  j.BeginObject();
  j.Key("Frames").Int(frames);
  j.Key("Milliseconds").Fixed(ms, 1);
  j.EndObject();
  std::printf("%s\n", j.str().c_str());
  return 0;
}

int Run(const std::vector<std::string>& args) {
  Options o;
  if (auto status = ParseOptions(args, o)) return *status;

  TTransition t;
  t.TransitionNumber = static_cast<uint8_t>(o.entry);
  for (const auto& [name, value] : o.sets) {
    if (!SetProperty(t, name, value)) return Usage("cannot set " + name + " to '" + value + "'");
  }
  if (o.seed) {
    set_rand_seed(*o.seed);
  } else {
    randomize();
  }
  platform::ScopedDisplaySettings display(o.depth, true);

  Bitmap outgoing, incoming;
  if (o.from.empty()) {
    outgoing = TestPicture(o.size, false);
    incoming = TestPicture(o.size, true);
  } else {
    std::string error;
    auto a = LoadPicture(o.from, o.size, error);
    if (!a) return Fail(o.from + ": " + error);
    auto b = LoadPicture(o.to, o.size, error);
    if (!b) return Fail(o.to + ": " + error);
    outgoing = std::move(*a);
    incoming = std::move(*b);
  }
  BitmapControl image(o.size.Width, o.size.Height);
  image.Canvas().Draw(0, 0, outgoing);

  if (o.info) return RunInfo(o, t, image, incoming);
  if (o.frame) return RunFrame(o, t, image, incoming);
  return RunTimed(o, t, image, incoming);
}

Registration reg({"transition", kUsage, &Run});

}  // namespace
}  // namespace diascope::cli
