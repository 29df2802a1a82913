// diascope transition on the masked effects: frame counts and masks.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "../support/run_tool.h"
#include "platform/graphics/png_io.h"

namespace {

using Result = diascope::fixtures::ToolRun;

Result Diascope(const std::string& args) { return diascope::fixtures::RunDiascope(args); }

// The sizes make some counts easy to check: 1024x768 in blocks of 128 is 8 x 6 = 48, and Dual
// halves that to 24. For entry 44, Smoothing=3 adds 30 frames to 1399, but with a depth of 8 the
// count is 1399 again.
TEST(MaskedTransitionCommand, InfoGivesTheFrameCounts) {
  struct Case {
    const char* args;
    const char* expect;
  } cases[] = {
      {"--entry 4 --size 1024x768 --set BlockWidth=128 --set BlockHeight=128", "\"TotalFrames\":48"},
      {"--entry 4 --size 1024x768 --set BlockWidth=128 --set BlockHeight=128 --set Dual=true", "\"TotalFrames\":24"},
      {"--entry 44 --size 800x600", "\"TotalFrames\":1399"},
      {"--entry 44 --size 800x600 --set Smoothing=3", "\"TotalFrames\":1429"},
      {"--entry 44 --size 800x600 --set Smoothing=3 --depth 8", "\"TotalFrames\":1399"},
      {"--entry 163 --size 800x600", "\"TotalFrames\":300"},
      {"--entry 165 --size 800x600", "\"TotalFrames\":480"},
      {"--entry 22 --size 800x600", "\"TotalFrames\":501"},
      {"--entry 26 --size 800x600", "\"TotalFrames\":1001"},
      {"--entry 35 --size 800x600", "\"TotalFrames\":855"},
      {"--entry 37 --size 800x600", "\"TotalFrames\":722"},
      {"--entry 72 --size 800x600", "\"TotalFrames\":2808"},
      {"--entry 90 --size 800x600", "\"TotalFrames\":702"},
      {"--entry 99 --size 800x600", "\"TotalFrames\":2207"},
      {"--entry 103 --size 800x600", "\"TotalFrames\":2007"},
      {"--entry 125 --size 800x600", "\"TotalFrames\":1404"},
      {"--entry 90 --size 800x600", "\"BaseFrames\":702"},
      {"--entry 2 --size 64x48 --seed 3", "\"RunSubStyle\":1"},
  };
  for (const auto& c : cases) {
    const Result r = Diascope(std::string("transition ") + c.args + " --info");
    // A command that fails ends the test here, while a wrong count is reported and the remaining
    // cases still run.
    ASSERT_EQ(r.status, 0) << c.args;
    EXPECT_NE(r.out.find(c.expect), std::string::npos) << c.args << ": " << r.out;
  }
}

TEST(MaskedTransitionCommand, FrameWritesTheMask) {
  // The process id in the name keeps test processes running at the same time out of each other's
  // folder.
  const auto dir = std::filesystem::temp_directory_path() / ("diascope_mask_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string out = (dir / "m.png").string();
  // The opening iris after 250 frames: the disc of radius 250 is revealed.
  ASSERT_EQ(Diascope("transition --entry 23 --size 800x600 --frame 250 --mask -o " + out).status, 0);
  auto png = diascope::platform::read_png(out);
  ASSERT_TRUE(png);
  // The low byte is enough to read a grey mask: 0 where the new picture is revealed, 255 where it
  // is not yet.
  auto gray = [&](int x, int y) { return png->pixel(x, y) & 0xFF; };
  EXPECT_EQ(gray(400, 300), 0u);
  EXPECT_EQ(gray(150, 300), 0u);
  // The centre is (400, 300), so x = 150 is exactly 250 away and inside, and 149 is just outside.
  // On the right, 650 is also 250 away but already outside: the two edges are not symmetric.
  EXPECT_EQ(gray(149, 300), 255u);
  EXPECT_EQ(gray(650, 300), 255u);
  EXPECT_EQ(gray(0, 0), 255u);
  // Only masked effects have one.
  EXPECT_EQ(Diascope("transition --entry 55 --size 40x30 --frame 1 --mask -o " + out).status, 1);
  // Asking for a mask together with --info gives status 2, unlike the 1 for an effect that has no
  // mask.
  EXPECT_EQ(Diascope("transition --entry 23 --size 40x30 --mask --info").status, 2);
  std::filesystem::remove_all(dir);
}

}  // namespace
