// Adding and removing a hack in the programs: list of XScreenSaver's
// settings, with the rest of the file kept byte for byte.
#include "shell/xscreensaver_programs.h"

#include <gtest/gtest.h>

namespace diascope {
namespace {

const std::string kArgs = "--root --show /home/u/.local/share/diascope/shows/Sunset.scr";
const std::string kOurs = "  \"diascope: Sunset\"  diascope-saver " + kArgs + "  \\n\\\n";

// A settings file as XScreenSaver writes it: comments, resources before
// and after the list, hacks switched on and off, names and visuals.
const std::string kHead =
    "# XScreenSaver Preferences File\n"
    "# Written by xscreensaver-settings 6.06.\n"
    "\n"
    "timeout:\t0:10:00\n"
    "textProgram:\tfortune \\\n"
    "  -s\n"
    "programs:\t\t\t\t\t\t\t      \\\n"
    "\t\t\t\tmaze -root\t\t\t\t    \\n\\\n"
    "  - GL: \t\t\t\tsuperquadrics -root\t\t\t    \\n\\\n"
    "  \"Qix (solid)\" \tqix -root -solid -segments 100\t    \\n\\\n";
const std::string kTail =
    "\n"
    "\n"
    "pointerPollTime:\t0:00:05\n"
    "! a comment of another kind\n";

TEST(XScreenSaverProgramsTest, AddedAtTheEndOnceAndRemovedToTheByte) {
  const std::string file = kHead + kTail;
  const ProgramsResult added = AddProgram(file, "diascope: Sunset", "diascope-saver", kArgs);
  ASSERT_EQ(added.edit, ProgramsEdit::Changed);
  EXPECT_EQ(added.text, kHead + kOurs + kTail);
  EXPECT_TRUE(HasProgram(added.text, kArgs));
  EXPECT_FALSE(HasProgram(file, kArgs));

  // Again: nothing changes, also when the line was switched off and
  // renamed since, or names the saver by another path.
  EXPECT_EQ(AddProgram(added.text, "diascope: Sunset", "diascope-saver", kArgs).edit, ProgramsEdit::Unchanged);
  const std::string switched_off = kHead + "  - \"Sunset!\"\t/opt/bin/diascope-saver  " + kArgs + "\t\\n\\\n" + kTail;
  EXPECT_EQ(AddProgram(switched_off, "diascope: Sunset", "diascope-saver", kArgs).edit, ProgramsEdit::Unchanged);

  const ProgramsResult removed = RemoveProgram(added.text, kArgs);
  ASSERT_EQ(removed.edit, ProgramsEdit::Changed);
  EXPECT_EQ(removed.text, file);
  EXPECT_EQ(RemoveProgram(switched_off, kArgs).text, file);
  EXPECT_EQ(RemoveProgram(file, kArgs).edit, ProgramsEdit::Unchanged);
  // Another show's arguments end differently.
  EXPECT_FALSE(HasProgram(added.text, "--root --show /home/u/.local/share/diascope/shows/Set.scr"));
}

TEST(XScreenSaverProgramsTest, ListsThatEndOnAHackOrHaveNone) {
  struct Case {
    const char* what;
    std::string file;
    ProgramsEdit edit;
    std::string added;  // with the change made
  };
  const std::string ours_last = "  \"diascope: Sunset\"  diascope-saver " + kArgs + "  \\n\n";
  const Case cases[] = {
      {"the last hack ends the list, with its \\n", "programs: \\\n  maze -root \\n\\\n  qix -root \\n\nfade: True\n",
       ProgramsEdit::Changed, "programs: \\\n  maze -root \\n\\\n  qix -root \\n\\\n" + ours_last + "fade: True\n"},
      {"the last hack ends the list, without it, at the end of the file", "programs: \\\n  maze -root",
       ProgramsEdit::Changed, "programs: \\\n  maze -root  \\n\\\n" + ours_last},
      {"an empty list", "timeout: 0:10:00\nprograms:\nfade: True\n", ProgramsEdit::Changed,
       "timeout: 0:10:00\nprograms:\t\\\n" + ours_last + "fade: True\n"},
      {"no list", "timeout: 0:10:00\n# programs: maze\n", ProgramsEdit::NoList, ""},
      {"a programs: inside another value is no list", "textProgram: fortune \\\nprograms: x\n", ProgramsEdit::NoList,
       ""},
  };
  for (const Case& c : cases) {
    const ProgramsResult got = AddProgram(c.file, "diascope: Sunset", "diascope-saver", kArgs);
    ASSERT_EQ(got.edit, c.edit) << c.what;
    if (c.edit != ProgramsEdit::Changed) {
      EXPECT_EQ(got.text, c.file) << c.what;
      continue;
    }
    EXPECT_EQ(got.text, c.added) << c.what;
    EXPECT_TRUE(HasProgram(got.text, kArgs)) << c.what;
    // Removed again, an empty line ends the list where our line ended it,
    // so nothing after it is taken into it.
    std::string expected = c.added;
    expected.replace(expected.find(ours_last), ours_last.size(), "\n");
    EXPECT_EQ(RemoveProgram(got.text, kArgs).text, expected) << c.what;
  }
}

TEST(XScreenSaverProgramsTest, TheAddedLineQuotesNothingItShouldNot) {
  EXPECT_EQ(ProgramLine("diascope: Sunset", "diascope-saver", kArgs), kOurs);
}

}  // namespace
}  // namespace diascope
