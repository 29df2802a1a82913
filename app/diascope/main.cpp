/*
 * Registration objects append to one shared list, and main runs the first entry whose name equals
 * argv[1], handing it the later arguments and returning its status.
 */
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "command.h"

namespace diascope::cli {
namespace {
// Built on the first call, so static Registration objects in other source files can append before
// main, whatever their initialization order.
std::vector<Command>& registry() {
  static std::vector<Command> commands;
  return commands;
}

void usage(std::FILE* out) {
  std::fprintf(out, "usage: diascope COMMAND [ARGS...]\n\ncommands:\n");
  for (const Command& c : registry()) std::fprintf(out, "  %s\n", c.usage);
}
}  // namespace

Registration::Registration(Command c) { registry().push_back(c); }
const std::vector<Command>& Commands() { return registry(); }

}  // namespace diascope::cli

int main(int argc, char** argv) {
  using namespace diascope::cli;
  // Without arguments argv[1] is null, so argc must be tested first.
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    usage(argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  for (const Command& c : Commands()) {
    if (std::strcmp(c.name, argv[1]) == 0) return c.run(std::vector<std::string>(argv + 2, argv + argc));
  }
  std::fprintf(stderr, "diascope: unknown command '%s'\n", argv[1]);
  usage(stderr);
  return 2;
}
