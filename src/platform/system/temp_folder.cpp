/*
 * Reads TMPDIR afresh at each call; the /tmp fallback for an empty value keeps back() valid.
 */
#include "platform/system/temp_folder.h"

#include <cstdlib>

namespace diascope::platform {

std::string TempFolder() {
  const char* env = std::getenv("TMPDIR");
  std::string folder = (env && *env) ? env : "/tmp";
  if (folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace diascope::platform
