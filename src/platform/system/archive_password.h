#pragma once
// The password of show archives, used for entries with traditional PKWARE
// encryption by the player and by `diascope pack` alike. Its default is a
// build setting (DIASCOPE_ARCHIVE_PASSWORD), so that no secret lives in the
// sources; a user may override it in <ConfigFolder()>diascope.conf:
//
//   [Archive]
//   Password=xxxx
//
// That file is shared by all program files; it cannot clash with the
// settings files of the program base names, which all end in ".ini".
#include <string>

namespace diascope::platform {

inline constexpr const char* kSharedSettingsFile = "diascope.conf";
inline constexpr const char* kArchiveSection = "Archive";
inline constexpr const char* kArchivePasswordValue = "Password";

// The build's default password.
std::string DefaultArchivePassword();

// The user's override when there is one, else the default.
std::string ArchivePassword();

}  // namespace diascope::platform
