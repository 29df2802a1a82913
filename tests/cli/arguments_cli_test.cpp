// The command-line arguments every subcommand shares: sizes and numbers are
// read the same way by all of them, and each answers bad ones with its own
// status.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../support/load_fixture.h"
#include "../support/run_tool.h"

namespace {

namespace fs = std::filesystem;
using diascope::fixtures::RunDiascope;

const std::string kDemo = std::string(DIASCOPE_BUILD_DIR) + "/demo/demo.bld";
const std::string kPicture = std::string(DIASCOPE_TEST_DATA) + "/graphics/gray16.png";

// A fresh folder for a test's output, removed when the test ends.
struct OutputFolder {
  const std::string path = diascope::fixtures::TempFolder();
  ~OutputFolder() { fs::remove_all(path); }
  std::string png() const { return path + "out.png"; }
};

// `{}` in a case stands for the size.
std::string With(std::string args, const std::string& size) { return args.replace(args.find("{}"), 2, size); }

TEST(Arguments, EverySizeOptionTakesWidthByHeightWithEitherX) {
  const OutputFolder folder;
  const std::string cases[] = {
      "info '" + kDemo + "' --screen {}",
      "picture '" + kPicture + "' --size {}",
      "render '" + kDemo + "' --slide 1 --size {} -o '" + folder.png() + "'",
      "transition --entry 55 --size {} --info",
      "transition --entry 55 --design {} --info",
      "simulate '" + kDemo + "' --screen {} --until 1000",
      "export '" + kDemo + "' --size {} --duration 100 -o '" + folder.path + "out.mp4'",
  };
  for (const std::string& c : cases) {
    for (const char* size : {"64x48", "64X48"}) EXPECT_EQ(RunDiascope(With(c, size)).status, 0) << With(c, size);
  }
}

// A number too large for 32 bits is refused, never taken modulo 2^32 (which
// would make 4294967302 a width of 6).
TEST(Arguments, NumbersPastThirtyTwoBitsAreRefusedNotWrapped) {
  const OutputFolder folder;
  const struct {
    std::string args;
    int status;
  } cases[] = {
      {"info '" + kDemo + "' --screen 4294967302x6", 64},
      {"info '" + kDemo + "' --screen 6x99999999999", 64},
      {"picture '" + kPicture + "' --size 4294967302x5", 2},
      {"render '" + kDemo + "' --slide 4294967297 -o '" + folder.png() + "'", 64},
      {"render '" + kDemo + "' --slide 1 --size 4294967302x6 -o '" + folder.png() + "'", 64},
      {"transition --entry 55 --size 4294967302x6 --info", 2},
      {"transition --entry 4294967297 --info", 2},
      {"simulate '" + kDemo + "' --screen 4294967302x6 --until 1000", 64},
      {"simulate '" + kDemo + "' --input 500:key:4294967328 --until 1000", 64},
      {"export '" + kDemo + "' --size 4294967302x6 -o '" + folder.png() + ".mp4'", 64},
      {"export '" + kDemo + "' --duration 4294967297 -o '" + folder.png() + ".mp4'", 64},
  };
  for (const auto& c : cases) EXPECT_EQ(RunDiascope(c.args).status, c.status) << c.args;
  EXPECT_FALSE(fs::exists(folder.png()));
}

}  // namespace
