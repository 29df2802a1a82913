#pragma once
// The authoring side of a show package: builds the show archive and appends
// it, as a package, to a copy of a player program.
#include <string>
#include <vector>

namespace diascope {

struct PackRequest {
  std::string show_file;                 // becomes the archive's first entry
  std::vector<std::string> media_files;  // each stored by its plain name
  std::string out;                       // the program file to write
  std::string stub;                      // the player program to copy
  bool encrypt = false;                  // traditional encryption with `password`
  std::string password;
};

// Builds the archive (show file first, every file under its name without
// folder, deflated, encrypted when asked) and writes the packaged program.
// Refuses two files whose names differ only in letter case (the player
// would extract them over each other), a name the player would not write,
// and a stub that is not a Windows or x86-64 ELF program. Returns an empty
// string on success, else the reason.
std::string PackShow(const PackRequest& request);

}  // namespace diascope
