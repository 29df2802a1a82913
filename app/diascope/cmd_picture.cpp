// diascope picture FILE [-o OUT.png] [--size WxH]
// Loads FILE as a slide picture and reports what the loader made of it as
// one JSON object. With -o the picture is written as PNG (a metafile at its
// own size). The exit status is 0 whatever the load status; 2 for wrong
// arguments, 1 when the PNG cannot be written.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "command.h"
#include "platform/graphics/png_io.h"
#include "render/picture_extension.h"
#include "render/picture_loader.h"

namespace diascope::cli {
namespace {

constexpr const char* kUsage = "picture FILE [-o OUT.png] [--size WxH] : load a slide picture and report it as JSON";

std::string JsonString(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

bool ParseSize(const std::string& text, TSize& size) {
  int w = 0, h = 0;
  char x = 0, extra = 0;
  if (std::sscanf(text.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X') || w <= 0 || h <= 0)
    return false;
  size = {w, h};
  return true;
}

int Usage(const char* problem) {
  std::fprintf(stderr, "diascope picture: %s\nusage: diascope %s\n", problem, kUsage);
  return 2;
}

int Run(const std::vector<std::string>& args) {
  std::string file, out;
  // An empty FILE is still a file name: the loader reports it as missing.
  bool have_file = false;
  TSize size;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-o" || a == "--size") {
      if (i + 1 >= args.size()) return Usage(("missing value after " + a).c_str());
      const std::string& value = args[++i];
      if (a == "-o")
        out = value;
      else if (!ParseSize(value, size))
        return Usage("--size wants WIDTHxHEIGHT, both above 0");
    } else if (!a.empty() && a[0] == '-' && a != "-") {
      return Usage(("unknown option " + a).c_str());
    } else if (!have_file) {
      file = a;
      have_file = true;
    } else {
      return Usage("only one FILE");
    }
  }
  if (!have_file) return Usage("FILE missing");

  TPicture picture;
  const PictureLoadResult r = LoadPicture(file, picture, size);
  // The kind of the file's extension, also when the loader stopped before
  // asking (a missing file).
  const std::optional<uint8_t> kind = r.Kind ? r.Kind : ClassifyPictureExtension(file);
  std::string format = "null";
  if (r.Format) format = JsonString(platform::PackFormatName(*r.Format));
  std::printf(
      "{\"Status\": %u, \"Message\": %s, \"Kind\": %s, \"Graphic\": \"%s\", \"Format\": %s, \"Width\": %d, "
      "\"Height\": %d}\n",
      static_cast<unsigned>(r.Status), JsonString(r.Message).c_str(), kind ? std::to_string(*kind).c_str() : "null",
      GraphicKindName(picture.Kind()), format.c_str(), picture.Width(), picture.Height());
  if (!out.empty()) {
    const platform::Bitmap bitmap = picture.ToBitmap();
    if (bitmap.empty()) {
      std::fprintf(stderr, "diascope picture: no picture to write to %s\n", out.c_str());
      return 0;
    }
    if (const Status written = platform::WritePng(out, bitmap); !written) {
      std::fprintf(stderr, "diascope picture: %s\n", written.error().text.c_str());
      return 1;
    }
  }
  return 0;
}

Registration reg({"picture", kUsage, &Run});

}  // namespace
}  // namespace diascope::cli
