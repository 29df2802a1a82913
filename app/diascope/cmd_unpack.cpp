// diascope unpack FILE -o DIR [--force]: writes the show file and every
// media file of FILE's show package into DIR under their plain names, and
// prints one JSON line a file and a summary line.
#include <cstdio>
#include <string>
#include <vector>

#include "arguments.h"
#include "command.h"
#include "common/cp1252.h"
#include "document/json_writer.h"
#include "package/show_unpacker.h"

namespace diascope::cli {
namespace {

const CommandUsage kUnpackUsage{"unpack", "unpack FILE -o DIR [--force]"};

// Exit statuses besides 0 and the usage error.
constexpr int kNothingUnpacked = 1;
// Returned as soon as one entry fails, even if no entry was written; kNothingUnpacked is kept for
// a run whose outcome is not Done.
constexpr int kSomeNotUnpacked = 2;

// Flushing after each line lets a reader on a pipe follow the progress and keeps the lines in step
// with the messages on stderr.
void PrintLine(const JsonWriter& w) {
  std::fprintf(stdout, "%s\n", w.str().c_str());
  std::fflush(stdout);
}

int RunUnpack(const std::vector<std::string>& args) {
  std::string file, folder;
  bool force = false;
  ArgumentReader in(args);
  while (!in.done()) {
    const std::string& a = in.next();
    if (a == "-o") {
      const std::string* v = in.value();
      // An empty value is refused because an empty folder stands for "not given yet", which is
      // also how a second -o is caught.
      if (!v || v->empty() || !folder.empty()) return usage_error(kUnpackUsage);
      folder = *v;
    } else if (a == "--force") {
      // A second FILE fails this test and ends as an unexpected argument, as does a name that
      // starts with a dash.
      force = true;
    } else if (file.empty() && !a.empty() && a[0] != '-') {
      file = a;
    } else {
      return usage_error(kUnpackUsage, "unexpected argument " + a);
    }
  }
  if (file.empty() || folder.empty()) return usage_error(kUnpackUsage);

  const UnpackReport report = UnpackShow(file, folder, force);
  // Nothing has gone to stdout at this point, so a run that stops here prints no JSON, only the
  // problem and the names in report.existing.
  if (report.outcome != UnpackOutcome::Done) {
    std::fprintf(stderr, "diascope unpack: %s\n", report.problem.c_str());
    for (const std::string& name : report.existing) std::fprintf(stderr, "  %s\n", name.c_str());
    return kNothingUnpacked;
  }
  int written = 0, failed = 0;
  uint64_t bytes = 0;
  for (const UnpackedEntry& e : report.entries) {
    JsonWriter w(JsonLayout::Compact);
    w.BeginObject();
    // JSON text has to be UTF-8, so the name is converted here, while the stderr message below
    // prints its bytes unconverted.
    w.Key("name").String(Cp1252ToUtf8(e.name));
    if (e.as == UnpackedAs::Written) {
      w.Key("size").UInt(e.size);
      ++written;
      bytes += e.size;
    } else {
      w.Key("error").String(UnpackedAsText(e.as));
      std::fprintf(stderr, "diascope unpack: %s: %s\n", e.name.c_str(), UnpackedAsText(e.as));
      ++failed;
    }
    w.EndObject();
    PrintLine(w);
  }
  JsonWriter w(JsonLayout::Compact);
  w.BeginObject();
  w.Key("folder").String(folder);
  // The first entry is reported as the show, so this relies on the order of report.entries and on
  // a Done report having at least one.
  w.Key("show").String(Cp1252ToUtf8(report.entries.front().name));
  w.Key("written").Int(written);
  w.Key("failed").Int(failed);
  w.Key("bytes").UInt(bytes);
  w.EndObject();
  PrintLine(w);
  // With three entries of which one fails, the summary says written 2 and failed 1, and the status
  // is 2.
  return failed > 0 ? kSomeNotUnpacked : 0;
}

Registration reg({"unpack",
                  "unpack FILE -o DIR [--force] : write the show file and every media file of FILE's "
                  "package into DIR",
                  &RunUnpack});

}  // namespace
}  // namespace diascope::cli
