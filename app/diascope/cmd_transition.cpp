// diascope transition: runs one catalogue entry on two pictures without a
// screen, on the same engine the saver uses, and reports what it did.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "command.h"
#include "common/random.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/display_settings.h"
#include "platform/graphics/png_io.h"
#include "transitions/masked_transition.h"
#include "transitions/run_transition.h"
#include "transitions/settings/transition.h"
#include "transitions/settings/transition_catalogue.h"

namespace diascope::cli {
namespace {

using platform::Bitmap;
using platform::PixelFormat;
using platform::TRect;

const char* const kUsage =
    "transition --entry N [--size WxH] [--from A.png --to B.png] [--design WxH] [--set Property=Value]... "
    "[--seed S] [--depth 32|16|8] (--info | --frame K [--mask] -o OUT.png | --run [-o DIR]) : run one transition off "
    "screen";

int Fail(const std::string& message) {
  std::fprintf(stderr, "diascope transition: %s\n", message.c_str());
  return 1;
}

int Usage(const std::string& message) {
  std::fprintf(stderr, "diascope transition: %s\nusage: diascope %s\n", message.c_str(), kUsage);
  return 2;
}

std::optional<long long> ParseInteger(const std::string& text) {
  if (text.empty()) return std::nullopt;
  // Decimal, or hexadecimal after 0x (colours); a leading zero is still
  // decimal, so --entry 070 is entry 70.
  const size_t digits = text[0] == '-' || text[0] == '+' ? 1 : 0;
  const bool hex =
      text.size() > digits + 2 && text[digits] == '0' && (text[digits + 1] == 'x' || text[digits + 1] == 'X');
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text.c_str(), &end, hex ? 16 : 10);
  if (errno != 0 || *end != '\0') return std::nullopt;
  return v;
}

bool ParseSize(const std::string& text, int32_t& w, int32_t& h, bool allow_zero) {
  const size_t x = text.find('x');
  if (x == std::string::npos) return false;
  const auto a = ParseInteger(text.substr(0, x)), b = ParseInteger(text.substr(x + 1));
  // Large enough for a 4K screen and more, small enough to stay in memory.
  constexpr long long kMax = 16384;
  const long long lo = allow_zero ? 0 : 1;
  if (!a || !b || *a < lo || *b < lo || *a > kMax || *b > kMax) return false;
  w = static_cast<int32_t>(*a);
  h = static_cast<int32_t>(*b);
  return true;
}

const char* const kTypeNames[] = {"ttBlend",       "ttBlock",      "ttCircle", "ttDiagonal", "ttDrip",
                                  "ttFlickerFree", "ttFuse",       "ttPush",   "ttRadial",   "ttSlide",
                                  "ttWipe",        "ttInterlaced", "ttRoll",   "ttWaterfall"};
const char* const kDirectionNames[] = {"tedNone",     "tedRight",   "tedLeft",   "tedDown", "tedUp", "tedDownRight",
                                       "tedDownLeft", "tedUpRight", "tedUpLeft", "tedIn",   "tedOut"};
const char* const kPassNames[] = {"teOnePass", "teTwoPasses", "tePaletteDependent"};

template <size_t N>
std::optional<long long> ParseEnum(const std::string& text, const char* const (&names)[N]) {
  for (size_t i = 0; i < N; ++i)
    if (text == names[i]) return static_cast<long long>(i);
  const auto v = ParseInteger(text);
  if (v && *v >= 0 && *v < static_cast<long long>(N)) return v;
  return std::nullopt;
}

std::optional<bool> ParseBool(const std::string& text) {
  if (text == "True" || text == "true" || text == "1") return true;
  if (text == "False" || text == "false" || text == "0") return false;
  return std::nullopt;
}

// Sets one property of the settings by its name; false for an unknown name
// or a value the property cannot take.
bool SetProperty(TTransition& t, const std::string& name, const std::string& value) {
  auto integer = [&](auto& field, long long lo, long long hi) {
    const auto v = ParseInteger(value);
    if (!v || *v < lo || *v > hi) return false;
    field = static_cast<std::remove_reference_t<decltype(field)>>(*v);
    return true;
  };
  auto boolean = [&](bool& field) {
    const auto v = ParseBool(value);
    if (!v) return false;
    field = *v;
    return true;
  };
  if (name == "TransitionNumber") return integer(t.TransitionNumber, 0, 255);
  if (name == "Milliseconds") return integer(t.Milliseconds, INT32_MIN, INT32_MAX);
  if (name == "Pass2DistributedTime") return boolean(t.Pass2DistributedTime);
  if (name == "Pass2Reversed") return boolean(t.Pass2Reversed);
  if (name == "Pass2SolidColor") return integer(t.Pass2SolidColor, 0, UINT32_MAX);
  if (name == "Pass2UseSolidColor") return boolean(t.Pass2UseSolidColor);
  if (name == "PassSetting") {
    const auto v = ParseEnum(value, kPassNames);
    if (!v) return false;
    t.PassSetting = static_cast<TTEPassSettingType>(*v);
    return true;
  }
  if (name == "BlockHeight") return integer(t.BlockHeight, 0, UINT16_MAX);
  if (name == "BlockWidth") return integer(t.BlockWidth, 0, UINT16_MAX);
  if (name == "Puzzle") return boolean(t.Puzzle);
  if (name == "Reversed") return boolean(t.Reversed);
  if (name == "Direction") {
    const auto v = ParseEnum(value, kDirectionNames);
    if (!v) return false;
    t.Direction = static_cast<TTEEffectDirection>(*v);
    return true;
  }
  if (name == "ElasticDst") return boolean(t.ElasticDst);
  if (name == "ElasticSrc") return boolean(t.ElasticSrc);
  if (name == "BandWidth") return integer(t.BandWidth, INT32_MIN, INT32_MAX);
  if (name == "Dual") return boolean(t.Dual);
  if (name == "Smoothing") return integer(t.Smoothing, 0, 255);
  if (name == "Unroll") return boolean(t.Unroll);
  if (name == "ThreeD") return boolean(t.ThreeD);
  if (name == "SlideOut") return boolean(t.SlideOut);
  return false;
}

// The two built-in pictures, easy to tell apart in every part of a frame:
// the outgoing one a warm gradient under a white 32-pixel grid, the
// incoming one a cool gradient with diagonal stripes.
Bitmap TestPicture(int w, int h, bool incoming) {
  Bitmap b(w, h, PixelFormat::pf32bit);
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

std::optional<Bitmap> LoadPicture(const std::string& path, int w, int h, std::string& error) {
  const Result<Bitmap> png = platform::ReadPng(path);
  if (!png) {
    error = png.error().text;
    return std::nullopt;
  }
  // Pictures of another size are stretched to the image, nearest pixel.
  Bitmap b(w, h, PixelFormat::pf32bit);
  platform::Canvas canvas(b);
  canvas.StretchDraw(TRect{0, 0, w, h}, *png);
  return b;
}

std::string JsonEscape(const std::string& s) {
  std::string out(1, '"');
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

struct Options {
  int entry = -1;
  int32_t width = 800, height = 600;
  int32_t design_w = -1, design_h = -1;
  std::string from, to, out;
  std::vector<std::pair<std::string, std::string>> sets;
  std::optional<uint32_t> seed;
  int depth = 32;
  bool info = false, run = false;
  bool mask = false;  // --frame writes a masked effect's mask instead of the surface
  std::optional<int> frame;
};

std::optional<int> ParseOptions(const std::vector<std::string>& args, Options& o) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto next = [&]() -> const std::string* { return i + 1 < args.size() ? &args[++i] : nullptr; };
    if (a == "--info") {
      o.info = true;
    } else if (a == "--run") {
      o.run = true;
    } else if (a == "--mask") {
      o.mask = true;
    } else if (a == "--entry" || a == "--size" || a == "--from" || a == "--to" || a == "--design" || a == "--set" ||
               a == "--seed" || a == "--depth" || a == "--frame" || a == "-o") {
      const std::string* v = next();
      if (!v) return Usage(a + " needs a value");
      if (a == "--entry") {
        const auto n = ParseInteger(*v);
        if (!n || *n < 0 || *n > 255) return Usage("--entry takes a catalogue number 0..255");
        o.entry = static_cast<int>(*n);
      } else if (a == "--size") {
        if (!ParseSize(*v, o.width, o.height, false)) return Usage("--size takes WxH, each 1..16384");
      } else if (a == "--design") {
        if (!ParseSize(*v, o.design_w, o.design_h, true)) return Usage("--design takes WxH, each 0..16384");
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
        const auto n = ParseInteger(*v);
        if (!n || *n < 0 || *n > UINT32_MAX) return Usage("--seed takes a number 0..4294967295");
        o.seed = static_cast<uint32_t>(*n);
      } else if (a == "--depth") {
        const auto n = ParseInteger(*v);
        if (!n || (*n != 32 && *n != 16 && *n != 8)) return Usage("--depth takes 32, 16 or 8");
        o.depth = static_cast<int>(*n);
      } else if (a == "--frame") {
        const auto n = ParseInteger(*v);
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
  if (o.design_w < 0) {
    o.design_w = o.width;
    o.design_h = o.height;
  }
  return std::nullopt;
}

// The type of the effect that runs for an entry (numbers past the
// catalogue run as the cut).
TTransitionType TypeOf(uint8_t entry) {
  if (entry >= kTransitionCount) return TTransitionType::ttFlickerFree;
  return TransitionCatalogue()[entry].Type;
}

std::string SettingValue(const EffectSettings& settings, const char* name, const std::string& fallback) {
  for (const EffectSetting& s : settings)
    if (s.Name == name) return s.Json;
  return fallback;
}

int RunInfo(const Options& o, const TTransition& t, BitmapControl& image, const Bitmap& incoming) {
  EffectSettings during;
  int total_frames = 1;  // the cut shows its one picture
  int queries = 0;
  TTransitionEffect* running = nullptr;
  // The second forced query comes right after the first pass's Initialize:
  // read what the pass reported, then end the run there.
  TTEAbortQueryEvent abort = [&](TTransitionEffect*, TTransitionEffect*, bool& stop) {
    if (++queries < 2) return;
    if (auto* timed = dynamic_cast<TTimedTransitionEffect*>(running)) total_frames = timed->TotalFrames();
    running->ListSettings(during);
    stop = true;
  };
  uint8_t entry = 0;
  std::unique_ptr<TTransitionEffect> effect =
      MakeTransitionEffect(t, image.Width(), image.Height(), abort, {}, o.design_w, o.design_h, &entry);
  running = effect.get();
  EffectSettings before;
  effect->ListSettings(before);
  const int passes = effect->TwoPasses() ? 2 : 1;
  const bool prepared = effect->Prepare(image, image.ClientRect());
  image.Canvas().Draw(0, 0, incoming);
  if (!prepared) return Fail("the effect could not be prepared");
  try {
    effect->Execute();
  } catch (const TTESilentAbort&) {
    // Initialize reported no frames.
    if (auto* timed = dynamic_cast<TTimedTransitionEffect*>(running)) total_frames = timed->TotalFrames();
  }

  const TTransitionType type = TypeOf(entry);
  const TTransitionEntry* cat = entry < kTransitionCount ? &TransitionCatalogue()[entry] : nullptr;
  const std::string style = std::to_string(cat ? cat->Style & 0xFFFF : 0);
  const std::string sub_style = std::to_string(cat ? cat->SubStyle : 0);
  std::string json = "{";
  auto add = [&json](const std::string& key, const std::string& value) {
    if (json.size() > 1) json += ',';
    json += JsonEscape(key);
    json += ':';
    json += value;
  };
  add("Entry", std::to_string(entry));
  add("Type", JsonEscape(kTypeNames[static_cast<size_t>(type)]));
  add("Effect", JsonEscape(effect->Description()));
  // The style in effect: the one the pass runs with when the effect
  // reports it (a random choice resolved), else its setting, else the
  // catalogue's.
  const std::string setting_style = SettingValue(before, "Style", style);
  const std::string setting_sub = SettingValue(before, "SubStyle", sub_style);
  add("Style", SettingValue(during, "RunStyle", setting_style));
  add("SubStyle", SettingValue(during, "RunSubStyle", setting_sub));
  add("TotalFrames", std::to_string(total_frames));
  add("Passes", std::to_string(passes));
  // The settings as the effect holds them before it runs (a two-pass run
  // with distributed time halves Milliseconds while it runs), then what only
  // the running pass can tell.
  for (const EffectSetting& s : before) {
    if (s.Name != "Style" && s.Name != "SubStyle") add(s.Name, s.Json);
  }
  for (const EffectSetting& s : during) {
    const bool known =
        std::any_of(before.begin(), before.end(), [&](const EffectSetting& b) { return b.Name == s.Name; });
    if (!known) add(s.Name, s.Json);
  }
  json += "}";
  std::printf("%s\n", json.c_str());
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
  std::unique_ptr<TTransitionEffect> effect =
      MakeTransitionEffect(t, image.Width(), image.Height(), nullptr, {}, o.design_w, o.design_h);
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
  if (const Status written = platform::WritePng(o.out, *shot); !written) return Fail(written.error().text);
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
    if (const Status written = platform::WritePng((std::filesystem::path(o.out) / name).string(), surface.Pixels());
        !written)
      error = written.error().text;
  };
  const auto start = std::chrono::steady_clock::now();
  try {
    RunTransition(t, incoming, image, nullptr, {}, o.design_w, o.design_h);
  } catch (const TTESilentAbort&) {
    // The effect had no frames; the image shows the new picture anyway.
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (!error.empty()) return Fail(error);
  char json[96];
  std::snprintf(json, sizeof json, "{\"Frames\":%d,\"Milliseconds\":%.1f}", frames, ms);
  std::printf("%s\n", json);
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
    outgoing = TestPicture(o.width, o.height, false);
    incoming = TestPicture(o.width, o.height, true);
  } else {
    std::string error;
    auto a = LoadPicture(o.from, o.width, o.height, error);
    if (!a) return Fail(o.from + ": " + error);
    auto b = LoadPicture(o.to, o.width, o.height, error);
    if (!b) return Fail(o.to + ": " + error);
    outgoing = std::move(*a);
    incoming = std::move(*b);
  }
  BitmapControl image(o.width, o.height);
  image.Canvas().Draw(0, 0, outgoing);

  if (o.info) return RunInfo(o, t, image, incoming);
  if (o.frame) return RunFrame(o, t, image, incoming);
  return RunTimed(o, t, image, incoming);
}

Registration reg({"transition", kUsage, &Run});

}  // namespace
}  // namespace diascope::cli
