#pragma once
// Recovering a show's files: the show file and every media file of a
// program's show package, written into a folder of the user's under their
// plain names, through the same extraction component and name rules as a
// run's extraction. Each entry is reported on its own, so that a wrong
// archive password or a damaged entry costs that entry only.
#include <cstdint>
#include <string>
#include <vector>

namespace diascope {

enum class UnpackedAs : uint8_t {
  Written,        // the file is in the folder, byte for byte as archived
  UnsafeName,     // not a plain file name (a folder part, "..", a drive, a wildcard): never written
  NameClash,      // the name of an earlier entry in another letter case (or the same): not written again
  WrongPassword,  // encrypted, and the archive password does not open it
  Damaged,        // its data could not be read or did not match its checksum
  NotWritten,     // the folder would not take it (full disk, a folder of that name, a file that came meanwhile)
};

// What each of those is called in a report.
const char* UnpackedAsText(UnpackedAs as);

struct UnpackedEntry {
  std::string name;  // as stored in the archive
  UnpackedAs as = UnpackedAs::Written;
  uint64_t size = 0;  // Written: the file's size
};

enum class UnpackOutcome : uint8_t {
  Done,            // every entry was tried; `entries` says how each went
  NoPackage,       // the file cannot be read or carries no show package
  DamagedArchive,  // the package's archive cannot be opened, or holds no entry
  FolderRefused,   // the folder is a symbolic link, not a folder, or cannot be made or used
  WouldOverwrite,  // files of these names are in the folder already (and no overwriting was asked for)
};

struct UnpackReport {
  UnpackOutcome outcome = UnpackOutcome::Done;
  std::string problem;                 // for the outcomes but Done: what went wrong
  std::vector<UnpackedEntry> entries;  // Done: in archive order; the first is the show file
  std::vector<std::string> existing;   // WouldOverwrite: the names already there
};

// Writes the entries of `program_file`'s package into `folder`, made (mode
// 0755, less the umask) when it is missing; an existing `folder` that is a
// symbolic link is refused. Without `overwrite` nothing at all is written
// when any of the names is there already. Files are written under a
// private folder inside `folder` first and moved into place once complete,
// so `folder` never holds half a file; that private folder goes at the end,
// also when a termination signal ends the process.
UnpackReport UnpackShow(const std::string& program_file, const std::string& folder, bool overwrite);

}  // namespace diascope
