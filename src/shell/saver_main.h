#pragma once
// The entry point of the screen saver: picks the run mode from the command
// line and dispatches it. Used by diascope-saver (with its own program file)
// and by `diascope play FILE ARGS...` (with FILE as the program file).
#include <functional>
#include <string>
#include <vector>

#include "package/play_free_standing_form.h"

namespace diascope {

struct SaverParts {
  // Called in run mode once the lock is held, and in preview mode, before
  // the show is unpacked (the display is opened then, so that the show is
  // loaded for its screen). False: nothing can be shown; the run ends at
  // once.
  std::function<bool()> PrepareRun;
  // The presentation and the preview (run and preview mode).
  ShowRunners runners;
  // The settings dialog (configure mode); returns the exit status.
  std::function<int()> RunSetup;
};

// Exit statuses: 0 when the mode's work was done (also a password mode that
// does nothing, and a second run-mode instance that ends at once); 1 when
// nothing was shown (a package that could not be unpacked or run, or a mode
// whose part is not built yet).
inline constexpr int kExitDone = 0;
inline constexpr int kExitNotShown = 1;

// `args` are the arguments after the program's name.
int SaverMain(const std::vector<std::string>& args, const std::string& program_file, const SaverParts& parts);

}  // namespace diascope
