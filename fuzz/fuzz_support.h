#pragma once
// What the harnesses share: writing a seed corpus on request, and keeping
// message boxes off the terminal while inputs run.
//
// Every harness writes its seeds when DIASCOPE_FUZZ_SEEDS names a folder:
//   DIASCOPE_FUZZ_SEEDS=corpus/show ./fuzz_show_reader
// writes the files and exits; the folder is then the first corpus of a run.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "../tests/support/show_writer.h"
#include "platform/system/message_box.h"

namespace diascope::fuzz {

using Seeds = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

// Writes the seeds and ends the process when the variable is set.
inline void WriteSeedsIfAsked(const Seeds& seeds) {
  const char* dir = std::getenv("DIASCOPE_FUZZ_SEEDS");
  if (!dir || !*dir) return;
  std::filesystem::create_directories(dir);
  for (const auto& [name, bytes] : seeds) {
    const std::string path = std::string(dir) + "/" + name;
    if (!fixtures::WriteBytes(path, bytes)) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      std::exit(1);
    }
  }
  std::fprintf(stderr, "%zu seeds written to %s\n", seeds.size(), dir);
  std::exit(0);
}

// Message boxes and beeps go nowhere: a harness runs millions of inputs.
inline void SilenceMessageBoxes() {
  platform::set_message_box_sink([](const platform::MessageBoxCall&) {});
  platform::set_beep_sink([](platform::MessageIcon) {});
}

}  // namespace diascope::fuzz
