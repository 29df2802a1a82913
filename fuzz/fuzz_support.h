#pragma once
// What the harnesses share: writing a seed corpus on request, keeping
// message boxes and warnings off the terminal while inputs run, and a
// scratch folder of the process's own.
//
// Every harness writes its seeds when DIASCOPE_FUZZ_SEEDS names a folder:
//   DIASCOPE_FUZZ_SEEDS=corpus/show ./fuzz_show_reader
// writes the files and exits; the folder is then the first corpus of a run.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "../tests/support/scratch_folder.h"
#include "../tests/support/show_writer.h"
#include "platform/system/message_box.h"
#include "platform/system/warnings.h"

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

// Message boxes, beeps and warnings go nowhere: a harness runs millions of
// inputs.
inline void SilenceMessageBoxes() {
  platform::set_message_box_sink([](const platform::MessageBoxCall&) {});
  platform::set_beep_sink([](platform::MessageIcon) {});
  platform::set_warning_sink([](std::string_view) {});
}

// The scratch folders are named after their process. libFuzzer ends a run
// that crashes, times out or is interrupted without the exit handlers that
// remove a folder; the next harness that starts removes those of processes
// that are gone (and only folders of this user, never a link).
inline constexpr const char* kScratchPrefix = "diascope-fuzz-";

inline void RemoveScratchOfEndedRuns(const std::string& temp) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(temp, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(kScratchPrefix, 0) != 0) continue;
    const long pid = std::strtol(name.c_str() + std::string(kScratchPrefix).size(), nullptr, 10);
    struct stat st;
    if (pid <= 0 || ::lstat(entry.path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
      continue;
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    std::filesystem::remove_all(entry.path(), ec);
  }
}

// A private folder for this process (mkdtemp under $TMPDIR, else /tmp),
// removed when the process ends normally. Ends in '/'.
inline std::string ScratchPrefixAfterSweeping() {
  const char* env = std::getenv("TMPDIR");
  RemoveScratchOfEndedRuns(env && *env ? env : "/tmp");
  return std::string(kScratchPrefix) + std::to_string(::getpid()) + "-";
}

inline const std::string& ScratchDir() {
  static const fixtures::ScratchFolder folder(ScratchPrefixAfterSweeping());
  return folder.path();
}

}  // namespace diascope::fuzz
