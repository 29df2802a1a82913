/*
 * Runs the built program through a shell pipe, collects its standard output and reduces the wait
 * status to one number.
 */
#include "run_tool.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>

namespace diascope::fixtures {

ToolRun RunDiascope(const std::string& args) {
  const std::string command = std::string(DIASCOPE_BUILD_DIR) + "/app/diascope " + args + " 2>/dev/null";
  ToolRun r;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  // Waits for the command, so the pipe is read to its end first.
  const int status = pclose(p);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

}  // namespace diascope::fixtures
