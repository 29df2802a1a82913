#pragma once
// Installing a show as an XScreenSaver hack: the program carrying it is
// copied to the user's shows folder ($XDG_DATA_HOME/diascope/shows, else
// ~/.local/share/diascope/shows) as NAME.scr, and XScreenSaver's settings
// file (~/.xscreensaver) gets one hack line for it,
//   "diascope: NAME"  diascope-saver --root --show PATH
// (xscreensaver_programs.h keeps the rest of that file as it was, and a
// copy of the file as it was before our change stays beside it as
// ~/.xscreensaver.diascope-backup). Installing again changes nothing;
// uninstalling removes both again.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace diascope {

inline constexpr const char* kShowsFolder = "diascope/shows/";
inline constexpr const char* kShowExtension = ".scr";
inline constexpr const char* kXScreenSaverFile = ".xscreensaver";
inline constexpr const char* kXScreenSaverBackup = ".xscreensaver.diascope-backup";
inline constexpr const char* kHackNamePrefix = "diascope: ";

// Where things go, from the environment (HOME, XDG_DATA_HOME).
struct InstallPlaces {
  std::string shows;         // the shows folder, ending in '/'
  std::string xscreensaver;  // XScreenSaver's settings file
  std::string backup;        // the copy of it beside it
};
Result<InstallPlaces> InstallPlacesOfUser();

// A show's name: letters, digits, '.', '-' and '_', not starting with '.'
// or '-', at most 100 characters (it becomes a file name and a word of a
// command line).
bool IsShowName(std::string_view name);
// The name a program file gives when none is asked for: its name without
// folder and extension, every other character made '_'.
std::string ShowNameOf(const std::string& program_file);

// The arguments of the hack line of the show installed at `path`.
std::string HackArguments(const std::string& path);

// What became of XScreenSaver's settings.
enum class HackEntry : uint8_t {
  Added,      // the line was added (or removed, uninstalling)
  Unchanged,  // it was there already (or not there, uninstalling)
  NoFile,     // there is no settings file, or no programs: list in it
};

struct InstallReport {
  std::string show;     // where the show is now
  bool copied = false;  // false: the same file was there already
  HackEntry entry = HackEntry::Unchanged;
  std::string line;  // the hack line (for NoFile: the line to add)
};

// Error codes.
inline constexpr int kNoReadableShow = 1;  // the file carries no show that loads
inline constexpr int kInstallFailed = 2;   // a file could not be written (the text says which)
inline constexpr int kNotInstalled = 3;    // uninstalling a name that is not installed

// Installs `program_file` as the show `name`; `saver` is the hack's
// program (its name on the PATH, or its full path).
Result<InstallReport> InstallShow(const std::string& program_file, const std::string& name, const std::string& saver,
                                  const InstallPlaces& places);

struct UninstallReport {
  bool removed_show = false;
  HackEntry entry = HackEntry::Unchanged;
};
Result<UninstallReport> UninstallShow(const std::string& name, const InstallPlaces& places);

struct InstalledShow {
  std::string name;
  std::string path;
  bool in_xscreensaver = false;  // its hack line is in the settings file
};
// The installed shows, by name.
std::vector<InstalledShow> ListShows(const InstallPlaces& places);

}  // namespace diascope
