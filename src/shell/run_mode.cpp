/*
 * Maps the first argument to a run mode and holds the command-line state shared by the whole
 * process, which is created on the first call of TheCommandLine.
 */
#include "shell/run_mode.h"

namespace diascope {

std::string AsciiUpper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

RunMode SelectRunMode(std::string_view first_argument) {
  const std::string arg = AsciiUpper(first_argument);
  // Expects `letter` in upper case, since `arg` has been converted. "-config" and "c" both select
  // 'C'.
  auto selects = [&](char letter) {
    return (arg.size() >= 2 && (arg[0] == '/' || arg[0] == '-') && arg[1] == letter) ||
           (!arg.empty() && arg[0] == letter);
  };
  RunMode mode = RunMode::Run;
  if (selects('A')) mode = RunMode::Password;
  if (selects('P')) mode = RunMode::Preview;
  if (selects('C') || arg.empty()) mode = RunMode::Configure;
  return mode;
}

CommandLineState& TheCommandLine() {
  static CommandLineState state;
  return state;
}

}  // namespace diascope
