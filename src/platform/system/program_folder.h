#pragma once
// The folder of the running program file, delimiter included (for example
// "/usr/lib/diascope/"), as new shows name their default file after it.
#include <string>

namespace diascope::platform {

std::string program_folder();

}  // namespace diascope::platform
