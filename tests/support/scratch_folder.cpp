/*
 * Makes a uniquely named folder and removes it with the object, but only in the process that made
 * it.
 */
#include "scratch_folder.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace diascope::fixtures {

ScratchFolder::ScratchFolder(const std::string& prefix) : owner_(getpid()) {
  const char* base = std::getenv("TMPDIR");
  std::string made = std::string(base && *base ? base : "/tmp") + "/" + prefix + "XXXXXX";
  if (!mkdtemp(made.data())) std::abort();
  path_ = made + "/";
}

ScratchFolder::~ScratchFolder() {
  if (getpid() != owner_) return;
  // Taking the error code keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace diascope::fixtures
