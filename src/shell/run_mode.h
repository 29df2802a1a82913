#pragma once
// The run mode the command line selects, and the command line as the rest
// of the program reads it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace diascope {

enum class RunMode : uint8_t {
  Password = 0,   // change the screen-saver password, then nothing more
  Preview = 1,    // the launcher with the preview flag set
  Configure = 2,  // the settings dialog
  Run = 3,        // single-instance check, then the launcher
  Finished = 4,   // nothing more is started; the program ends
};

// The mode for a first argument (any case): one starting with "/A" or "-A"
// or whose first character is "A" is password mode; likewise P for preview
// and C for configure, where no argument at all is configure too; anything
// else is run mode. Only the first two characters count.
RunMode SelectRunMode(std::string_view first_argument);

// The process-wide state the entry point sets: the mode (initially run
// mode), the first argument in upper case and the second argument (the
// host window's handle in preview and password mode). Set by the entry
// point before the launcher starts, read on the UI thread afterwards.
struct CommandLineState {
  RunMode Mode = RunMode::Run;
  std::string FirstArgument;
  std::string SecondArgument;
};
CommandLineState& TheCommandLine();

// ASCII letters to upper case, as the command line is compared.
std::string AsciiUpper(std::string_view s);

}  // namespace diascope
