// diascope play FILE [ARGS...]: runs the screen saver with FILE taken as its
// program file (FILE names the extraction folder, the lock and the
// settings, and carries the package) and ARGS as its command line.
#include <string>
#include <vector>

#include "arguments.h"
#include "command.h"
#include "shell/saver_main.h"
#include "shell/saver_session.h"

namespace diascope::cli {
namespace {

int RunPlay(const std::vector<std::string>& args) {
  if (args.empty() || args[0].empty() || args[0] == "--help")
    return usage_error({"play", "play FILE [/s | /p HANDLE | /c | /a]"});
  SaverSession session;
  return SaverMain(std::vector<std::string>(args.begin() + 1, args.end()), args[0], session.Parts());
}

Registration reg({"play", "play FILE [/s | /p HANDLE | /c | /a] : run the screen saver with FILE as its program file",
                  &RunPlay});

}  // namespace
}  // namespace diascope::cli
