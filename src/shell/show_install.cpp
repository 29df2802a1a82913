/*
 * Installs, removes and lists shows by keeping two things in step: a copy of the program in the
 * shows folder and a hack line in XScreenSaver's settings. HackArguments builds the key that ties
 * a file to its line, so installing, uninstalling and listing must all build it from the same
 * path. The program file is handled before the settings, and a failure in the settings does not
 * undo that; a second run finds the file step done and goes on to the settings.
 */
#include "shell/show_install.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

#include "document/slide_show.h"
#include "package/package_layout.h"
#include "package/play_free_standing_form.h"
#include "platform/system/files.h"
#include "platform/system/program_names.h"
#include "shell/xscreensaver_programs.h"

namespace diascope {
namespace {

constexpr size_t kLongestName = 100;

bool NameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
}

// Characters a shell takes as themselves in a word.
bool ShellPlain(char c) {
  return NameCharacter(c) || c == '/' || c == '+' || c == ',' || c == ':' || c == '@' || c == '%' || c == '=';
}

Error Failed(const std::string& text) { return Error{kInstallFailed, text}; }

// A folder and the folders above it, made private to the user where
// they are missing, as the base folders of the user's data are.
bool MakeFolders(const std::string& path) {
  // Each '/' after the first character ends one folder to make, so `path` must end in '/' for its
  // last folder to be made too: "/home/u/shows/" tries "/home", "/home/u" and "/home/u/shows".
  // EEXIST also comes back for a plain file in the way, which the check after the loop catches.
  for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
    const std::string part = path.substr(0, at);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return platform::file_kind(path) == platform::FileKind::Directory;
}

// An empty file gives an empty string, one that cannot be opened gives nullopt.
std::optional<std::string> ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return bytes.str();
}

Status WriteWhole(const std::string& path, const std::string& bytes, uint32_t permissions) {
  platform::ReplacingFile file(path);
  if (Status made = file.create(); !made) return made;
  if (!file.file().write_all(bytes.data(), bytes.size())) return Failed(path + ": cannot be written");
  return file.commit(permissions);
}

// Whether the show loads: its show file is unpacked (as the preview
// does, the show file alone) and read.
bool CarriesReadableShow(const std::string& program_file) {
  if (!CarriesPackage(program_file)) return false;
  bool readable = false;
  ShowRunners runners;
  // The callback needs the form, which is built from the runners; it captures this pointer by
  // reference and finds it set once PrepareAndRun is called. If the preview is never reached,
  // `readable` stays false.
  const TPlayFreeStandingForm* launcher = nullptr;
  runners.RunPreview = [&](TSlideShow& show, platform::TZipMaster&) {
    readable = launcher->LoadResult() && show.Slides->Count() > 0;
  };
  TPlayFreeStandingForm preview(runners);
  launcher = &preview;
  preview.Preview = true;
  preview.PrepareAndRun(program_file);
  return readable;
}

// False when either file cannot be read, so a show not installed yet counts as different and is
// copied.
bool SameContents(const std::string& a, const std::string& b) {
  const std::optional<std::string> x = ReadWhole(a), y = ReadWhole(b);
  return x && y && *x == *y;
}

// XScreenSaver's settings file as it is now, through a link to it (as
// settings kept elsewhere are often linked in).
std::string SettingsFile(const InstallPlaces& places) {
  char real[PATH_MAX];
  return ::realpath(places.xscreensaver.c_str(), real) ? std::string(real) : places.xscreensaver;
}

// Writes the changed settings, the file as it was first kept beside it.
Status ReplaceSettings(const InstallPlaces& places, const std::string& before, const std::string& after) {
  const std::string path = SettingsFile(places);
  struct stat st;
  // The settings keep their own permission bits and the backup gets the same ones, so a private
  // file does not get a more open copy.
  const uint32_t permissions = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0644;
  // The backup must succeed before the settings are touched. It is rewritten at each change, so it
  // holds the file as it was before the latest one, not before the first.
  if (Status kept = WriteWhole(places.backup, before, permissions); !kept) return kept;
  return WriteWhole(path, after, permissions);
}

}  // namespace

// A relative HOME is an error, while a relative or empty XDG_DATA_HOME is passed over for the
// default. Both get a closing '/', since the constants are simply appended: with HOME=/home/u and
// no XDG_DATA_HOME the shows go to /home/u/.local/share/diascope/shows/.
Result<InstallPlaces> InstallPlacesOfUser() {
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') return Failed("HOME is not set to a folder");
  std::string home_folder(home);
  if (home_folder.back() != '/') home_folder += '/';
  const char* data = std::getenv("XDG_DATA_HOME");
  std::string data_folder = data && data[0] == '/' ? std::string(data) : home_folder + ".local/share";
  if (data_folder.back() != '/') data_folder += '/';
  return InstallPlaces{data_folder + kShowsFolder, home_folder + kXScreenSaverFile, home_folder + kXScreenSaverBackup};
}

bool IsShowName(std::string_view name) {
  if (name.empty() || name.size() > kLongestName || name[0] == '.' || name[0] == '-') return false;
  return std::all_of(name.begin(), name.end(), NameCharacter);
}

// Works byte by byte, so a UTF-8 letter of two bytes becomes "__". Leading dots and dashes are
// dropped: "-My Show.scr" gives "My_Show". A name made only of them gives "", which IsShowName
// refuses.
std::string ShowNameOf(const std::string& program_file) {
  std::string name = platform::ProgramNameWithoutExtension(program_file);
  for (char& c : name)
    if (!NameCharacter(c)) c = '_';
  while (!name.empty() && (name[0] == '.' || name[0] == '-')) name.erase(0, 1);
  if (name.size() > kLongestName) name.resize(kLongestName);
  return name;
}

// Quotes only when needed, as for the blank in "/home/a b/x.scr". A single quote inside the path
// is not escaped here; InstallShow turns such paths away beforehand.
std::string HackArguments(const std::string& path) {
  const bool plain = std::all_of(path.begin(), path.end(), ShellPlain);
  return "--root --show " + (plain ? path : "'" + path + "'");
}

Result<InstallReport> InstallShow(const std::string& program_file, const std::string& name, const std::string& saver,
                                  const InstallPlaces& places) {
  // Tested first, so a file without a readable show changes neither the shows folder nor the
  // settings.
  if (!CarriesReadableShow(program_file))
    return Error{kNoReadableShow, program_file + " carries no show that can be read"};
  InstallReport report;
  report.show = places.shows + name + kShowExtension;
  // The path becomes a word of the hack's command line, inside a line of
  // the settings file: nothing there may end the word or the line.
  if (report.show.find_first_of("'\\\n\"") != std::string::npos)
    return Failed(report.show + ": this folder cannot be named in XScreenSaver's settings");
  if (!MakeFolders(places.shows)) return Failed(places.shows + ": the folder cannot be made");

  // Equal contents skip the copy, which also covers installing from the installed file itself.
  if (!SameContents(program_file, report.show)) {
    auto source = platform::FileDescriptor::open_for_reading(program_file);
    if (!source || !source->info()) return Failed(program_file + ": cannot be read");
    platform::ReplacingFile copy(report.show);
    if (Status made = copy.create(); !made) return Failed(report.show + ": " + made.error().text);
    if (!platform::copy_range(*source, 0, source->info()->size, copy.file()))
      return Failed(report.show + ": cannot be written");
    if (Status done = copy.commit(0755); !done) return Failed(report.show + ": " + done.error().text);
    report.copied = true;
  }

  const std::string arguments = HackArguments(report.show);
  // Filled in before the settings are read, so that a caller told NoFile still has the line to
  // show.
  report.line = ProgramLine(kHackNamePrefix + name, saver, arguments);
  const std::optional<std::string> settings = ReadWhole(SettingsFile(places));
  // Unreadable settings are no failure: the show stays installed and the report says that no line
  // was written.
  if (!settings) {
    report.entry = HackEntry::NoFile;
    return report;
  }
  const ProgramsResult edit = AddProgram(*settings, kHackNamePrefix + name, saver, arguments);
  switch (edit.edit) {
    case ProgramsEdit::NoList: report.entry = HackEntry::NoFile; break;
    case ProgramsEdit::Unchanged: report.entry = HackEntry::Unchanged; break;
    case ProgramsEdit::Changed:
      if (Status written = ReplaceSettings(places, *settings, edit.text); !written)
        return Failed(places.xscreensaver + ": " + written.error().text);
      report.entry = HackEntry::Added;
      break;
  }
  return report;
}

// The file and the hack line are looked for separately, so a leftover of either can be removed
// without the other; finding neither gives kNotInstalled.
Result<UninstallReport> UninstallShow(const std::string& name, const InstallPlaces& places) {
  UninstallReport report;
  const std::string show = places.shows + name + kShowExtension;
  if (platform::file_kind(show) == platform::FileKind::Regular) {
    if (!platform::remove_file(show)) return Failed(show + ": cannot be removed");
    report.removed_show = true;
  }
  const std::optional<std::string> settings = ReadWhole(SettingsFile(places));
  report.entry = HackEntry::NoFile;
  if (settings) {
    const ProgramsResult edit = RemoveProgram(*settings, HackArguments(show));
    report.entry = edit.edit == ProgramsEdit::NoList ? HackEntry::NoFile : HackEntry::Unchanged;
    if (edit.edit == ProgramsEdit::Changed) {
      if (Status written = ReplaceSettings(places, *settings, edit.text); !written)
        return Failed(places.xscreensaver + ": " + written.error().text);
      report.entry = HackEntry::Added;
    }
  }
  if (!report.removed_show && report.entry != HackEntry::Added)
    return Error{kNotInstalled, "no show named " + name + " is installed"};
  return report;
}

std::vector<InstalledShow> ListShows(const InstallPlaces& places) {
  std::vector<InstalledShow> shows;
  // A folder that cannot be opened gives an empty list, not an error.
  DIR* dir = ::opendir(places.shows.c_str());
  if (!dir) return shows;
  const std::string extension = kShowExtension;
  while (const dirent* e = ::readdir(dir)) {
    const std::string file = e->d_name;
    // The length test also leaves out a file called just ".scr", whose name would be empty.
    if (file.size() <= extension.size() || file.substr(file.size() - extension.size()) != extension) continue;
    const std::string name = file.substr(0, file.size() - extension.size());
    if (!IsShowName(name) || platform::file_kind(places.shows + file) != platform::FileKind::Regular) continue;
    shows.push_back({name, places.shows + file, false});
  }
  ::closedir(dir);
  std::sort(shows.begin(), shows.end(), [](const InstalledShow& a, const InstalledShow& b) { return a.name < b.name; });
  const std::optional<std::string> settings = ReadWhole(SettingsFile(places));
  // The settings are read once for all shows; without them each flag is false.
  for (InstalledShow& s : shows) s.in_xscreensaver = settings && HasProgram(*settings, HackArguments(s.path));
  return shows;
}

}  // namespace diascope
