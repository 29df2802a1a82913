/*
 * Checks how a command line picks a mode and what a start of the saver then does: its exit code,
 * which callback runs, who holds the lock and what is left in the temporary folder. SelectRunMode
 * is tested alone from a table. The fixture tests pass SaverMain arguments, a program path and a
 * SaverParts whose lambdas count their calls. The steps within a test share the counters, the
 * program file and the environment, so their order matters.
 */
#include <gtest/gtest.h>

#include "../support/show_writer.h"
#include "package_fixture.h"
#include "platform/system/instance_lock.h"
#include "platform/system/program_names.h"
#include "shell/run_mode.h"
#include "shell/saver_main.h"

namespace diascope {
namespace {

TEST(RunModeTest, FirstArgumentSelectsTheMode) {
  struct Case {
    const char* arg;
    RunMode mode;
  };
  // The rows fit one rule: skip a single leading slash or dash, then look at one letter in either
  // case. "--c" leaves "-c", whose first character selects nothing, so it runs the show.
  const Case cases[] = {
      {"", RunMode::Configure},
      {"/s", RunMode::Run},
      {"/S", RunMode::Run},
      {"-s", RunMode::Run},
      {"S", RunMode::Run},
      {"Show", RunMode::Run},
      {"/", RunMode::Run},
      {"x", RunMode::Run},
      {"--c", RunMode::Run},
      {"a", RunMode::Password},
      {"A", RunMode::Password},
      {"Abc", RunMode::Password},
      {"/a", RunMode::Password},
      {"-a", RunMode::Password},
      {"p", RunMode::Preview},
      {"Preview", RunMode::Preview},
      {"/p", RunMode::Preview},
      {"-P", RunMode::Preview},
      {"c", RunMode::Configure},
      {"/c:5678", RunMode::Configure},
      {"Config", RunMode::Configure},
      {"C:\\x", RunMode::Configure},
      {"-C", RunMode::Configure},
  };
  for (const Case& c : cases) EXPECT_EQ(SelectRunMode(c.arg), c.mode) << "'" << c.arg << "'";
}

class SaverMainTest : public testing::PackageTest {
 protected:
  void SetUp() override {
    PackageTest::SetUp();
    // This only names a file; a test that needs a packaged program writes one here. Without its
    // last four characters the name is "Sunset", which the lock uses.
    program_ = work_ + "Sunset.scr";
  }
  std::string program_;
};

TEST_F(SaverMainTest, ModesWithoutTheirPartsSaySoAndNothingIsUnpacked) {
  EXPECT_EQ(SaverMain({}, program_, {}), kExitNotShown);
  EXPECT_EQ(SaverMain({"/c:1"}, program_, {}), kExitNotShown);
  EXPECT_EQ(SaverMain({"/s"}, program_, {}), kExitNotShown);
  EXPECT_EQ(SaverMain({"/p", "1234"}, program_, {}), kExitNotShown);
  // The first argument went in as "/p" and is kept in upper case.
  EXPECT_EQ(TheCommandLine().FirstArgument, "/P");
  EXPECT_EQ(TheCommandLine().SecondArgument, "1234");
  // Password mode has no service to call and ends normally.
  EXPECT_EQ(SaverMain({"/a", "99"}, program_, {}), kExitDone);
  EXPECT_EQ(TheCommandLine().Mode, RunMode::Finished);
  EXPECT_EQ(platform::ProgramFile(), program_);
  EXPECT_EQ(testing::ListFolder(tmp_), std::vector<std::string>{});

  SaverParts parts;
  int setups = 0;
  parts.RunSetup = [&] {
    ++setups;
    return 0;
  };
  EXPECT_EQ(SaverMain({"C"}, program_, parts), 0);
  EXPECT_EQ(setups, 1);
}

TEST_F(SaverMainTest, RunModeHoldsTheLockPreviewDoesNot) {
  // A program with a small show; the runners only look at the lock.
  fixtures::ShowWriter w(fixtures::Version::v70);
  w.StyleSheet(TStyleSheet());
  testing::WriteFile(work_ + "Show.bld", w.bytes());
  testing::MakeZip(work_, work_ + "show.zip", {"Show.bld"});
  testing::WriteFile(program_, testing::PackagedProgram("", testing::ReadFile(work_ + "show.zip")));

  SaverParts parts;
  int shows = 0, previews = 0;
  // The lambda hands on the same parts, so a nested start that got past the lock would call it
  // again and push the count above one.
  parts.runners.RunShow = [&](TSlideShow&, platform::TZipMaster&) {
    ++shows;
    platform::InstanceLock other;
    EXPECT_EQ(testing::CodeOf(other.Acquire("Sunset")), platform::InstanceLock::kAlreadyHeld);
    // A second start while this one runs ends at once.
    EXPECT_EQ(SaverMain({"/s"}, program_, parts), kExitDone);
    // Another program file has a lock of its own.
    EXPECT_EQ(testing::CodeOf(other.Acquire("Sunrise")), 0);
  };
  parts.runners.RunPreview = [&](TSlideShow&, platform::TZipMaster&) {
    ++previews;
    platform::InstanceLock other;
    EXPECT_EQ(testing::CodeOf(other.Acquire("Sunset")), 0);
  };
  EXPECT_EQ(SaverMain({"/s"}, program_, parts), kExitDone);
  EXPECT_EQ(shows, 1);
  EXPECT_EQ(SaverMain({"/p", "77"}, program_, parts), kExitDone);
  EXPECT_EQ(previews, 1);

  // While someone else holds the lock, run mode starts nothing.
  platform::InstanceLock held;
  ASSERT_EQ(testing::CodeOf(held.Acquire("Sunset")), 0);
  EXPECT_EQ(SaverMain({"S"}, program_, parts), kExitDone);
  EXPECT_EQ(shows, 1);
  EXPECT_EQ(testing::ListFolder(tmp_), std::vector<std::string>{});

  // A lock file that cannot be made does not stop the show.
  held.Release();
  ::setenv("XDG_RUNTIME_DIR", (root_ + "/no such folder").c_str(), 1);
  // A regular file where the cache folder should be makes creating anything below it fail, so
  // neither place for the lock works.
  testing::WriteFile(root_ + "/a file", "");
  ::setenv("XDG_CACHE_HOME", (root_ + "/a file").c_str(), 1);
  // Fresh parts are needed, because the earlier RunShow expects the lock to be held.
  SaverParts unlocked;
  unlocked.runners.RunShow = [&](TSlideShow&, platform::TZipMaster&) { ++shows; };
  EXPECT_EQ(SaverMain({"/s"}, program_, unlocked), kExitDone);
  EXPECT_EQ(shows, 2);

  // A program file that carries no package: nothing shown.
  testing::WriteFile(program_, std::string(200, 'M'));
  // Unlike a start that finds the lock held, this one reports that nothing was shown.
  EXPECT_EQ(SaverMain({"/s"}, program_, parts), kExitNotShown);
  EXPECT_EQ(shows, 2);
}

}  // namespace
}  // namespace diascope
