#pragma once
// A scratch folder of a test's own, and running a shell command from a
// test.
#include <string>

namespace diascope::fixtures {

// A private folder (mkdtemp) under $TMPDIR (or /tmp), removed with
// everything in it when the object goes.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& prefix = "diascope-test");
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  // The folder, ending in '/'.
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + name; }

 private:
  std::string path_;
};

// Runs a shell command with its output dropped; true when it exits 0.
bool Shell(const std::string& command);

}  // namespace diascope::fixtures
