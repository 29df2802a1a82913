#pragma once
// Rules for the names stored in a show archive. Entries are written only as
// plain file names into the extraction folder, and names are matched
// without regard to letter case, as on the system the shows were made on.
#include <string>
#include <string_view>

namespace diascope::platform {

// True for a name that can only mean a file directly inside the folder it is
// extracted to: not empty, not "." or "..", and without '/', '\', ':' or a
// NUL byte (so no folder part, no absolute path and no drive).
bool IsPlainEntryName(std::string_view name);

// Wildcard match of a whole name against a mask: '*' stands for any run of
// characters (also none), '?' for any one character; everything else must
// match itself, ASCII letters without regard to case. A mask without
// wildcards is a plain name compared without regard to case.
bool MatchesFileMask(std::string_view name, std::string_view mask);

// The name as it may be shown in a message: control characters (a hostile
// name may hold terminal escapes) as '?', and cut after 100 characters.
std::string PrintableEntryName(std::string_view name);

}  // namespace diascope::platform
