#pragma once
// A private folder for the files of tests, benchmarks and fuzz harnesses:
// made with mkdtemp in the temporary folder ($TMPDIR, else /tmp), so its
// name is new and nobody else's, and removed with everything in it when the
// object goes. A child process forked meanwhile leaves it to its parent.
#include <sys/types.h>

#include <string>

namespace diascope::fixtures {

class ScratchFolder {
 public:
  // The folder's name is `prefix` and six random characters.
  explicit ScratchFolder(const std::string& prefix);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // Ends in '/'.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  pid_t owner_;
};

}  // namespace diascope::fixtures
