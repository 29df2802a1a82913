#pragma once
// The list of hacks in XScreenSaver's settings file (~/.xscreensaver): the
// value of its "programs:" resource, one hack a line. Each line of the
// value but the last ends in a backslash, which joins it to the next, and
// each hack ends with the two characters "\n"; the list usually ends with
// an empty line. So, with | for each line's end:
//
//   programs:                                    \|
//     "Qix (solid)"   qix -root -solid          \n\|
//     - GL:           superquadrics -root       \n\|
//   |
//
// A hack's line is: optionally "-" (switched off), optionally a visual
// ("GL:"), optionally a "name" in double quotes, then its command line.
// The list is edited as text, a line at a time, so that everything else in
// the file stays byte for byte as it was; and hacks are added at the end
// only, since the file's "selected:" names a hack by its place in the list.
#include <cstdint>
#include <string>
#include <string_view>

namespace diascope {

enum class ProgramsEdit : uint8_t {
  Changed,    // `text` is the file with the change made
  Unchanged,  // the hack is there already (adding) or not there (removing)
  NoList,     // the file has no programs: list to change
};

struct ProgramsResult {
  ProgramsEdit edit = ProgramsEdit::Unchanged;
  std::string text;
};

// A hack is known by its arguments (`arguments`, the words after the
// program's name): the same show installed by another copy of the player
// (a build tree's, the package's) is the same hack.

// The line for a hack named `name` (shown in XScreenSaver's list) that runs
// `program` with `arguments`, as it is added to the list (with its end of
// line).
std::string ProgramLine(std::string_view name, std::string_view program, std::string_view arguments);

// Adds the hack at the end of the list, unless a line of the list has
// those arguments already (switched on or off, under any name).
ProgramsResult AddProgram(std::string_view file, std::string_view name, std::string_view program,
                          std::string_view arguments);

// Removes every line of the list with those arguments.
ProgramsResult RemoveProgram(std::string_view file, std::string_view arguments);

// Whether a line of the list has those arguments.
bool HasProgram(std::string_view file, std::string_view arguments);

}  // namespace diascope
