#pragma once
// Runs the built toolkit from tests, the way a user runs it from a shell.
#include <string>

namespace diascope::fixtures {

struct ToolRun {
  int status = -1;  // exit status; -1 when the command did not end normally
  std::string out;  // what it wrote on stdout
};

// Runs `diascope ARGS` (ARGS as shell words, already quoted by the caller),
// with stderr dropped.
ToolRun RunDiascope(const std::string& args);

}  // namespace diascope::fixtures
