// diascope pack SHOW_FILE [MEDIA_FILE...] -o OUT [--stub PROGRAM] [--encrypt]:
// makes a self-contained screen saver: a copy of the player program with the
// show and its media appended as a package.
#include <cstdio>
#include <string>
#include <vector>

#include "arguments.h"
#include "command.h"
#include "package/show_packer.h"
#include "platform/system/archive_password.h"

namespace diascope::cli {
namespace {

const CommandUsage kPackUsage{"pack", "pack SHOW_FILE [MEDIA_FILE...] -o OUT [--stub PROGRAM] [--encrypt]"};

int RunPack(const std::vector<std::string>& args) {
  PackRequest req;
  std::vector<std::string> files;
  ArgumentReader in(args);
  while (!in.done()) {
    const std::string& a = in.next();
    if (a == "-o" || a == "--stub") {
      const std::string* v = in.value();
      if (!v || v->empty()) return usage_error(kPackUsage);
      (a == "-o" ? req.out : req.stub) = *v;
    } else if (a == "--encrypt") {
      req.encrypt = true;
    } else if (!a.empty() && a[0] != '-') {
      files.push_back(a);
    } else {
      return usage_error(kPackUsage);
    }
  }
  if (files.empty() || req.out.empty()) return usage_error(kPackUsage);
  req.show_file = files[0];
  req.media_files.assign(files.begin() + 1, files.end());
  if (req.stub.empty()) req.stub = saver_beside_toolkit();
  if (req.encrypt) req.password = platform::ArchivePassword();

  const std::string error = PackShow(req);
  if (!error.empty()) {
    std::fprintf(stderr, "diascope pack: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

Registration reg({"pack",
                  "pack SHOW_FILE [MEDIA_FILE...] -o OUT [--stub PROGRAM] [--encrypt] : make a screen saver "
                  "carrying the show",
                  &RunPack});

}  // namespace
}  // namespace diascope::cli
