/*
 * Derives the folder from the /proc/self/exe link, falling back to "./" when it cannot be read;
 * the result always ends in '/'.
 */
#include "platform/system/program_folder.h"

#include <filesystem>
#include <system_error>

namespace diascope::platform {

std::string program_folder() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return "./";
  std::string folder = exe.parent_path().string();
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace diascope::platform
