#pragma once
// Shared helpers of the package tests: a private temporary tree per test,
// with TMPDIR, XDG_CONFIG_HOME, XDG_RUNTIME_DIR and XDG_CACHE_HOME pointed
// into it, so no test touches the real temporary folder's names, the
// user's settings and cache or another test; plus small file helpers and a
// way to run real tools.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/result.h"

namespace diascope::testing {

class PackageTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The test's own tree; tmp/ (TMPDIR), config/ (XDG_CONFIG_HOME), run/
  // (XDG_RUNTIME_DIR), cache/ (XDG_CACHE_HOME) and work/ for the test's
  // files are inside it.
  std::string root_;
  std::string tmp_;     // ends in '/'
  std::string config_;  // ends in '/'
  std::string run_;     // ends in '/'
  std::string cache_;   // ends in '/'
  std::string work_;    // ends in '/'

 private:
  struct SavedEnv {
    std::string name;
    bool was_set;
    std::string value;
  };
  std::vector<SavedEnv> saved_;
};

void WriteFile(const std::string& path, const std::string& bytes);
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
std::string ReadFile(const std::string& path);
bool Exists(const std::string& path);  // without following a final link
// 0 for success, else the Error's code.
int CodeOf(const Status& status);
// The names in a folder, sorted; empty when it does not exist.
std::vector<std::string> ListFolder(const std::string& folder);
// Every path below `folder`, relative to it, sorted.
std::vector<std::string> ListTree(const std::string& folder);

// Runs a shell command line (arguments must be quoted by the caller with
// Quote) and returns its exit status; stdout and stderr are captured in
// files made (and removed) in `capture_folder`.
struct CommandResult {
  int status = -1;  // exit status, or 128 + signal
  std::string out;
  std::string err;
};
CommandResult RunCommand(const std::string& command_line, const std::string& capture_folder);
std::string Quote(const std::string& arg);

// Makes `archive` with the real zip tool from files in `folder` (names
// without folders, in the order given); extra options such as "-P pw" or
// "-0" go before the archive name.
void MakeZip(const std::string& folder, const std::string& archive, const std::vector<std::string>& names,
             const std::string& options = "");

// A Windows-style program of `stub_size` bytes with a package appended: the
// 8-byte field, L1 and `library`, L2 and `archive`; its offset at byte 48.
std::string PackagedProgram(const std::string& library, const std::string& archive, size_t stub_size = 128);
void PutU32(std::string& s, size_t at, uint32_t v);

}  // namespace diascope::testing
