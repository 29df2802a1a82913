// `diascope picture`: the JSON report, the PNG it writes and its exit
// statuses, run as the built program.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "../support/run_tool.h"
#include "platform/graphics/png_io.h"
#include "platform/images/magick_reader.h"

namespace {

using Output = diascope::fixtures::ToolRun;

// The text goes into a command line as it stands, so callers quote their own paths. That lets an
// empty name arrive as '' and be reported as a picture, while a wholly empty text counts as a
// missing argument and exits 2.
Output Picture(const std::string& args) { return diascope::fixtures::RunDiascope("picture " + args); }

class PictureCommand : public ::testing::Test {
 protected:
  // Makes the input pictures once for the whole suite. The tests share the folder and only read
  // these three files; what they write goes under other names.
  static void SetUpTestSuite() {
    // mkdtemp replaces the six X's in place, so the template has to be a writable array and not a
    // string literal.
    char tmpl[] = "/tmp/diascope-cli-XXXXXX";
    dir_ = mkdtemp(tmpl);
    // Joined with && so that the status is zero only if all three files were made. clip.mov holds
    // the single byte x: nothing but its name suggests a movie.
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
  // A missing file still gets a Kind, here 0 for none.bmp, whereas the empty name below gets null.
  // Either way the tool exits 0, so a caller has to read Status to learn of the failure.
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
  // The box is exactly a quarter of the 800 x 600 picture in both directions, so the decoded size
  // can be checked without rounding.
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

// Sets environment variables for the programs run while it lives.
class ScopedEnvironment {
 public:
  // The last argument of setenv makes it replace a value the variable already has. Child processes
  // started afterwards inherit it.
  explicit ScopedEnvironment(std::vector<std::pair<std::string, std::string>> values) : values_(std::move(values)) {
    for (const auto& [name, value] : values_) setenv(name.c_str(), value.c_str(), 1);
  }
  // Unsets the names rather than putting back earlier values, so afterwards they are absent
  // whatever they held before.
  ~ScopedEnvironment() {
    for (const auto& v : values_) unsetenv(v.first.c_str());
  }

 private:
  std::vector<std::pair<std::string, std::string>> values_;
};

// A picture the system's ImageMagick policy refuses says so, rather than
// calling a good file invalid: a coder the policy forbids, a width beyond
// its limit, and too little memory for the pixels, whether that shows while
// reading or in the colour-space change after it.
TEST_F(PictureCommand, RefusalsOfTheImageMagickPolicySaySo) {
  // The policy gets a folder of its own because MAGICK_CONFIGURE_PATH names a folder, in which
  // ImageMagick looks for policy.xml. It takes effect only in the case that sets that variable, so
  // convert can still write the SGI file here.
  const std::string sgi = dir_ + "/rose.sgi", tif = dir_ + "/gray.tif", policy = dir_ + "/policy";
  const std::string cmd = "convert rose: '" + sgi + "' && convert rose: -colorspace Gray '" + tif + "' && mkdir -p '" +
                          policy + "' && echo '<policymap><policy domain=\"coder\" rights=\"none\" pattern=\"SGI\"/>" +
                          "</policymap>' > '" + policy + "/policy.xml'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  // Map and disk are held to 1KiB because ImageMagick turns to them when memory runs out. With
  // both closed, the memory limit alone decides whether the pixels fit.
  const auto tight_memory = [](const char* memory) {
    return std::vector<std::pair<std::string, std::string>>{
        {"MAGICK_MEMORY_LIMIT", memory}, {"MAGICK_MAP_LIMIT", "1KiB"}, {"MAGICK_DISK_LIMIT", "1KiB"}};
  };
  // The built-in rose picture is 70 pixels wide, so a width limit of 16 refuses it. With 30KiB the
  // grey picture can be read and the refusal comes in the conversion; with 1KiB it comes earlier.
  const struct {
    const char* what;
    std::string file;
    std::vector<std::pair<std::string, std::string>> environment;
  } cases[] = {
      {"coder", sgi, {{"MAGICK_CONFIGURE_PATH", policy}}},
      {"width", sgi, {{"MAGICK_WIDTH_LIMIT", "16"}}},
      {"memory to read", tif, tight_memory("1KiB")},
      {"memory to convert", tif, tight_memory("30KiB")},
  };
  // Left without a closing quote, so that the message may go on after the constant.
  const std::string refused = std::string("\"Status\": 7, \"Message\": \"") + diascope::platform::kMagickPolicyRefused;
  for (const auto& c : cases) {
    // It needs a name to live to the end of the loop body, past the run. Being destroyed there, it
    // keeps one case's limits out of the next case and out of the plain loads at the end.
    const ScopedEnvironment environment(c.environment);
    const Output o = Picture("'" + c.file + "'");
    EXPECT_EQ(o.status, 0) << c.what;
    // rfind from position 0 can match only at the very start, which makes this a test of the
    // prefix.
    EXPECT_EQ(o.out.rfind("{" + refused, 0), 0u) << c.what << ": " << o.out;
  }
  // Without them, both load.
  for (const std::string& file : {sgi, tif})
    EXPECT_NE(Picture("'" + file + "'").out.find("\"Status\": 1"), std::string::npos);
}

// Faulty arguments exit 2 and print no JSON, unlike a picture that fails to load. The cases cover
// no picture or two, options without their value, a zero width, a size without a height and an
// unknown option.
TEST_F(PictureCommand, WrongArgumentsExitTwo) {
  for (const char* args :
       {"", "a.png b.png", "a.png --size", "a.png --size 0x5", "a.png --size 12", "a.png -o", "a.png --bogus"}) {
    const Output o = Picture(args);
    EXPECT_EQ(o.status, 2) << args;
    EXPECT_EQ(o.out, "") << args;
  }
}

}  // namespace
