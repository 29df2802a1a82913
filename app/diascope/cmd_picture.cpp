// diascope picture FILE [-o OUT.png] [--size WxH]
// Loads FILE as a slide picture and reports what the loader made of it as
// one JSON object. With -o the picture is written as PNG (a metafile at its
// own size). The exit status is 0 whatever the load status; 2 for wrong
// arguments, 1 when the PNG cannot be written.
#include <climits>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "arguments.h"
#include "command.h"
#include "document/json_writer.h"
#include "platform/graphics/png_io.h"
#include "render/picture_extension.h"
#include "render/picture_loader.h"

namespace diascope::cli {
namespace {

constexpr const char* kUsage = "picture FILE [-o OUT.png] [--size WxH] : load a slide picture and report it as JSON";

int Usage(std::string_view problem) {
  return usage_error({"picture", kUsage, kPictureAndTransitionUsageStatus}, problem);
}

int Run(const std::vector<std::string>& args) {
  std::string file, out;
  // An empty FILE is still a file name: the loader reports it as missing.
  bool have_file = false;
  TSize size;
  ArgumentReader in(args);
  while (!in.done()) {
    const std::string& a = in.next();
    if (a == "-o" || a == "--size") {
      const std::string* value = in.value();
      if (!value) return Usage("missing value after " + a);
      if (a == "-o") {
        out = *value;
      } else if (const auto parsed = parse_size(*value, 1, INT32_MAX)) {
        size = *parsed;
      } else {
        return Usage("--size wants WIDTHxHEIGHT, both above 0");
      }
    } else if (!a.empty() && a[0] == '-' && a != "-") {
      return Usage("unknown option " + a);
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
  JsonWriter j(JsonLayout::OneLine);
  j.BeginObject();
  j.Key("Status").UInt(r.Status);
  j.Key("Message").String(r.Message);
  j.Key("Kind");
  if (kind) {
    j.UInt(*kind);
  } else {
    j.Null();
  }
  j.Key("Graphic").String(GraphicKindName(picture.Kind()));
  j.Key("Format");
  if (r.Format) {
    j.String(platform::PackFormatName(*r.Format));
  } else {
    j.Null();
  }
  j.Key("Width").Int(picture.Width());
  j.Key("Height").Int(picture.Height());
  j.EndObject();
  std::printf("%s\n", j.str().c_str());
  if (!out.empty()) {
    const platform::Bitmap bitmap = picture.ToBitmap();
    if (bitmap.empty()) {
      std::fprintf(stderr, "diascope picture: no picture to write to %s\n", out.c_str());
      return 0;
    }
    if (const Status written = platform::write_png(out, bitmap); !written) {
      std::fprintf(stderr, "diascope picture: %s\n", written.error().text.c_str());
      return 1;
    }
  }
  return 0;
}

Registration reg({"picture", kUsage, &Run});

}  // namespace
}  // namespace diascope::cli
