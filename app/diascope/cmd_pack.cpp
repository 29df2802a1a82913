// diascope pack SHOW_FILE [MEDIA_FILE...] -o OUT [--stub PROGRAM] [--encrypt]:
// makes a self-contained screen saver: a copy of the player program with the
// show and its media appended as a package.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "command.h"
#include "package/show_packer.h"
#include "platform/system/archive_password.h"

namespace diascope::cli {
namespace {

int Usage() {
  std::fprintf(stderr, "usage: diascope pack SHOW_FILE [MEDIA_FILE...] -o OUT [--stub PROGRAM] [--encrypt]\n");
  return 64;
}

// diascope-saver beside this program.
std::string DefaultStub() {
  std::string self(PATH_MAX, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size());
  if (n <= 0) return "diascope-saver";
  self.resize(static_cast<size_t>(n));
  return self.substr(0, self.find_last_of('/') + 1) + "diascope-saver";
}

int RunPack(const std::vector<std::string>& args) {
  PackRequest req;
  std::vector<std::string> files;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-o" || a == "--stub") {
      if (i + 1 >= args.size() || args[i + 1].empty()) return Usage();
      (a == "-o" ? req.out : req.stub) = args[++i];
    } else if (a == "--encrypt") {
      req.encrypt = true;
    } else if (!a.empty() && a[0] != '-') {
      files.push_back(a);
    } else {
      return Usage();
    }
  }
  if (files.empty() || req.out.empty()) return Usage();
  req.show_file = files[0];
  req.media_files.assign(files.begin() + 1, files.end());
  if (req.stub.empty()) req.stub = DefaultStub();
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
