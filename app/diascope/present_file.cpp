#include "present_file.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "document/load_error.h"
#include "document/slide_show.h"
#include "package/package_layout.h"
#include "package/play_free_standing_form.h"
#include "package/show_messages.h"
#include "platform/graphics/image_list.h"

namespace diascope::cli {
namespace {

int PresentPackage(const char* command, const std::string& file, const PresentFn& present) {
  int status = 0;
  ShowRunners runners;
  runners.RunShow = [&](TSlideShow& show, platform::TZipMaster& zip) { present(show, &zip); };
  runners.OnLoadError = [&](TSlideShow& show, const std::string& error) {
    // What was read before the damage is still presented.
    std::fprintf(stderr, "%s\n", error.c_str());
    status = 2;
    present(show, nullptr);
  };
  TPlayFreeStandingForm launcher(runners);
  launcher.Preview = false;
  // A folder of this run's own: the run-mode folder may belong to the same
  // saver running as the screen saver (or to another simulation or export
  // of it), whose files this run's clean-up would remove under it.
  launcher.FolderSuffix = "~" + std::to_string(::getpid()) + "/";
  const LaunchOutcome outcome = launcher.PrepareAndRun(file);
  if (outcome == LaunchOutcome::Shown || outcome == LaunchOutcome::LoadRaised) return status;
  if (outcome != LaunchOutcome::ProgramFileError && outcome != LaunchOutcome::FolderNotSafe)
    std::fprintf(stderr, "diascope %s: %s: no show could be unpacked from its package\n", command, file.c_str());
  return 1;
}

}  // namespace

int PresentFile(const char* command, const std::string& file, const PresentFn& present) {
  if (CarriesPackage(file)) return PresentPackage(command, file, present);
  platform::ImageList thumbnails;
  TSlideShow show(nullptr, &thumbnails);
  int status = 0;
  try {
    // A file that is no show has had its message on stderr.
    if (!LoadShowReporting(show, file)) return 1;
  } catch (const LoadError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    status = 2;
  }
  present(show, nullptr);
  return status;
}

}  // namespace diascope::cli
