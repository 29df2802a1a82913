/*
 * Reads and updates INI-style text files and works out the user's configuration and cache folders.
 * The file is loaded afresh on each call, so nothing is cached between a Write and the next Read.
 * Write edits the lines in memory, leaving comments and other sections as they are, then writes a
 * temporary file and renames it over the old one, so a reader sees either the old or the new
 * contents.
 */
#include "platform/system/settings_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "common/paths.h"
#include "platform/system/files.h"

namespace diascope::platform {
namespace {

std::string Trim(std::string_view s) {
  // '\r' counts as blank because lines are split at '\n' only, which leaves it at the end of each
  // line of a CRLF file.
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return std::string(s.substr(b, e - b));
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  // A file that cannot be opened yields no lines, so Read finds nothing and Write starts from an
  // empty file.
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// "[Name]" gives Name; anything else gives nothing.
std::optional<std::string> SectionName(const std::string& line) {
  const std::string t = Trim(line);
  if (t.size() >= 2 && t.front() == '[' && t.back() == ']') return Trim(std::string_view(t).substr(1, t.size() - 2));
  return std::nullopt;
}

// "name=value" gives the trimmed name; anything else gives nothing.
std::optional<std::string> ValueName(const std::string& line) {
  const size_t eq = line.find('=');
  if (eq == std::string::npos) return std::nullopt;
  const std::string t = Trim(std::string_view(line).substr(0, eq));
  // Commented-out values are no values: Read passes over "; Silent=0" and Write leaves it in
  // place.
  if (t.empty() || t[0] == ';' || t[0] == '#') return std::nullopt;
  return t;
}

// $<variable>/diascope/ when the variable is an absolute path, else
// ~/<fallback>/diascope/.
std::string UserFolder(const char* variable, const char* fallback) {
  std::string base;
  const char* xdg = std::getenv(variable);
  // A relative path in the variable is ignored, as if it were unset.
  if (xdg && xdg[0] == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (home && *home) {
      base = home;
    } else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) {
      base = pw->pw_dir;
    }
    base += '/';
    base += fallback;
  }
  if (base.back() != '/') base += '/';
  return base + "diascope/";
}

}  // namespace

std::string ConfigFolder() { return UserFolder("XDG_CONFIG_HOME", ".config"); }
std::string CacheFolder() { return UserFolder("XDG_CACHE_HOME", ".cache"); }

std::optional<std::string> SettingsStore::Read(std::string_view section, std::string_view name) const {
  // The first matching value in file order wins. A section that appears twice is searched in both
  // places.
  bool in_section = false;
  for (const std::string& line : ReadLines(path_)) {
    if (auto s = SectionName(line)) {
      in_section = SameTextIgnoringCase(*s, section);
    } else if (in_section) {
      if (auto n = ValueName(line); n && SameTextIgnoringCase(*n, name))
        return Trim(std::string_view(line).substr(line.find('=') + 1));
    }
  }
  return std::nullopt;
}

bool SettingsStore::Write(std::string_view section, const std::vector<std::pair<std::string, std::string>>& values) {
  std::vector<std::string> lines = ReadLines(path_);
  std::vector<bool> done(values.size(), false);

  // Replace the values where they stand; remember where the section ends.
  bool in_section = false, found_section = false;
  // Stays at the end of the file when the section is the last one; otherwise it becomes the index
  // of the next section's header.
  size_t section_end = lines.size();
  for (size_t i = 0; i < lines.size(); ++i) {
    if (auto s = SectionName(lines[i])) {
      if (in_section) section_end = i;
      in_section = SameTextIgnoringCase(*s, section);
      if (in_section) found_section = true;
      continue;
    }
    if (!in_section) continue;
    if (auto n = ValueName(lines[i])) {
      for (size_t v = 0; v < values.size(); ++v)
        if (!done[v] && SameTextIgnoringCase(*n, values[v].first)) {
          // The line takes the caller's spelling, so "silent = 0" becomes "Silent=1". Only the
          // first match is replaced, which is the one Read returns.
          lines[i] = values[v].first + "=" + values[v].second;
          done[v] = true;
        }
    }
  }
  std::vector<std::string> added;
  if (!found_section) {
    // A blank line sets the new section apart from text before it.
    if (!lines.empty() && !Trim(lines.back()).empty()) lines.emplace_back();
    lines.push_back("[" + std::string(section) + "]");
    section_end = lines.size();
  }
  // Drop blank lines at the end of the section, so values join it.
  size_t insert_at = section_end;
  while (found_section && insert_at > 0 && Trim(lines[insert_at - 1]).empty()) --insert_at;
  for (size_t v = 0; v < values.size(); ++v)
    if (!done[v]) added.push_back(values[v].first + "=" + values[v].second);
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insert_at), added.begin(), added.end());

  std::ostringstream text;
  for (const std::string& line : lines) text << line << '\n';
  const std::string contents = text.str();

  const size_t slash = path_.find_last_of('/');
  // A bare file name or a file directly under "/" has no folder to make.
  if (slash != std::string::npos && slash > 0 && !make_private_folders(path_.substr(0, slash))) return false;
  // The temporary file sits beside the target because rename cannot cross file systems.
  std::string tmp = path_ + ".XXXXXX";
  const int fd = ::mkstemp(tmp.data());
  if (fd < 0) return false;
  bool ok = true;
  const char* p = contents.data();
  size_t left = contents.size();
  while (ok && left > 0) {
    const ssize_t w = ::write(fd, p, left);
    // An interrupted write is tried again, and a partial one continues from where it stopped.
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0)
      ok = false;
    else {
      p += w;
      left -= static_cast<size_t>(w);
    }
  }
  // The data is flushed before the rename, so that after a crash the final name does not stand for
  // contents that never reached the disk.
  ok = ok && ::fsync(fd) == 0;
  // close comes first in the expression so that the descriptor is closed even after a failed
  // write.
  ok = (::close(fd) == 0) && ok;
  ok = ok && ::rename(tmp.c_str(), path_.c_str()) == 0;
  // On failure the old settings file is still in place, and only the temporary one is removed.
  if (!ok) ::unlink(tmp.c_str());
  return ok;
}

}  // namespace diascope::platform
