// diascope-saver: the screen saver. Its own program file carries the show
// package; the command line is the screen-saver one (/s, /p HANDLE, /c, /a).
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "shell/saver_main.h"
#include "shell/saver_session.h"

int main(int argc, char** argv) {
  // The program file itself, whatever name or link it was started by.
  std::string self(PATH_MAX, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size());
  self = n > 0 ? self.substr(0, static_cast<size_t>(n)) : std::string(argv[0]);
  diascope::SaverSession session;
  return diascope::SaverMain(std::vector<std::string>(argv + 1, argv + argc), self, session.Parts());
}
