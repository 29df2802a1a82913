// diascope render on fixture shows and packages, run as a person would run it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "../support/bmp_writer.h"
#include "../support/show_writer.h"
#include "platform/graphics/png_io.h"

namespace diascope {
namespace {

namespace fs = std::filesystem;
using platform::Bitmap;

const std::string kTool = std::string(DIASCOPE_BUILD_DIR) + "/app/diascope";

class RenderCli : public ::testing::Test {
 protected:
  // The process id and the test's name keep tests that run side by side out of each other's
  // folders. The folder is emptied first in case an earlier process with the same id left one.
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("diascope-render-cli-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "tmp");
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  // Runs the tool with its temporary folder inside the test's own folder;
  // returns the exit status, stderr in err_.
  int run(const std::string& args) {
    // The file is overwritten by each run, so err_ describes the latest run only. LC_ALL=C keeps
    // the caller's locale from affecting the texts that are compared.
    const std::string err = path("stderr.txt");
    const std::string cmd =
        "LC_ALL=C TMPDIR='" + path("tmp") + "' '" + kTool + "' " + args + " > /dev/null 2> '" + err + "'";
    const int rc = std::system(cmd.c_str());
    std::ifstream in(err);
    err_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // A tool ended by a signal gives -1, which equals none of the statuses the tests expect.
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }

  // Records a failure without stopping the test and then returns an empty bitmap, so a size check
  // should come before pixels are read.
  Bitmap png(const std::string& name) {
    const Result<Bitmap> b = platform::read_png(path(name));
    EXPECT_TRUE(b.ok()) << name;
    return b ? *b : Bitmap();
  }

  // A show of three slides beside its pictures: 1 a red picture with a
  // caption holding the slide number and the date, 2 an overlay slide with
  // a small blue picture, 3 a slide whose picture is missing. Design size
  // 800 x 600.
  std::string make_show() {
    // The slides name files in C:\Authoring and in other letter case, while the pictures lie
    // beside the show as red.bmp and blue.bmp. The tests thus also depend on media being found by
    // bare name, ignoring case.
    fixtures::ShowHeader header;
    header.RelocateMedia = true;
    header.DesignWidth = 800;
    header.DesignHeight = 600;
    fixtures::ShowWriter w(fixtures::Version::v70, header);
    TStyleSheet sheet;
    w.StyleSheet(sheet);
    fixtures::WriteBytes(path("red.bmp"), fixtures::SolidBmp(8, 6, 0xFF0000, 24));
    fixtures::WriteBytes(path("blue.bmp"), fixtures::SolidBmp(4, 4, 0x0000FF, 24));
    {
      TSlide s;
      s.FileName = "C:\\Authoring\\Red.bmp";
      s.Center = false;
      // This covers the upper left quarter of the 800 x 600 design. At 400 x 300 it becomes 200 x
      // 150, and the rest shows the background.
      s.PictureLeft = 0, s.PictureTop = 0, s.PictureWidth = 400, s.PictureHeight = 300;
      // Green reads the same whichever end red is stored at, so byte order can't disturb the
      // comparison.
      s.Background->Color = 0x00FF00;
      s.Show_Caption = true;
      // 0xAB and 0xBB are the angle quotes around each field. A hex escape runs on over any hex
      // digit, so a field beginning with a to f would need the literal split after the escape.
      s.Caption->Lines = {"Slide \xABs\xBB on \xAByyyy-mm-dd hh:nn\xBB"};
      s.Caption->Font.Name = "Arial";
      // The caption begins at left 10 and top 500, which is 5 and 250 at half size. The background
      // probe at x 0, y 299 therefore stays clear of its text.
      s.Caption->Top = 500, s.Caption->Left = 10, s.Caption->Width = 700;
      w.Slide(s);
    }
    {
      TSlide s;
      s.FileName = "C:\\Authoring\\blue.BMP";
      s.Overlay = true;
      s.Center = false;
      s.PictureLeft = 0, s.PictureTop = 0, s.PictureWidth = 80, s.PictureHeight = 60;
      w.Slide(s);
    }
    {
      TSlide s;
      s.FileName = "C:\\Authoring\\gone.jpg";
      s.Background->Color = RGB(0, 0, 0xFF);  // blue
      w.Slide(s);
    }
    const std::string show = path("show.sho");
    fixtures::WriteBytes(show, w.bytes());
    return show;
  }

  fs::path dir_;
  std::string err_;
};

// Rows hold blue, green, red, with a fourth byte only in the 32-bit format. Nothing is range
// checked: x and y must lie inside the bitmap.
uint32_t at(const Bitmap& b, int x, int y) {
  const uint8_t* p = b.row(y) + x * (b.format() == platform::PixelFormat::pf32bit ? 4 : 3);
  return p[0] | (p[1] << 8) | (p[2] << 16);  // 0x00RRGGBB
}

TEST_F(RenderCli, ComposesOneSlideAtTheRequestedSize) {
  const std::string show = make_show();
  ASSERT_EQ(
      run("render '" + show + "' --slide 1 --size 400x300 --now '2024-02-29 13:45:00' -o '" + path("one.png") + "'"), 0)
      << err_;
  const Bitmap b = png("one.png");
  ASSERT_EQ(b.width(), 400);
  ASSERT_EQ(b.height(), 300);
  EXPECT_EQ(at(b, 10, 10), 0xFF0000u) << "the picture, scaled by one half";
  // The last picture pixel at half size, since 400 x 300 becomes 200 x 150. The next probe, at x
  // 201, leaves one column free at the edge.
  EXPECT_EQ(at(b, 199, 149), 0xFF0000u);
  EXPECT_EQ(at(b, 201, 10), 0x00FF00u) << "the background";
  EXPECT_EQ(at(b, 0, 299), 0x00FF00u);

  // Fixed time, same picture; another time changes the caption.
  ASSERT_EQ(
      run("render '" + show + "' --slide 1 --size 400x300 --now '2024-02-29 13:45:00' -o '" + path("again.png") + "'"),
      0);
  // Whole bitmaps are compared, so this also shows that composing depends on nothing but the
  // inputs and the given time.
  EXPECT_EQ(png("again.png"), b);
  ASSERT_EQ(
      run("render '" + show + "' --slide 1 --size 400x300 --now '2025-01-01 00:00:00' -o '" + path("later.png") + "'"),
      0);
  EXPECT_NE(png("later.png"), b);
}

TEST_F(RenderCli, OverlaySlidesGoOverTheUnderPicture) {
  const std::string show = make_show();
  // Half the output size in each direction, so it has to be stretched to fill 200 x 150. An even
  // grey stays the same grey under scaling.
  Bitmap under(100, 75);
  for (int y = 0; y < 75; ++y)
    for (int x = 0; x < 100; ++x) under.row32(y)[x] = 0x808080;
  ASSERT_TRUE(platform::write_png(path("under.png"), under));
  ASSERT_EQ(run("render '" + show + "' --slide 2 --size 200x150 --under '" + path("under.png") + "' -o '" +
                path("overlay.png") + "'"),
            0)
      << err_;
  const Bitmap b = png("overlay.png");
  // 200 over 800 is a quarter, so the 80 x 60 picture becomes 20 x 15. Its last pixel is 19, 14,
  // and x 20 is the first one outside.
  EXPECT_EQ(at(b, 5, 5), 0x0000FFu) << "the picture, 20 x 15";
  EXPECT_EQ(at(b, 19, 14), 0x0000FFu);
  EXPECT_EQ(at(b, 20, 14), 0x808080u) << "the under picture, stretched";
  EXPECT_EQ(at(b, 199, 149), 0x808080u);
}

TEST_F(RenderCli, MissingPicturesStillComposeAndBadRequestsFail) {
  const std::string show = make_show();
  ASSERT_EQ(run("render '" + show + "' --slide 3 -o '" + path("three.png") + "'"), 0) << err_;
  const Bitmap b = png("three.png");
  // Without --size the output is 1024 wide. The probe below looks near the middle, where only the
  // slide's own background can show.
  EXPECT_EQ(b.width(), 1024);
  EXPECT_EQ(at(b, 512, 384), 0x0000FFu);

  // Status 1 is for a well-formed request that can't be met, such as a slide past the end or a
  // show that isn't there. Status 64 is the usage error of sysexits.h.
  EXPECT_EQ(run("render '" + show + "' --slide 4 -o '" + path("x.png") + "'"), 1);
  EXPECT_NE(err_.find("has 3 slides"), std::string::npos) << err_;
  EXPECT_EQ(run("render '" + path("nothing.sho") + "' --slide 1 -o '" + path("x.png") + "'"), 1);
  // Slides count from 1, and exactly one of --slide and --sheet is required. The others are a zero
  // width, a width too large, an unreadable time, and --under with a sheet.
  for (const char* bad : {"--slide 0", "--slide 1 --sheet", "", "--slide 1 --size 0x10", "--slide 1 --size 99999x2",
                          "--slide 1 --now yesterday", "--sheet --under u.png"})
    EXPECT_EQ(run("render '" + show + "' " + bad + " -o '" + path("x.png") + "'"), 64) << bad;
  EXPECT_EQ(run("render '" + show + "' --slide 1"), 64) << "no output named";
}

TEST_F(RenderCli, ContactSheetHasEverySlideInAGrid) {
  const std::string show = make_show();
  ASSERT_EQ(run("render '" + show + "' --sheet -o '" + path("sheet.png") + "'"), 0) << err_;
  const Bitmap b = png("sheet.png");
  // Three cells of 320 x 240 with a number line of 22 under each, 8 apart.
  EXPECT_EQ(b.width(), 8 + 3 * 328);
  // 8 above, 240 of picture, 22 of number line and 8 below make 278.
  EXPECT_EQ(b.height(), 8 + 270);
  EXPECT_EQ(at(b, 8 + 10, 8 + 10), 0xFF0000u) << "slide 1's picture";
  // The last pixel of the first cell. The cells start at x 8, 336 and 664, each 320 wide plus a
  // gap of 8.
  EXPECT_EQ(at(b, 8 + 319, 8 + 239), 0x00FF00u) << "slide 1's background";
  // The cell is 0.4 of the design size, so the 80 x 60 picture takes 32 x 24 there. An offset of
  // 5, 5 is inside it and 300, 200 far outside.
  EXPECT_EQ(at(b, 336 + 5, 8 + 5), 0x0000FFu) << "slide 2 over black";
  EXPECT_EQ(at(b, 336 + 300, 8 + 200), 0u);
  EXPECT_EQ(at(b, 664 + 160, 8 + 120), 0x0000FFu) << "slide 3's background";
  bool label = false;
  // The number line covers rows 248 to 269, just under the 240 rows of picture that begin at 8.
  // One pixel unlike the sheet's 0x202020 is enough, so the check doesn't depend on the font.
  for (int x = 8; x < 328; ++x)
    for (int y = 248; y < 270; ++y) label |= at(b, x, y) != 0x202020u;
  EXPECT_TRUE(label) << "the number under slide 1";
}

TEST_F(RenderCli, PackagesExtractSlideFilesAndLeaveNothingBehind) {
  const std::string show = make_show();
  const std::string saver = std::string(DIASCOPE_BUILD_DIR) + "/app/diascope-saver";
  ASSERT_EQ(run("pack '" + show + "' '" + path("red.bmp") + "' '" + path("blue.bmp") + "' --stub '" + saver + "' -o '" +
                path("Shows.scr") + "'"),
            0)
      << err_;
  // With the loose pictures gone, the red and blue seen below can come only from the package.
  fs::remove(path("red.bmp"));
  fs::remove(path("blue.bmp"));
  ASSERT_EQ(run("render '" + path("Shows.scr") + "' --slide 1 --size 400x300 -o '" + path("pk.png") + "'"), 0) << err_;
  const Bitmap b = png("pk.png");
  EXPECT_EQ(at(b, 10, 10), 0xFF0000u) << "the picture came out of the package";
  EXPECT_EQ(at(b, 300, 10), 0x00FF00u);
  ASSERT_EQ(run("render '" + path("Shows.scr") + "' --sheet -o '" + path("pksheet.png") + "'"), 0) << err_;
  EXPECT_EQ(at(png("pksheet.png"), 336 + 5, 8 + 5), 0x0000FFu);
  // run() points TMPDIR here, so an empty folder means that packing and both renders removed
  // whatever they had put in it.
  EXPECT_TRUE(fs::is_empty(dir_ / "tmp")) << "the extraction folder is gone";
}

}  // namespace
}  // namespace diascope
