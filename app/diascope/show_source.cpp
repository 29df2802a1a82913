/*
 * Loads a show directly from a show file, or through TPlayFreeStandingForm in preview mode when
 * the file carries a package, and lends it to the caller's `use` by reference.
 */
#include "show_source.h"

#include <cstdio>

#include "document/load_error.h"
#include "document/slide_show.h"
#include "package/package_layout.h"
#include "package/play_free_standing_form.h"
#include "package/show_messages.h"
#include "platform/graphics/image_list.h"

namespace diascope::cli {

int WithShow(const char* command, const std::string& file, const std::function<int(TSlideShow& show)>& use) {
  if (!CarriesPackage(file)) {
    platform::ImageList thumbnails;
    TSlideShow show(nullptr, &thumbnails);
    try {
      // A file that is no show has had its message on stderr.
      if (!LoadShowReporting(show, file)) return 1;
    } catch (const LoadError& e) {
      std::fprintf(stderr, "%s\n", e.what());
      // The status of `use` is dropped, so a damaged show gives 1 even when `use` returns 0.
      use(show);
      return 1;
    }
    return use(show);
  }
  // Starts as failure: when LoadResult is false, `use` is not run and a Shown outcome still
  // returns 1.
  int status = 1;
  ShowRunners runners;
  // RunPreview needs the launcher, which is itself constructed from `runners`. The lambda captures
  // this pointer by reference, so it must be set before PrepareAndRun.
  const TPlayFreeStandingForm* launcher = nullptr;
  runners.RunPreview = [&](TSlideShow& show, platform::TZipMaster&) {
    // A show file that LoadFromFile turned down has had its message.
    if (launcher->LoadResult()) status = use(show);
  };
  runners.OnLoadError = [&](TSlideShow& show, const std::string& error) {
    std::fprintf(stderr, "%s\n", error.c_str());
    use(show);
  };
  TPlayFreeStandingForm unpacker(runners);
  launcher = &unpacker;
  unpacker.Preview = true;
  const LaunchOutcome outcome = unpacker.PrepareAndRun(file);
  if (outcome != LaunchOutcome::Shown && outcome != LaunchOutcome::LoadRaised &&
      outcome != LaunchOutcome::ProgramFileError && outcome != LaunchOutcome::FolderNotSafe)
    std::fprintf(stderr, "diascope %s: %s: no show could be unpacked from its package\n", command, file.c_str());
  return outcome == LaunchOutcome::Shown ? status : 1;
}

}  // namespace diascope::cli
