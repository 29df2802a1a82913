#pragma once
// The folder and name parts of a file name stored in a show. Shows store
// Windows paths, where '\' and ':' end a folder part; the show file's own
// name is a POSIX path here, so '/' ends a folder part as well. The parts
// read lower-cased (ASCII letters only), as the player compares them.
#include <string>
#include <string_view>

namespace diascope {

// Index just after the last delimiter ('\', ':' or '/'), 0 when there is none.
size_t SplitPoint(std::string_view file_name);
// ASCII A-Z to a-z; every other byte unchanged.
std::string AsciiLower(std::string_view s);
// Equal when compared with ASCII letters folded to lower case, the way show
// names and setting names are matched.
bool SameTextIgnoringCase(std::string_view a, std::string_view b);

std::string FilePathPart(std::string_view file_name);
std::string FileNamePart(std::string_view file_name);
// The file name with its folder part replaced by `path` (taken as given: no
// delimiter is added) and its name part kept in its own case.
std::string WithFilePathPart(std::string_view file_name, std::string_view path);
// The file name with its name part replaced, its folder part kept in its own case.
std::string WithFileNamePart(std::string_view file_name, std::string_view name);

}  // namespace diascope
