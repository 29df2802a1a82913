/*
 * Cuts each file name at one point, just after its last delimiter, so a folder part keeps its
 * trailing delimiter. The part getters fold case; the replacers leave the kept part as stored.
 */
#include "common/paths.h"

namespace diascope {

size_t SplitPoint(std::string_view file_name) {
  const size_t p = file_name.find_last_of("\\:/");
  // In C:\Pics\a.bmp the last delimiter is at 7, so the name starts at 8; a bare name gives 0 and
  // an empty folder.
  return p == std::string_view::npos ? 0 : p + 1;
}

std::string AsciiLower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
  // Folding never changes a length, so this also keeps b[i] in range.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string FilePathPart(std::string_view file_name) { return AsciiLower(file_name.substr(0, SplitPoint(file_name))); }

std::string FileNamePart(std::string_view file_name) { return AsciiLower(file_name.substr(SplitPoint(file_name))); }

std::string WithFilePathPart(std::string_view file_name, std::string_view path) {
  std::string out(path);
  out += file_name.substr(SplitPoint(file_name));
  return out;
}

std::string WithFileNamePart(std::string_view file_name, std::string_view name) {
  std::string out(file_name.substr(0, SplitPoint(file_name)));
  out += name;
  return out;
}

}  // namespace diascope
