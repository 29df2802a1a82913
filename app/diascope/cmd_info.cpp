// diascope info FILE [--screen WxH]: loads a show file as the player does and
// prints its document as JSON. A FILE that carries a show package (a
// program with a package offset at byte 48) is unpacked as the preview
// would unpack it, and the show inside is printed; the extraction folder is
// removed afterwards.
#include <cstdio>
#include <string>
#include <vector>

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

bool ParseScreen(const std::string& s, TSize& out) {
  int w = 0, h = 0;
  char x = 0, extra = 0;
  if (std::sscanf(s.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X') || w < 1 || h < 1)
    return false;
  out = {w, h};
  return true;
}

int Usage() {
  std::fprintf(stderr, "usage: diascope info FILE [--screen WxH]\n");
  return 64;
}

void PrintJson(const TSlideShow& show) {
  const std::string json = ShowToJson(show);
  std::fwrite(json.data(), 1, json.size(), stdout);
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
  TSize screen = platform::kDefaultScreenSize;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--screen") {
      if (i + 1 >= args.size() || !ParseScreen(args[i + 1], screen)) return Usage();
      ++i;
    } else if (file.empty() && !args[i].empty() && args[i][0] != '-') {
      file = args[i];
    } else {
      return Usage();
    }
  }
  if (file.empty()) return Usage();
  platform::set_screen_size(screen);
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
  const std::string json = ShowToJson(show);
  std::fwrite(json.data(), 1, json.size(), stdout);
  return status;
}

Registration reg({"info", "info FILE [--screen WxH] : print a show file's document as JSON", &RunInfo});

}  // namespace
}  // namespace diascope::cli
