// diascope unpack, install, uninstall and list, run as the built program.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../support/show_writer.h"
#include "package_fixture.h"
#include "platform/system/archive_password.h"
#include "platform/zip/zip_master.h"
#include "platform/zip/zip_writer.h"

namespace diascope {
namespace {

using testing::Quote;
using testing::ReadFile;
using testing::WriteFile;

// DIASCOPE_BUILD_DIR must be a string literal, as it is joined to the next one at compile time.
const std::string kDiascope = DIASCOPE_BUILD_DIR "/app/diascope";

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Includes the setuid, setgid and sticky bits. Gives -1 when lstat fails, which no real mode
// equals; a link is reported as itself, not as its target.
int ModeOf(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

// Each test starts from one show with two pictures in work_. Pack makes a saver from them with the
// built program, Program wraps a hand-made archive instead, and Run starts the program with HOME
// inside the test's tree, so the user's own settings stay untouched.
class RecoveryCliTest : public testing::PackageTest {
 protected:
  void SetUp() override {
    // Must come first: it sets work_ and root_, which the paths below are built from.
    PackageTest::SetUp();
    fixtures::ShowWriter w(fixtures::Version::v70);
    TStyleSheet sheet;
    w.StyleSheet(sheet);
    for (const char* picture : {"Beach.JPG", "Lake.bmp"}) {
      TSlide slide;
      slide.FileName = work_ + picture;
      slide.Additional_Time = 2500;
      w.Slide(slide);
    }
    show_ = std::string(w.bytes().begin(), w.bytes().end());
    WriteFile(work_ + "show.bld", show_);
    // 40000 + 16 = 40016 bytes, and Lake.bmp has 2 + 3000 = 3002. The output expected from unpack
    // contains these sizes, so change them together.
    WriteFile(work_ + "Beach.JPG", std::string(40000, 'b') + "end of the beach");
    WriteFile(work_ + "Lake.bmp", "BM" + std::string(3000, 'l'));
    home_ = root_ + "/home/";
    ASSERT_EQ(::mkdir(home_.c_str(), 0700), 0);
  }
  testing::CommandResult Run(const std::string& args) {
    // args goes to the shell as it is, so callers quote paths themselves. The capture files are
    // made in root_, which keeps them out of the folders whose listings the tests compare.
    return testing::RunCommand("HOME=" + Quote(home_) + " " + Quote(kDiascope) + " " + args, root_);
  }
  // option is joined straight to the quoted path and so must begin with a space. A failed
  // ASSERT_EQ here leaves Pack only; the calling test goes on.
  void Pack(const std::string& out, const std::string& option = "") {
    const auto pack = Run("pack " + Quote(work_ + "show.bld") + " " + Quote(work_ + "Beach.JPG") + " " +
                          Quote(work_ + "Lake.bmp") + " -o " + Quote(out) + option);
    ASSERT_EQ(pack.status, 0) << pack.err;
  }
  // A program carrying `archive` as its package.
  std::string Program(const std::string& archive, const std::string& name) {
    const std::string path = work_ + name;
    // The library is empty, so the archive follows directly after the two lengths.
    WriteFile(path, testing::PackagedProgram("", ReadFile(archive)));
    return path;
  }
  std::string show_;
  std::string home_;
};

TEST_F(RecoveryCliTest, UnpackGivesBackWhatPackStored) {
  for (const char* option : {"", " --encrypt"}) {
    SCOPED_TRACE(option);
    const std::string saver = work_ + "Sunset.scr", out = root_ + "/out";
    Pack(saver, option);
    const auto unpack = Run("unpack " + Quote(saver) + " -o " + Quote(out));
    ASSERT_EQ(unpack.status, 0) << unpack.err;
    // One JSON line for each entry in archive order, with the show first, then a summary line. Its
    // byte count is the show plus 40016 + 3002 = 43018.
    EXPECT_EQ(unpack.out, "{\"name\":\"show.bld\",\"size\":" + std::to_string(show_.size()) +
                              "}\n"
                              "{\"name\":\"Beach.JPG\",\"size\":40016}\n"
                              "{\"name\":\"Lake.bmp\",\"size\":3002}\n"
                              "{\"folder\":\"" +
                              out + "\",\"show\":\"show.bld\",\"written\":3,\"failed\":0,\"bytes\":" +
                              std::to_string(show_.size() + 43018) + "}\n");
    EXPECT_EQ(testing::ListFolder(out), (std::vector<std::string>{"Beach.JPG", "Lake.bmp", "show.bld"}));
    for (const char* name : {"show.bld", "Beach.JPG", "Lake.bmp"})
      EXPECT_EQ(ReadFile(out + "/" + name), ReadFile(work_ + name)) << name;
    // The folder gets 0755 less the umask that the program inherits from this process: 0755 under
    // umask 022, 0700 under 077.
    EXPECT_EQ(
        ModeOf(out), 0755 & ~[] {
          // umask can be read only by setting it, so it is set to 0 for a moment and put straight
          // back.
          const mode_t m = ::umask(0);
          ::umask(m);
          return static_cast<int>(m);
        }());
    // The second round unpacks without --force and would be refused if the files of the first were
    // still there.
    std::filesystem::remove_all(out);
  }
}

TEST_F(RecoveryCliTest, UnpackReplacesFilesOnlyWhenForcedAndNeverThroughALink) {
  const std::string saver = work_ + "Sunset.scr", out = root_ + "/out";
  Pack(saver);
  ASSERT_EQ(Run("unpack " + Quote(saver) + " -o " + Quote(out)).status, 0);
  WriteFile(out + "/Lake.bmp", "changed by the user");
  // One file in the way is enough to refuse the whole run: the status is 1, no entry is reported
  // and the user's text stays.
  const auto again = Run("unpack " + Quote(saver) + " -o " + Quote(out));
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.out, "");
  EXPECT_NE(again.err.find("Lake.bmp"), std::string::npos) << again.err;
  EXPECT_EQ(ReadFile(out + "/Lake.bmp"), "changed by the user");
  const auto forced = Run("unpack " + Quote(saver) + " -o " + Quote(out) + " --force");
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(ReadFile(out + "/Lake.bmp"), ReadFile(work_ + "Lake.bmp"));
  // The same three names as before, so replacing a file leaves no temporary or backup copy beside
  // it.
  EXPECT_EQ(testing::ListFolder(out), (std::vector<std::string>{"Beach.JPG", "Lake.bmp", "show.bld"}));

  // A folder named through a symbolic link is refused, forced or not.
  const std::string target = root_ + "/target", link = root_ + "/link";
  // The link leads to an existing, empty folder, so the refusal can only come from the link, and a
  // file written through it would show up in target.
  ASSERT_EQ(::mkdir(target.c_str(), 0700), 0);
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  for (const char* force : {"", " --force"}) {
    const auto refused = Run("unpack " + Quote(saver) + " -o " + Quote(link) + force);
    EXPECT_EQ(refused.status, 1) << force;
    EXPECT_NE(refused.err.find("symbolic link"), std::string::npos) << refused.err;
  }
  EXPECT_EQ(testing::ListFolder(target), std::vector<std::string>{});

  // Wrong arguments, and a file that carries no package.
  for (const std::string& args : {std::string("unpack"), "unpack " + Quote(saver), "unpack -o " + Quote(out),
                                  "unpack " + Quote(saver) + " -o " + Quote(out) + " --later"})
    EXPECT_EQ(Run(args).status, 64) << args;
  // The arguments are well formed here, so the status is 1 and not the 64 of a usage error. The
  // output folder must not be created for a file without a package.
  EXPECT_EQ(Run("unpack " + Quote(work_ + "show.bld") + " -o " + Quote(root_ + "/none")).status, 1);
  EXPECT_FALSE(testing::Exists(root_ + "/none"));
}

TEST_F(RecoveryCliTest, UnpackReportsEachEntryItCannotWriteAndWritesTheOthers) {
  // Stored entries, so that a changed byte is a damaged entry; names that
  // reach out of the folder or are masks; two names of one file.
  const std::string archive = work_ + "mixed.zip";
  // Eight entries in the end, with locked.jpg added below: two can be written, and the other six
  // each fail for a reason of their own or share the name check. The good ones stand between bad
  // ones, which shows that a failure does not stop the run.
  ASSERT_TRUE(platform::WriteZipArchive(archive,
                                        {{"show.bld", "", Bytes(show_)},
                                         {"../evil.jpg", "", Bytes("evil")},
                                         {"sub/deep.jpg", "", Bytes("deep")},
                                         {"*.jpg", "", Bytes("mask")},
                                         {"good.jpg", "", Bytes("good")},
                                         {"GOOD.JPG", "", Bytes("other good")},
                                         {"torn.jpg", "", Bytes("TORN-TORN-TORN-TORN")}},
                                        {platform::ZipCompression::Store, ""}));
  std::string bytes = ReadFile(archive);
  // Turns the first TORN into TORX. The data is stored uncompressed, so the text can be found in
  // the archive, and the length stays the same, so only this entry's checksum stops matching.
  bytes[bytes.find("TORN-TORN") + 3] = 'X';
  WriteFile(archive, bytes);
  // An entry under another password. Its check byte matches a wrong
  // password once in 256 times (the entry is then simply damaged): an
  // archive where it does not is made.
  WriteFile(work_ + "locked.jpg", "locked");
  // Encryption starts with random bytes, so a new try can give another check byte. The limit of 20
  // ends the loop if the wrong password is not reported for some other reason.
  for (int tries = 0;; ++tries) {
    ASSERT_LT(tries, 20);
    // Starts again from the archive without locked.jpg; zip then adds the file to this copy as the
    // last entry.
    WriteFile(work_ + "try.zip", ReadFile(archive));
    testing::MakeZip(work_, work_ + "try.zip", {"locked.jpg"}, "-P other");
    platform::TZipMaster zip;
    zip.Password = platform::ArchivePassword();
    zip.SetZipFileName(work_ + "try.zip");
    // The folder is passed without its trailing slash. It lies in tmp_, which the end of the test
    // expects to find empty.
    zip.ExtrBaseDir = tmp_.substr(0, tmp_.size() - 1);
    zip.FSpecArgs = {"locked.jpg"};
    if (zip.Extract() == platform::kZipWrongPassword) break;
  }
  const std::string program = Program(work_ + "try.zip", "Mixed.scr");
  const std::string out = root_ + "/out";
  const auto unpack = Run("unpack " + Quote(program) + " -o " + Quote(out));
  // Status 2 means that some entries failed while others were written; a run refused as a whole
  // gives 1.
  EXPECT_EQ(unpack.status, 2) << unpack.err;
  // Of good.jpg and GOOD.JPG the earlier one wins, as names are compared without regard to case. 2
  // written and 6 failed make up the 8 entries, and the bytes count only what was written: the
  // show plus the 4 of "good".
  EXPECT_EQ(unpack.out, "{\"name\":\"show.bld\",\"size\":" + std::to_string(show_.size()) +
                            "}\n"
                            "{\"name\":\"../evil.jpg\",\"error\":\"not a plain file name\"}\n"
                            "{\"name\":\"sub/deep.jpg\",\"error\":\"not a plain file name\"}\n"
                            "{\"name\":\"*.jpg\",\"error\":\"not a plain file name\"}\n"
                            "{\"name\":\"good.jpg\",\"size\":4}\n"
                            "{\"name\":\"GOOD.JPG\",\"error\":\"the name of an earlier file\"}\n"
                            "{\"name\":\"torn.jpg\",\"error\":\"damaged\"}\n"
                            "{\"name\":\"locked.jpg\",\"error\":\"wrong archive password\"}\n"
                            "{\"folder\":\"" +
                            out + "\",\"show\":\"show.bld\",\"written\":2,\"failed\":6,\"bytes\":" +
                            std::to_string(show_.size() + 4) + "}\n");
  for (const char* name : {"../evil.jpg", "torn.jpg", "locked.jpg"})
    EXPECT_NE(unpack.err.find(name), std::string::npos) << unpack.err;
  EXPECT_EQ(testing::ListFolder(out), (std::vector<std::string>{"good.jpg", "show.bld"}));
  EXPECT_EQ(ReadFile(out + "/good.jpg"), "good");
  // Where ../evil.jpg would land if it were joined to the output folder, root_/out.
  EXPECT_FALSE(testing::Exists(root_ + "/evil.jpg"));
  // Nothing of the run is left in the temporary folder either.
  EXPECT_EQ(testing::ListFolder(tmp_), std::vector<std::string>{});
}

// A settings file of XScreenSaver's with other hacks, comments and
// resources after the list.
const std::string kSettings =
    "# XScreenSaver Preferences File\n"
    "# Written by xscreensaver-settings 6.06 for user on Mon Dec  1 10:00:00 2025.\n"
    "\n"
    "timeout:\t0:10:00\n"
    "mode:\t\tone\n"
    "selected:\t2\n"
    "programs:\t\t\t\t\t\t\t      \\\n"
    "\t\t\t\tmaze -root\t\t\t\t    \\n\\\n"
    "  - GL: \t\t\t\tsuperquadrics -root\t\t\t    \\n\\\n"
    "  \"Qix (solid)\" \tqix -root -solid -segments 100\t    \\n\\\n"
    "\n"
    "\n"
    "pointerPollTime:\t0:00:05\n";

// Follows one settings file through two installs and two uninstalls. It is compared as a whole, so
// a change to the comments, tabs or other hacks fails the test as well.
TEST_F(RecoveryCliTest, InstallAddsOneHackAndUninstallTakesItAway) {
  const std::string saver = work_ + "Sunset Beach.scr";
  Pack(saver);
  const std::string settings = home_ + ".xscreensaver", backup = home_ + ".xscreensaver.diascope-backup";
  WriteFile(settings, kSettings);
  const std::string shows = home_ + ".local/share/diascope/shows/";

  const auto install = Run("install " + Quote(saver));
  ASSERT_EQ(install.status, 0) << install.err;
  // The name comes from the file, made fit for a command line.
  const std::string installed = shows + "Sunset_Beach.scr";
  EXPECT_EQ(ReadFile(installed), ReadFile(saver));
  // The name loses its extension and its space becomes an underscore. In the file the entry ends
  // in a written-out \n, a backslash and a real line break, like the entries before it.
  const std::string line = "  \"diascope: Sunset_Beach\"  " + std::string(DIASCOPE_BUILD_DIR) +
                           "/app/diascope-saver --root --show " + installed + "  \\n\\\n";
  std::string expected = kSettings;
  // The first of the three line breaks found ends the last hack's line. Adding 1 puts the new
  // entry after it and before the two blank lines that close the list.
  expected.insert(expected.find("\n\n\npointerPollTime") + 1, line);
  EXPECT_EQ(ReadFile(settings), expected);
  EXPECT_EQ(ReadFile(backup), kSettings);

  // Again: nothing changes, the backup included.
  const auto again = Run("install " + Quote(saver));
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.out.find("already"), std::string::npos) << again.out;
  EXPECT_EQ(ReadFile(settings), expected);
  // A backup made again at this point would already contain the new entry, and the user's original
  // text would be lost.
  EXPECT_EQ(ReadFile(backup), kSettings);

  // Under a name of its own, a second show.
  ASSERT_EQ(Run("install " + Quote(saver) + " --name Beach").status, 0);
  const auto list = Run("list");
  ASSERT_EQ(list.status, 0);
  // The list is in order of name, not of installation: Beach came second but is printed first.
  EXPECT_EQ(list.out, "{\"name\":\"Beach\",\"file\":\"" + shows + "Beach.scr\",\"xscreensaver\":true}\n" +
                          "{\"name\":\"Sunset_Beach\",\"file\":\"" + installed + "\",\"xscreensaver\":true}\n");

  ASSERT_EQ(Run("uninstall Beach").status, 0);
  // Removing one show takes out its own line only; the entry for Sunset_Beach stays.
  EXPECT_EQ(ReadFile(settings), expected);
  const auto uninstall = Run("uninstall Sunset_Beach");
  ASSERT_EQ(uninstall.status, 0) << uninstall.err;
  // Byte for byte the text from before the first install.
  EXPECT_EQ(ReadFile(settings), kSettings);
  EXPECT_EQ(testing::ListFolder(shows), std::vector<std::string>{});
  EXPECT_EQ(Run("list").out, "");
  // The show is gone by now, so a second uninstall fails with 1.
  EXPECT_EQ(Run("uninstall Sunset_Beach").status, 1);
}

TEST_F(RecoveryCliTest, WithoutXScreenSaverSettingsInstallSaysWhatToAddWhere) {
  const std::string saver = work_ + "Sunset.scr";
  Pack(saver);
  // With no settings file the install still succeeds: the show is copied, and the output names the
  // file to edit and the command to put there.
  const auto install = Run("install " + Quote(saver));
  ASSERT_EQ(install.status, 0) << install.err;
  const std::string installed = home_ + ".local/share/diascope/shows/Sunset.scr";
  EXPECT_EQ(ReadFile(installed), ReadFile(saver));
  EXPECT_NE(install.out.find(home_ + ".xscreensaver"), std::string::npos) << install.out;
  EXPECT_NE(install.out.find("diascope-saver --root --show " + installed), std::string::npos) << install.out;
  // The program does not create the settings file itself, which is why list reports xscreensaver
  // as false.
  EXPECT_FALSE(testing::Exists(home_ + ".xscreensaver"));
  EXPECT_EQ(Run("list").out, "{\"name\":\"Sunset\",\"file\":\"" + installed + "\",\"xscreensaver\":false}\n");

  // XDG_DATA_HOME names the shows' place; refusals leave nothing there.
  const std::string data = root_ + "/data";
  // Run sets only HOME in front of the program, so the command line is written out here to add
  // XDG_DATA_HOME.
  const auto elsewhere = testing::RunCommand(
      "HOME=" + Quote(home_) + " XDG_DATA_HOME=" + Quote(data) + " " + Quote(kDiascope) + " install " + Quote(saver),
      root_);
  EXPECT_EQ(elsewhere.status, 0) << elsewhere.err;
  EXPECT_EQ(ReadFile(data + "/diascope/shows/Sunset.scr"), ReadFile(saver));
  // Neither file carries a package, so both are refused with 1, and no Plain.scr may be left
  // behind.
  EXPECT_EQ(Run("install " + Quote(work_ + "show.bld") + " --name Plain").status, 1);
  EXPECT_EQ(Run("install " + Quote(work_ + "Lake.bmp") + " --name Plain").status, 1);
  EXPECT_FALSE(testing::Exists(home_ + ".local/share/diascope/shows/Plain.scr"));
  // Usage errors give 64: a missing argument, an option without its value, an argument too many,
  // or a name such as ../up that would lead out of the shows folder.
  for (const std::string& args :
       {std::string("install"), "install " + Quote(saver) + " --name ../up", "install " + Quote(saver) + " --name",
        std::string("uninstall"), std::string("uninstall a b"), std::string("list x")})
    EXPECT_EQ(Run(args).status, 64) << args;
}

}  // namespace
}  // namespace diascope
