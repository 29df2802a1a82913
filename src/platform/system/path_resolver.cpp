/*
 * Finds the on-disk spelling of a path by rebuilding it part by part, listing a folder only where
 * the exact name is absent. A path that exists as written skips the walk, and one that cannot be
 * matched comes back untouched.
 */
#include "platform/system/path_resolver.h"

#include <dirent.h>
#include <sys/stat.h>

#include <optional>
#include <vector>

#include "common/paths.h"

namespace diascope::platform {
namespace {

bool Exists(const std::string& path) {
  // lstat does not follow links, so a dangling link counts as existing.
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// The entry of `folder` (a path ending in '/', or empty for the current
// folder) that matches `part` without regard to case.
std::optional<std::string> FindIgnoringCase(const std::string& folder, std::string_view part) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return std::nullopt;
  std::optional<std::string> best;
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name = e->d_name;
    // Keeping the smallest name makes the choice independent of readdir's order: for "SUN.jpg",
    // "Sun.jpg" wins over "sun.jpg".
    if (SameTextIgnoringCase(name, part) && (!best || name < *best)) best = std::string(name);
  }
  ::closedir(dir);
  return best;
}

}  // namespace

std::string ResolveShowPath(std::string_view path) {
  std::string whole(path);
  if (path.empty() || Exists(whole)) return whole;

  std::string resolved;
  size_t pos = 0;
  if (path[0] == '/') {
    resolved = "/";
    pos = 1;
  }
  // The bound is inclusive so that a trailing '/' gets one last, empty part: "a/" has size 2 and
  // ends with pos 2.
  while (pos <= path.size()) {
    size_t end = path.find('/', pos);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(pos, end - pos);
    const bool last = end == path.size();
    if (!part.empty()) {
      std::string exact = resolved + std::string(part);
      if (part == "." || part == ".." || Exists(exact)) {
        resolved = std::move(exact);
      } else if (auto found = FindIgnoringCase(resolved, part)) {
        resolved += *found;
      } else {
        return whole;
      }
    }
    if (last) break;
    if (!resolved.empty() && resolved.back() != '/') resolved += '/';
    pos = end + 1;
  }
  return resolved;
}

}  // namespace diascope::platform
