#pragma once
// The user's temporary folder, where each run keeps its extraction folder:
// $TMPDIR when it is set and not empty, else /tmp. Always ends in '/'.
#include <string>

namespace diascope::platform {

std::string TempFolder();

}  // namespace diascope::platform
