// `diascope picture`: the JSON report, the PNG it writes and its exit
// statuses, run as the built program.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "../support/run_tool.h"
#include "platform/graphics/png_io.h"

namespace {

using Output = diascope::fixtures::ToolRun;

Output Picture(const std::string& args) { return diascope::fixtures::RunDiascope("picture " + args); }

class PictureCommand : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char tmpl[] = "/tmp/diascope-cli-XXXXXX";
    dir_ = mkdtemp(tmpl);
    const std::string cmd = "convert -size 6x4 xc:red '" + dir_ + "/red.png' && convert -size 800x600 xc:blue '" +
                            dir_ + "/blue.jpg' && printf 'x' > '" + dir_ + "/clip.mov'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(dir_); }
  static std::string dir_;
};
std::string PictureCommand::dir_;

TEST_F(PictureCommand, ReportsALoadedPicture) {
  const Output o = Picture("'" + dir_ + "/red.png'");
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out,
            "{\"Status\": 1, \"Message\": \"\", \"Kind\": 25, \"Graphic\": \"pack\", \"Format\": \"PNG\", "
            "\"Width\": 6, \"Height\": 4}\n");
}

TEST_F(PictureCommand, FailuresStillExitZero) {
  Output o = Picture("'" + dir_ + "/none.bmp'");
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "{\"Status\": 7, \"Message\": \"File " + dir_ +
                       "/none.bmp is not available.\", \"Kind\": 0, \"Graphic\": \"none\", \"Format\": null, "
                       "\"Width\": 0, \"Height\": 0}\n");
  // An empty name is a name of no file.
  o = Picture("''");
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out,
            "{\"Status\": 7, \"Message\": \"File  is not available.\", \"Kind\": null, \"Graphic\": \"none\", "
            "\"Format\": null, \"Width\": 0, \"Height\": 0}\n");
  o = Picture("'" + dir_ + "/clip.mov'");
  EXPECT_EQ(o.status, 0);
  EXPECT_NE(o.out.find("\"Status\": 7"), std::string::npos);
  EXPECT_NE(o.out.find("does not recognize the format of"), std::string::npos);
  EXPECT_NE(o.out.find("\"Kind\": 31"), std::string::npos);
}

TEST_F(PictureCommand, SizeChoosesTheJpegScaleAndOutWritesPng) {
  const std::string png = dir_ + "/out.png";
  const Output o = Picture("'" + dir_ + "/blue.jpg' --size 200x150 -o '" + png + "'");
  EXPECT_EQ(o.status, 0);
  // The picture's own size is reported; the PNG holds the decoded quarter.
  EXPECT_NE(o.out.find("\"Graphic\": \"jpeg\", \"Format\": null, \"Width\": 800, \"Height\": 600"), std::string::npos)
      << o.out;
  const auto bitmap = diascope::platform::read_png(png);
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->width(), 200);
  EXPECT_EQ(bitmap->height(), 150);
}

TEST_F(PictureCommand, WrongArgumentsExitTwo) {
  for (const char* args :
       {"", "a.png b.png", "a.png --size", "a.png --size 0x5", "a.png --size 12", "a.png -o", "a.png --bogus"}) {
    const Output o = Picture(args);
    EXPECT_EQ(o.status, 2) << args;
    EXPECT_EQ(o.out, "") << args;
  }
}

}  // namespace
