// diascope-saver: the screen saver. Its own program file carries the show
// package; the command line is the screen-saver one (/s, /p HANDLE, /c, /a),
// or a Linux screen-saver host's (--root, --window-id ID, XSCREENSAVER_WINDOW).
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "shell/host_mode.h"
#include "shell/saver_main.h"
#include "shell/saver_session.h"

int main(int argc, char** argv) {
  // The program file itself, whatever name or link it was started by.
  std::string self(PATH_MAX, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size());
  self = n > 0 ? self.substr(0, static_cast<size_t>(n)) : std::string(argv[0]);
  const std::vector<std::string> args(argv + 1, argv + argc);

  const diascope::HostArguments host = diascope::ReadHostCommandLine(args, std::getenv("XSCREENSAVER_WINDOW"));
  if (host.kind == diascope::HostArguments::Kind::Wrong) {
    std::fprintf(stderr, "diascope-saver: %s\n%s", host.problem.c_str(), diascope::kSaverUsage);
    return diascope::kExitUsage;
  }
  if (host.kind == diascope::HostArguments::Kind::Host) return diascope::HostMain(host.line, self);

  diascope::SaverSession session;
  return diascope::SaverMain(args, self, session.Parts());
}
