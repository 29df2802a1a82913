/*
 * Cuts names out of the program path by plain text operations, without touching the file system,
 * and stores the path for the whole process.
 */
#include "platform/system/program_names.h"

namespace diascope::platform {
namespace {
std::string& program_file() {
  static std::string path;
  return path;
}
}  // namespace

std::string ProgramFileNameOnly(std::string_view program_file) {
  const size_t slash = program_file.find_last_of('/');
  return std::string(slash == std::string_view::npos ? program_file : program_file.substr(slash + 1));
}

std::string ProgramBaseName(std::string_view program_file) {
  std::string name = ProgramFileNameOnly(program_file);
  // Four characters go whether or not they form an extension: "diascope" gives "dias".
  name.resize(name.size() > 4 ? name.size() - 4 : 0);
  return name;
}

std::string ProgramNameWithoutExtension(std::string_view program_file) {
  std::string name = ProgramFileNameOnly(program_file);
  const size_t dot = name.find_last_of('.');
  // Only the last extension goes: "my.show.scr" gives "my.show".
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

void SetProgramFile(std::string path) { program_file() = std::move(path); }
const std::string& ProgramFile() { return program_file(); }

}  // namespace diascope::platform
