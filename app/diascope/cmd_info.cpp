// diascope info FILE [--screen WxH]: loads a show file as the player does and
// prints its document as JSON. A FILE that carries a show package (a
// program with a package offset at byte 48) is unpacked as the preview
// would unpack it, and the show inside is printed; the extraction folder is
// removed afterwards.
#include <climits>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "arguments.h"
#include "command.h"
#include "document/load_error.h"
#include "document/show_json.h"
#include "document/slide_show.h"
#include "package/package_layout.h"
#include "package/play_free_standing_form.h"
#include "package/show_messages.h"
#include "platform/graphics/image_list.h"
#include "platform/system/screen.h"

namespace diascope::cli {
namespace {

const CommandUsage kInfoUsage{"info", "info FILE [--screen WxH]"};

// Written as it is made: the JSON of a large show is many times the size
// of its file.
void PrintJson(const TSlideShow& show) {
  WriteShowJson(show, [](std::string_view piece) { std::fwrite(piece.data(), 1, piece.size(), stdout); });
}

// The same statuses as for a show file, and 1 when no show could be
// unpacked from the package at all.
int InfoOfPackage(const std::string& file) {
  int status = 0;
  ShowRunners runners;
  const TPlayFreeStandingForm* launcher = nullptr;
  // A show file that LoadFromFile turned down has had its message box.
  runners.RunPreview = [&](TSlideShow& show, platform::TZipMaster&) {
    if (launcher->LoadResult())
      PrintJson(show);
    else
      status = 1;
  };
  runners.OnLoadError = [&](TSlideShow& show, const std::string& error) {
    std::fprintf(stderr, "%s\n", error.c_str());
    PrintJson(show);
    status = 2;
  };
  TPlayFreeStandingForm preview(runners);
  launcher = &preview;
  preview.Preview = true;
  const LaunchOutcome outcome = preview.PrepareAndRun(file);
  if (outcome == LaunchOutcome::Shown || outcome == LaunchOutcome::LoadRaised) return status;
  if (outcome != LaunchOutcome::ProgramFileError && outcome != LaunchOutcome::FolderNotSafe)
    std::fprintf(stderr, "diascope info: %s: no show could be unpacked from its package\n", file.c_str());
  return 1;
}

int RunInfo(const std::vector<std::string>& args) {
  std::string file;
  std::optional<TSize> screen;
  ArgumentReader in(args);
  while (!in.done()) {
    const std::string& a = in.next();
    if (a == "--screen") {
      const std::string* v = in.value();
      if (!v || !(screen = parse_size(*v, 1, INT32_MAX))) return usage_error(kInfoUsage);
    } else if (file.empty() && !a.empty() && a[0] != '-') {
      file = a;
    } else {
      return usage_error(kInfoUsage);
    }
  }
  if (file.empty()) return usage_error(kInfoUsage);
  if (screen) platform::set_screen_size(*screen);
  if (CarriesPackage(file)) return InfoOfPackage(file);

  platform::ImageList thumbnails;
  TSlideShow show(nullptr, &thumbnails);
  int status = 0;
  try {
    // Message boxes of the load go to stderr, prefixed by their caption.
    if (!LoadShowReporting(show, file)) return 1;
  } catch (const LoadError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    status = 2;
  }
  PrintJson(show);
  return status;
}

Registration reg({"info", "info FILE [--screen WxH] : print a show file's document as JSON", &RunInfo});

}  // namespace
}  // namespace diascope::cli
