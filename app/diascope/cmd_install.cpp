// diascope install FILE [--name NAME], diascope uninstall NAME, diascope
// list: a show as an XScreenSaver hack (shell/show_install.h says where
// everything goes).
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "arguments.h"
#include "command.h"
#include "document/json_writer.h"
#include "shell/show_install.h"

namespace diascope::cli {
namespace {

const CommandUsage kInstallUsage{"install", "install FILE [--name NAME]"};
const CommandUsage kUninstallUsage{"uninstall", "uninstall NAME"};
const CommandUsage kListUsage{"list", "list"};

// Differs from the 64 of usage_error, so a script can tell a failed operation from a mistyped
// command line.
constexpr int kFailed = 1;

// Resolves symbolic links and relative parts so that two spellings of one file compare equal.
// Empty when the path cannot be resolved, for instance because no such file exists; callers test
// for that before comparing.
std::string RealPath(const std::string& path) {
  char real[PATH_MAX];
  return ::realpath(path.c_str(), real) ? std::string(real) : std::string();
}

// The saver the hack line runs: its bare name when that name on the PATH
// is the saver beside us (an installed package), else its full path (a
// build tree), so the line works as it is written.
std::string HackProgram() {
  const std::string beside = saver_beside_toolkit();
  const std::string ours = RealPath(beside);
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "";
  for (size_t at = 0; at <= folders.size();) {
    // The last folder has no colon after it: find gives npos, which min turns into the string's
    // size. With "/usr/bin:/bin" the colon is at 8 and `at` becomes 9; then `colon` is 13, `at`
    // becomes 14 and the loop ends.
    const size_t colon = std::min(folders.find(':', at), folders.size());
    const std::string folder = folders.substr(at, colon - at);
    at = colon + 1;
    // An empty entry would turn the path below into "/diascope-saver", a lookup in the root
    // folder.
    if (folder.empty()) continue;
    const std::string found = RealPath(folder + "/diascope-saver");
    // The first match decides, because a bare name runs the first one found. If a different saver
    // comes earlier on the PATH, the full path is needed even when ours is in a later folder.
    if (!found.empty()) return !ours.empty() && found == ours ? "diascope-saver" : beside;
  }
  return beside;
}

// Reports the failure itself, so the subcommands only have to return kFailed when the result holds
// no value.
Result<InstallPlaces> Places() {
  Result<InstallPlaces> places = InstallPlacesOfUser();
  if (!places) std::fprintf(stderr, "diascope: %s\n", places.error().text.c_str());
  return places;
}

int RunInstall(const std::vector<std::string>& args) {
  std::string file, name;
  ArgumentReader in(args);
  while (!in.done()) {
    const std::string& a = in.next();
    if (a == "--name") {
      const std::string* v = in.value();
      if (!v || !IsShowName(*v)) return usage_error(kInstallUsage, "NAME: letters, digits, '.', '-' and '_'");
      name = *v;
    } else if (file.empty() && !a.empty() && a[0] != '-') {
      file = a;
    } else {
      return usage_error(kInstallUsage, "unexpected argument " + a);
    }
  }
  if (file.empty()) return usage_error(kInstallUsage);
  if (name.empty()) name = ShowNameOf(file);
  // A name derived from the file has not been checked yet, unlike one given with --name, and must
  // pass the same test before InstallShow gets it.
  if (!IsShowName(name)) return usage_error(kInstallUsage, "no name can be made of " + file + "; give one with --name");
  const Result<InstallPlaces> places = Places();
  if (!places) return kFailed;

  const Result<InstallReport> done = InstallShow(file, name, HackProgram(), *places);
  if (!done) {
    std::fprintf(stderr, "diascope install: %s\n", done.error().text.c_str());
    return kFailed;
  }
  std::printf("%s %s\n", done->copied ? "installed" : "already installed:", done->show.c_str());
  // Independent of `copied`: a show already in place can still have its line added now. With
  // NoFile the user has to add the line by hand, yet the status is still 0.
  switch (done->entry) {
    case HackEntry::Added:
      std::printf("added to the programs: list of %s (the file as it was is in %s)\n", places->xscreensaver.c_str(),
                  places->backup.c_str());
      break;
    case HackEntry::Unchanged:
      std::printf("already in the programs: list of %s\n", places->xscreensaver.c_str());
      break;
    case HackEntry::NoFile:
      std::printf(
          "%s has no programs: list yet (run xscreensaver-settings once to make it); then add this line to the "
          "list there:\n%s",
          places->xscreensaver.c_str(), done->line.c_str());
      break;
  }
  return 0;
}

int RunUninstall(const std::vector<std::string>& args) {
  // The name is checked before UninstallShow gets it, so an argument that is no show name ends as
  // a usage error.
  if (args.size() != 1 || !IsShowName(args[0])) return usage_error(kUninstallUsage);
  const Result<InstallPlaces> places = Places();
  if (!places) return kFailed;
  const Result<UninstallReport> done = UninstallShow(args[0], *places);
  if (!done) {
    std::fprintf(stderr, "diascope uninstall: %s\n", done.error().text.c_str());
    return kFailed;
  }
  if (done->removed_show) std::printf("removed %s%s%s\n", places->shows.c_str(), args[0].c_str(), kShowExtension);
  // Here Added reports that the list was changed by taking the line out. This and the removed show
  // are reported separately, so either message can appear without the other.
  if (done->entry == HackEntry::Added)
    std::printf("removed from the programs: list of %s (the file as it was is in %s)\n", places->xscreensaver.c_str(),
                places->backup.c_str());
  return 0;
}

int RunList(const std::vector<std::string>& args) {
  if (!args.empty()) return usage_error(kListUsage);
  const Result<InstallPlaces> places = Places();
  if (!places) return kFailed;
  for (const InstalledShow& show : ListShows(*places)) {
    // A fresh writer for each show makes every line a complete JSON object, which a reader can
    // parse one at a time.
    JsonWriter w(JsonLayout::Compact);
    w.BeginObject();
    w.Key("name").String(show.name);
    w.Key("file").String(show.path);
    w.Key("xscreensaver").Bool(show.in_xscreensaver);
    w.EndObject();
    std::printf("%s\n", w.str().c_str());
  }
  return 0;
}

// The handlers are local to this file, so these objects, constructed at program start, are what
// makes them reachable by subcommand name.
Registration install_reg({"install", "install FILE [--name NAME] : install a show as an XScreenSaver hack",
                          &RunInstall});
Registration uninstall_reg({"uninstall", "uninstall NAME : remove an installed show and its hack", &RunUninstall});
Registration list_reg({"list", "list : the installed shows, one JSON line each", &RunList});

}  // namespace
}  // namespace diascope::cli
