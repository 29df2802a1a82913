#pragma once
// The names the program derives from its own program file, and the
// process-wide record of which file that is. The program file is a POSIX
// path; only '/' separates its folders.
#include <string>
#include <string_view>

namespace diascope::platform {

// The file's name without its folder.
std::string ProgramFileNameOnly(std::string_view program_file);

// The name without folder and with its last four characters removed (the
// extension is taken to be a dot and three letters): Sunset.scr gives
// Sunset, and a name of four characters or fewer gives the empty string.
// It names the single-instance lock and the settings.
std::string ProgramBaseName(std::string_view program_file);

// The name without folder and without its extension (from the last dot on;
// a name that is all extension, like ".scr", gives the empty string). It
// names the extraction folder.
std::string ProgramNameWithoutExtension(std::string_view program_file);

// The program file of this run: set once by the entry point, before anything
// reads it, and read-only afterwards (settings, the presentation).
void SetProgramFile(std::string path);
const std::string& ProgramFile();

}  // namespace diascope::platform
