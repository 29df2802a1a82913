/*
 * Runs the built program's transition command and checks its exit status, its JSON and the PNG
 * files it writes. The command either describes a transition with --info, writes one frame with
 * --frame, or plays it through with --run. Status 0 is success, 1 a valid request that can't be
 * carried out, and 2 faulty arguments. The tests that write files each make their own temporary
 * folder and remove it at the end.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "../support/run_tool.h"

namespace {

using Result = diascope::fixtures::ToolRun;

Result Diascope(const std::string& args) { return diascope::fixtures::RunDiascope(args); }

// The process id keeps two runs apart, and clearing the folder first means that a file found later
// was written by this test. Removing it is left to the caller.
std::filesystem::path TempDir(const std::string& name) {
  auto dir = std::filesystem::temp_directory_path() / ("diascope_cli_" + name + "_" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

TEST(TransitionCommand, InfoWorksForEveryCatalogueEntry) {
  // The catalogue runs from 0 to 165, yet larger entries are not refused outright: the run test
  // uses 200, and 256 is the first one expected to fail.
  for (int entry = 0; entry < 166; ++entry) {
    const Result r = Diascope("transition --entry " + std::to_string(entry) + " --size 64x48 --seed 7 --info");
    ASSERT_EQ(r.status, 0) << entry;
    for (const char* key : {"\"Entry\":", "\"Type\":\"tt", "\"Effect\":\"",
                            "\"Style\":", "\"SubStyle\":", "\"TotalFrames\":", "\"Passes\":", "\"Milliseconds\":3000"})
      EXPECT_NE(r.out.find(key), std::string::npos) << entry << ": " << key << " in " << r.out;
    // The comma after the number matters: without it, entry 1 would also match a report for entry
    // 16.
    EXPECT_NE(r.out.find("\"Entry\":" + std::to_string(entry) + ","), std::string::npos) << r.out;
  }
}

TEST(TransitionCommand, InfoShowsSettingsAfterScaling) {
  // 1024 x 768 image of a show made for 800 x 600: Milliseconds and the
  // pass setting are copied; the cut runs one pass whatever is asked.
  const Result r = Diascope(
      "transition --entry 55 --size 1024x768 --design 800x600 --set Milliseconds=1500 "
      "--set PassSetting=teTwoPasses --info");
  ASSERT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("\"Type\":\"ttFlickerFree\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"Effect\":\"Flicker free cut\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"Milliseconds\":1500"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"Passes\":1"), std::string::npos) << r.out;
}

TEST(TransitionCommand, FrameWritesTheSurfaceBeforeAndAfterTheCut) {
  const auto dir = TempDir("frame");
  // Frame 0 is the surface before the first step and frame 1 the surface after it. As this cut has
  // a single frame, 2 is out of range and gives status 1. The paths aren't quoted, so the
  // temporary folder must have no spaces in its name.
  ASSERT_EQ(Diascope("transition --entry 55 --size 40x30 --frame 0 -o " + (dir / "f0.png").string()).status, 0);
  ASSERT_EQ(Diascope("transition --entry 55 --size 40x30 --frame 1 -o " + (dir / "f1.png").string()).status, 0);
  ASSERT_TRUE(std::filesystem::exists(dir / "f0.png"));
  ASSERT_TRUE(std::filesystem::exists(dir / "f1.png"));
  EXPECT_NE(std::filesystem::file_size(dir / "f0.png"), 0u);
  // The cut has one frame only.
  EXPECT_EQ(Diascope("transition --entry 55 --size 40x30 --frame 2 -o " + (dir / "f2.png").string()).status, 1);
  std::filesystem::remove_all(dir);
}

TEST(TransitionCommand, RunReportsFramesAndTimeAndWritesThem) {
  const auto dir = TempDir("run");
  // With --run, -o names a folder rather than a file. The frames in it are numbered from 1 with
  // five digits.
  const Result r = Diascope("transition --entry 200 --size 40x30 --run -o " + dir.string());
  ASSERT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("{\"Frames\":1,\"Milliseconds\":"), std::string::npos) << r.out;
  EXPECT_TRUE(std::filesystem::exists(dir / "frame_00001.png"));
  std::filesystem::remove_all(dir);
}

TEST(TransitionCommand, RefusesBadArguments) {
  // These fail on the arguments alone: no action or two, a frame without an output, a zero width,
  // an unsupported depth, unknown settings or values, and --from without --to.
  for (const char* args :
       {"", "--entry 256 --info", "--entry 1", "--entry 1 --info --run", "--entry 1 --frame 3",
        "--entry 1 --size 0x10 --info", "--entry 1 --depth 24 --info", "--entry 1 --set Nope=1 --info",
        "--entry 1 --set Direction=tedSideways --info", "--entry 1 --from a.png --info"}) {
    EXPECT_EQ(Diascope(std::string("transition ") + args).status, 2) << args;
  }
  // Here the arguments are complete and only the pictures are missing, hence 1 and not 2.
  EXPECT_EQ(Diascope("transition --entry 1 --from /nonexistent/a.png --to /nonexistent/b.png --info").status, 1);
}

}  // namespace
