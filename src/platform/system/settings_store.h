#pragma once
// Per-user settings in INI files, our stand-in for the registry. A file
// holds sections of name=value lines; section and value names are compared
// without regard to letter case, as registry names are. Reading never
// creates anything; a write replaces the whole file atomically (a temporary
// file renamed over the old one), so a crash leaves either the old file or
// the new one, never half of one. Lines the store does not understand are
// kept as they are.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace diascope::platform {

// $XDG_CONFIG_HOME/diascope/ (when that is an absolute path), else
// ~/.config/diascope/. Ends in '/'.
std::string ConfigFolder();
// $XDG_CACHE_HOME/diascope/ (when that is an absolute path), else
// ~/.cache/diascope/. Ends in '/'.
std::string CacheFolder();

class SettingsStore {
 public:
  explicit SettingsStore(std::string path) : path_(std::move(path)) {}
  const std::string& path() const { return path_; }

  // The value's text (spaces around it removed), or nothing when the file,
  // the section or the value is missing.
  std::optional<std::string> Read(std::string_view section, std::string_view name) const;

  // Sets the values in `section`, creating the folder, file and section when
  // missing and keeping everything else. False when the file could not be
  // written; the old file is then unchanged.
  bool Write(std::string_view section, const std::vector<std::pair<std::string, std::string>>& values);

 private:
  std::string path_;
};

}  // namespace diascope::platform
