// diascope pack, diascope info on packaged programs, diascope play and
// diascope-saver, run as the built programs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "../support/show_writer.h"
#include "common/paths.h"
#include "package_fixture.h"
#include "platform/system/instance_lock.h"

namespace diascope {
namespace {

using testing::Quote;
using testing::ReadFile;
using testing::WriteFile;

// Adjacent string literals are joined here, so DIASCOPE_BUILD_DIR has to be a string literal
// itself. The tests start these files as separate processes and judge them by exit status, output
// and the files they leave, so both must be built before the tests run.
const std::string kDiascope = DIASCOPE_BUILD_DIR "/app/diascope";
const std::string kSaver = DIASCOPE_BUILD_DIR "/app/diascope-saver";

// The search resumes behind the inserted text, so a replacement that contains `from` is not
// replaced again. `from` must not be empty: an empty string is found at every position and the
// loop would not end.
std::string ReplaceAll(std::string s, const std::string& from, const std::string& to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}

class CliTest : public testing::PackageTest {
 protected:
  // The base set-up comes first because the folder used below is inherited from it. Three slides
  // are written but just two picture files: Dusk.jpg stays missing, so every test that uses this
  // show also covers a slide without its picture.
  void SetUp() override {
    PackageTest::SetUp();
    fixtures::ShowWriter w(fixtures::Version::v70);
    TStyleSheet sheet;
    w.StyleSheet(sheet);
    for (const char* picture : {"Beach.JPG", "Lake.bmp", "Dusk.jpg"}) {
      TSlide slide;
      slide.FileName = work_ + picture;
      slide.Additional_Time = 2500;
      w.Slide(slide);
    }
    WriteFile(work_ + "show.bld", w.bytes());
    WriteFile(work_ + "Beach.JPG", std::string(4000, 'b'));
    WriteFile(work_ + "Lake.bmp", std::string(4000, 'l'));
  }
  testing::CommandResult Run(const std::string& args) { return testing::RunCommand(args, root_); }
};

// The output of info on the loose show file is the baseline; the output for each package must
// equal it once the folder names are mapped back.
TEST_F(CliTest, PackedProgramIsReadBackByInfo) {
  const auto direct = Run(Quote(kDiascope) + " info " + Quote(work_ + "show.bld"));
  ASSERT_EQ(direct.status, 0) << direct.err;

  // Both passes write the same Sunset.scr, so the checks after the loop run on the encrypted
  // package.
  for (const char* option : {"", " --encrypt"}) {
    const auto pack = Run(Quote(kDiascope) + " pack " + Quote(work_ + "show.bld") + " " + Quote(work_ + "Beach.JPG") +
                          " " + Quote(work_ + "Lake.bmp") + " -o " + Quote(work_ + "Sunset.scr") + option);
    ASSERT_EQ(pack.status, 0) << pack.err;
    const auto info = Run(Quote(kDiascope) + " info " + Quote(work_ + "Sunset.scr"));
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_EQ(info.err, "");
    // The same document, loaded from the preview's extraction folder.
    std::string json = ReplaceAll(info.out, tmp_ + "Sunset~p/", work_);
    // The search is case-sensitive and the folder name has a capital S, so lower-cased paths in
    // the JSON need a replacement of their own.
    json = ReplaceAll(json, AsciiLower(tmp_ + "Sunset~p/"), AsciiLower(work_));
    EXPECT_EQ(json, direct.out) << option;
    // And nothing of it is left in the temporary folder.
    EXPECT_EQ(testing::ListFolder(tmp_), std::vector<std::string>{}) << option;
  }
  // The packaged program is a copy of diascope-saver, and runs as one.
  struct stat st;
  ASSERT_EQ(::stat((work_ + "Sunset.scr").c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR);
  const auto run = Run(Quote(work_ + "Sunset.scr") + " /s");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("presentation"), std::string::npos) << run.err;
}

TEST_F(CliTest, PackRefusals) {
  ASSERT_EQ(::mkdir((work_ + "other").c_str(), 0700), 0);
  WriteFile(work_ + "other/beach.jpg", "x");
  WriteFile(work_ + "script", "#!/bin/sh\nexit 0\n" + std::string(100, '#'));
  const std::string pack = Quote(kDiascope) + " pack " + Quote(work_ + "show.bld") + " ";
  const std::string out = " -o " + Quote(work_ + "out.scr");

  // The two pictures differ in folder and in letter case, and still count as the same name.
  auto r = Run(pack + Quote(work_ + "Beach.JPG") + " " + Quote(work_ + "other/beach.jpg") + out);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("same name"), std::string::npos) << r.err;
  r = Run(pack + out + " --stub " + Quote(work_ + "script"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("neither a Windows program nor an x86-64 ELF program"), std::string::npos) << r.err;
  // This has to stand before the successful pack below, which creates out.scr.
  EXPECT_FALSE(testing::Exists(work_ + "out.scr"));
  // Status 64 marks a command line that is itself wrong: no output, no show, or an unknown option.
  // Refused input gives 1 instead.
  EXPECT_EQ(Run(pack).status, 64);
  EXPECT_EQ(Run(Quote(kDiascope) + " pack -o x").status, 64);
  EXPECT_EQ(Run(pack + out + " --bogus").status, 64);
  // A Windows program as the stub.
  std::string mz(256, '\0');
  // The two letters at the start are enough for the stub to be accepted; the other 254 bytes stay
  // zero.
  mz[0] = 'M';
  mz[1] = 'Z';
  WriteFile(work_ + "player.exe", mz);
  r = Run(pack + out + " --stub " + Quote(work_ + "player.exe"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFile(work_ + "out.scr").substr(0, 2), "MZ");
  EXPECT_EQ(Run(Quote(kDiascope) + " info " + Quote(work_ + "out.scr")).status, 0);
}

TEST_F(CliTest, SecondRunModeStartEndsAtOnce) {
  ASSERT_EQ(Run(Quote(kDiascope) + " pack " + Quote(work_ + "show.bld") + " -o " + Quote(work_ + "Sunset.scr")).status,
            0);
  platform::InstanceLock held;
  // The lock name is the program's file name without its extension. The test process holds it
  // while the started programs try to run.
  ASSERT_EQ(testing::CodeOf(held.Acquire("Sunset")), 0);
  // It ends at once, and says why.
  for (const std::string& cmd :
       {Quote(kDiascope) + " play " + Quote(work_ + "Sunset.scr") + " /s", Quote(work_ + "Sunset.scr") + " /S"}) {
    const auto r = Run(cmd);
    EXPECT_EQ(r.status, 0) << cmd;
    EXPECT_EQ(r.out, "") << cmd;
    EXPECT_EQ(r.err, "diascope: the show Sunset is running already (it holds " + run_ +
                         "diascope-Sunset.lock); this start ends\n")
        << cmd;
    EXPECT_EQ(testing::ListFolder(tmp_), std::vector<std::string>{}) << cmd;
  }
  // The same program under another name is not blocked.
  ASSERT_EQ(::link((work_ + "Sunset.scr").c_str(), (work_ + "Sunrise.scr").c_str()), 0);
  // Status 1 instead of 0 shows that this start got past the lock: a hard link has the same
  // content, so the name alone decides.
  EXPECT_EQ(Run(Quote(kDiascope) + " play " + Quote(work_ + "Sunrise.scr") + " /s").status, 1);
  held.Release();
  // The same command as before now gives 1, so the held lock was what ended it early.
  const auto r = Run(Quote(kDiascope) + " play " + Quote(work_ + "Sunset.scr") + " /s");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("presentation"), std::string::npos) << r.err;
}

TEST_F(CliTest, PlayModes) {
  const std::string play = Quote(kDiascope) + " play " + Quote(work_ + "Sunset.scr");
  auto r = Run(play + " /c");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("settings dialog"), std::string::npos) << r.err;
  EXPECT_EQ(Run(play).status, 1);  // no argument: configure mode
  r = Run(play + " /p 1234");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("preview"), std::string::npos) << r.err;
  // An unknown mode ends silently with success, unlike the modes above, which fail with a message.
  r = Run(play + " /a 1234");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out + r.err, "");
  EXPECT_EQ(Run(Quote(kDiascope) + " play").status, 64);
  EXPECT_EQ(Run(Quote(kSaver) + " /a").status, 0);
}

TEST_F(CliTest, InfoOnABrokenPackage) {
  WriteFile(work_ + "Broken.scr", testing::PackagedProgram("", std::string(300, 'Q')));
  auto r = Run(Quote(kDiascope) + " info " + Quote(work_ + "Broken.scr"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("no show could be unpacked"), std::string::npos) << r.err;

  // A package whose show file raises: the error, and the JSON read before it.
  const std::string show = ReadFile(work_ + "show.bld");
  // Cutting the last 50 bytes leaves the start of the show readable, so the slides are reached
  // before the data runs out.
  WriteFile(work_ + "cut.bld", show.substr(0, show.size() - 50));
  // Packing succeeds although the show is cut; the damage surfaces when info reads it, with status
  // 2 rather than the 1 for a package that yields no show.
  ASSERT_EQ(Run(Quote(kDiascope) + " pack " + Quote(work_ + "cut.bld") + " -o " + Quote(work_ + "Cut.scr")).status, 0);
  r = Run(Quote(kDiascope) + " info " + Quote(work_ + "Cut.scr"));
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "Stream read error\n");
  EXPECT_NE(r.out.find("\"Slides\""), std::string::npos);
}

}  // namespace
}  // namespace diascope
