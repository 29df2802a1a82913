// diascope play FILE [ARGS...]: runs the screen saver with FILE taken as its
// program file (FILE names the extraction folder, the lock and the
// settings, and carries the package) and ARGS as its command line, the
// screen-saver one or a screen-saver host's.
#include <cstdlib>
#include <string>
#include <vector>

#include "arguments.h"
#include "command.h"
#include "shell/host_mode.h"
#include "shell/saver_main.h"
#include "shell/saver_session.h"

namespace diascope::cli {
namespace {

const CommandUsage kPlayUsage{"play", "play FILE [/s | /p HANDLE | /c | /a]\n"
                                      "       diascope play FILE (--root | --window-id ID)"};

int RunPlay(const std::vector<std::string>& args) {
  if (args.empty() || args[0].empty() || args[0] == "--help") return usage_error(kPlayUsage);
  const std::vector<std::string> saver_args(args.begin() + 1, args.end());
  const HostArguments host = ReadHostCommandLine(saver_args, std::getenv("XSCREENSAVER_WINDOW"));
  if (host.kind == HostArguments::Kind::Wrong) return usage_error(kPlayUsage, host.problem);
  if (host.kind == HostArguments::Kind::Host) {
    // FILE is the show, as --show gives it to the saver (a plain show file
    // too), unless --show names another.
    HostCommandLine line = host.line;
    if (line.show.empty()) line.show = args[0];
    return HostMain(line, args[0]);
  }
  SaverSession session;
  return SaverMain(saver_args, args[0], session.Parts());
}

Registration reg({"play",
                  "play FILE [/s | /p HANDLE | /c | /a | --root | --window-id ID] : run the screen saver with FILE as "
                  "its program file",
                  &RunPlay});

}  // namespace
}  // namespace diascope::cli
