#pragma once
// The subcommands of the diascope toolkit. Each subcommand's source file
// registers itself with a static Registration, so the dispatcher needs no
// list of them.
#include <string>
#include <vector>

namespace diascope::cli {

// Arguments after the subcommand's name. Returns the process exit status.
using CommandFn = int (*)(const std::vector<std::string>& args);

struct Command {
  const char* name;
  const char* usage;  // one line, shown by `diascope --help`
  CommandFn run;
};

struct Registration {
  explicit Registration(Command c);
};

const std::vector<Command>& Commands();

}  // namespace diascope::cli
