/*
 * Makes a uniquely named folder that lives as long as its object, and reduces a shell command's
 * outcome to a bool.
 */
#include "scratch.h"

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace diascope::fixtures {

ScratchFolder::ScratchFolder(const std::string& prefix) {
  const char* tmp = std::getenv("TMPDIR");
  // mkdtemp overwrites the six X's in place, so the name needs a writable buffer.
  std::string t = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
  if (!mkdtemp(t.data())) throw std::runtime_error("cannot make a scratch folder");
  path_ = t + "/";
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

bool Shell(const std::string& command) {
  const int status = std::system((command + " >/dev/null 2>&1").c_str());
  // A status of -1 means no child was started.
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace diascope::fixtures
