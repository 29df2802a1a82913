// diascope dialog, diascope preview and the menu and Go To Slide inputs of
// diascope simulate, run as a person would run them.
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
#include "platform/graphics/system_colors.h"

namespace diascope {
namespace {

namespace fs = std::filesystem;
using platform::Bitmap;

// The tests start the built program and open the built demo package, so both must exist before
// this suite runs.
const std::string kTool = std::string(DIASCOPE_BUILD_DIR) + "/app/diascope";
const std::string kDemoSaver = std::string(DIASCOPE_BUILD_DIR) + "/demo/Demo.scr";

// The thumbnails' colours (0xRRGGBB) and the slides' background (TColor).
constexpr uint32_t kThumbs[] = {0xFF0000, 0x00FF00, 0x0000FF};
// Differs from all three thumbnail colours, so a single pixel tells thumbnail from background.
constexpr TColor kGround = RGB(0x40, 0x50, 0x60);

// Gives each test its own folder holding a nine-slide show.bld. Tests start the tool with run(),
// then look at its exit status, at out_ or at a picture read back through png().
class DialogsCli : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep tests running at the same time out of each other's
    // folders.
    dir_ = fs::temp_directory_path() / ("diascope-dialogs-cli-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process ids come round again, so a folder left by an interrupted run is cleared first.
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "tmp");
    // Nine slides, their thumbnails red, green, blue, red, ...
    fixtures::ShowWriter w(fixtures::Version::v70);
    TStyleSheet sheet;
    w.StyleSheet(sheet);
    for (int i = 0; i < 9; ++i) {
      const uint32_t rgb = kThumbs[i % 3];
      TSlide s;
      s.FileName = "C:\\Pics\\Slide.jpg";
      s.Background->Color = kGround;
      fixtures::SlideExtras x;
      // The 60 x 60 size matters: the pixel checks below rely on the thumbnail's far corner being
      // 59 pixels from its near one.
      x.thumbnail = fixtures::SolidBmp(60, 60, rgb, 24);
      w.Slide(s, x);
    }
    fixtures::WriteBytes(path("show.bld"), w.bytes());
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  // Runs the tool; the exit status, stdout in out_.
  int run(const std::string& args) {
    // Paths are single-quoted for the shell. TMPDIR points into the test's folder so that
    // leftovers can be seen there, and stderr is dropped, so a failure shows only in the status.
    const std::string cmd = "LC_ALL=C TMPDIR='" + path("tmp") + "' '" + kTool + "' " + args + " > '" + path("out.txt") +
                            "' 2> /dev/null";
    const int rc = std::system(cmd.c_str());
    std::ifstream in(path("out.txt"));
    out_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // A command that did not end by exiting gives -1, which no test expects as a status.
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }

  Bitmap png(const std::string& name) {
    const Result<Bitmap> b = platform::read_png(path(name));
    EXPECT_TRUE(b.ok()) << name;
    // One pixel format for all comparisons. An unreadable file has already failed the check above,
    // and the empty bitmap just lets the test go on.
    return b ? b->converted(platform::PixelFormat::pf32bit) : Bitmap();
  }

  static TColor Rgb(uint32_t rgb) { return RGB(rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF); }
  // The thumbnail colour of slide `index`.
  static TColor Thumb(int index) { return Rgb(kThumbs[index % 3]); }

  fs::path dir_;
  std::string out_;
};

TEST_F(DialogsCli, PreviewPictures) {
  struct Case {
    const char* args;
    int slide;  // whose thumbnail shows
    int x, y;   // its top-left corner
  };
  // The 60 x 60 thumbnail is centred: (152 - 60) / 2 = 46 and (112 - 60) / 2 = 26, or 70 and 20 in
  // a 200 x 100 picture. A tick moves on one slide, and tick 9 of nine slides is back at slide 0.
  const Case cases[] = {
      {"", 0, 46, 26},               // the first picture, 152 x 112
      {"--tick 1", 1, 46, 26},       // a second later
      {"--tick 4", 4, 46, 26},
      {"--tick 9", 0, 46, 26},       // round again
      {"--size 200x100 --tick 2", 2, 70, 20},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(run("preview '" + path("show.bld") + "' " + c.args + " -o '" + path("p.png") + "'"), 0) << c.args;
    const Bitmap b = png("p.png");
    EXPECT_EQ(b.pixel(c.x, c.y), Thumb(c.slide)) << c.args;
    // Together with the near corner and the background pixel just left of it, this pins the
    // thumbnail's place and size.
    EXPECT_EQ(b.pixel(c.x + 59, c.y + 59), Thumb(c.slide)) << c.args;
    EXPECT_EQ(b.pixel(c.x - 1, c.y), kGround) << c.args;
    EXPECT_EQ(b.pixel(0, 0), kGround) << c.args;
  }
  // Each case overwrites p.png, so this is the picture of the last one, made with --size 200x100.
  EXPECT_EQ(png("p.png").width(), 200);
}

TEST_F(DialogsCli, APreviewOfAPackageLeavesNoFolder) {
  ASSERT_EQ(run("preview '" + kDemoSaver + "' -o '" + path("p.png") + "'"), 0);
  EXPECT_EQ(png("p.png").height(), 112);
  // run() makes this folder the tool's TMPDIR, so anything unpacked there and not removed would
  // show up.
  EXPECT_TRUE(fs::is_empty(path("tmp")));
}

TEST_F(DialogsCli, TheGoToSlideDialog) {
  ASSERT_EQ(run("dialog goto '" + path("show.bld") + "' --select 1 -o '" + path("g.png") + "'"), 0);
  const Bitmap b = png("g.png");
  EXPECT_EQ(b.width(), 594);
  EXPECT_EQ(b.height(), 193);
  // The list's client area starts at (12, 18); cells are 83 wide. Cell 0's
  // thumbnail at (11, 5) in it; cell 1 selected.
  EXPECT_EQ(b.pixel(12 + 11 + 5, 18 + 5 + 5), Thumb(0));
  EXPECT_EQ(b.pixel(12 + 83 + 11 + 5, 18 + 5 + 5), Thumb(1));
  // Row 80 of a cell lies below its thumbnail, which ends at 5 + 60 = 65, so the cell's own
  // background shows: highlighted for the selected cell, plain for the other.
  EXPECT_EQ(b.pixel(12 + 83 + 5, 18 + 80), platform::ColorToRGB(platform::clHighlight));
  EXPECT_EQ(b.pixel(12 + 5, 18 + 80), platform::ColorToRGB(platform::clBtnFace));
  // The form's face around it.
  EXPECT_EQ(b.pixel(2, 2), platform::ColorToRGB(platform::clBtnFace));

  // Scrolled by a column: the first cell is the second slide, and the
  // selected ninth slide is out of view.
  ASSERT_EQ(run("dialog goto '" + path("show.bld") + "' --select 8 --scroll 1 -o '" + path("g.png") + "'"), 0);
  const Bitmap scrolled = png("g.png");
  // An explicit --scroll wins over bringing the selection into view, which the run without it
  // further down does.
  EXPECT_EQ(scrolled.pixel(12 + 11 + 5, 18 + 5 + 5), Thumb(1));
  EXPECT_EQ(scrolled.pixel(12 + 5, 18 + 80), platform::ColorToRGB(platform::clBtnFace));
  // Selecting the last slide scrolls it into view: the last six columns.
  ASSERT_EQ(run("dialog goto '" + path("show.bld") + "' --select 8 -o '" + path("g.png") + "'"), 0);
  const Bitmap last = png("g.png");
  // Nine columns with six in view leave slide 3 in the first cell.
  EXPECT_EQ(last.pixel(12 + 11 + 5, 18 + 5 + 5), Thumb(3));
  // Slide 8 is then in the sixth cell, whose left edge is 5 x 83 = 415 pixels into the list.
  EXPECT_EQ(last.pixel(12 + 5 * 83 + 5, 18 + 80), platform::ColorToRGB(platform::clHighlight));
}

TEST_F(DialogsCli, TheSettingsDialog) {
  // The check marks' top-right pixels: the boxes' squares at (59, 24) and
  // (59, 65).
  struct Case {
    const char* args;
    bool silent, hide;
  };
  // Both boxes start checked, and an option changes only its own box: --silent 0 leaves the other
  // one set.
  for (const Case& c : {Case{"", true, true}, Case{"--silent 0", false, true}, Case{"--silent 1 --hide 0", true, false}}) {
    ASSERT_EQ(run(std::string("dialog setup ") + c.args + " -o '" + path("s.png") + "'"), 0) << c.args;
    const Bitmap b = png("s.png");
    EXPECT_EQ(b.width(), 248);
    EXPECT_EQ(b.height(), 161);
    // A mark is black on a white box, so one pixel of it, here (68, 27), tells whether the box is
    // checked.
    EXPECT_EQ(b.pixel(59 + 9, 24 + 3), c.silent ? clBlack : clWhite) << c.args;
    EXPECT_EQ(b.pixel(59 + 9, 65 + 3), c.hide ? clBlack : clWhite) << c.args;
  }
}

TEST_F(DialogsCli, ExitStatuses) {
  const std::string show = "'" + path("show.bld") + "'";
  // Appended to most bad command lines, so that they are refused for the mistake under test and
  // not for a lacking -o.
  const std::string out = " -o '" + path("x.png") + "'";
  // Status 64 answers a command line that is wrong in itself, 1 a well-formed one whose input is
  // missing or whose output cannot be written.
  const struct {
    std::string args;
    int status;
  } cases[] = {
      {"dialog", 64},
      {"dialog other" + out, 64},
      {"dialog setup", 64},
      {"dialog setup --silent 2" + out, 64},
      {"dialog setup --select 1" + out, 64},
      {"dialog goto" + out, 64},
      {"dialog goto " + show + " --scroll -1" + out, 64},
      {"preview " + show, 64},
      {"preview " + show + " --size 0x5" + out, 64},
      {"preview " + show + " --tick -1" + out, 64},
      {"preview" + out, 64},
      {"preview '" + path("missing.scr") + "'" + out, 1},
      {"dialog goto '" + path("missing.scr") + "'" + out, 1},
      {"preview " + show + " -o '" + path("no/such/x.png") + "'", 1},
      {"dialog setup -o '" + path("no/such/x.png") + "'", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.args), c.status) << c.args;
  // The refused runs must not leave a picture behind either.
  EXPECT_FALSE(fs::exists(path("x.png")));
}

TEST_F(DialogsCli, SimulateChoosesInTheMenuAndTheDialog) {
  // The right click at 1000 opens the menu and the choice at 1100 opens the dialog; each run below
  // adds its own answer at 1200. The closing space separates that answer from the rest.
  const std::string base = "simulate '" + path("show.bld") + "' --until 4000 --input 1000:button:right " +
                           "--input '1100:menu:Go To Slide...' ";
  ASSERT_EQ(run(base + "--input 1200:goto:2"), 0);
  EXPECT_NE(out_.find("{\"t\":1100,\"event\":\"menu\",\"item\":\"Go To Slide...\"}\n"), std::string::npos) << out_;
  const size_t go_to = out_.find("{\"t\":1200,\"event\":\"goto\",\"index\":2}\n");
  ASSERT_NE(go_to, std::string::npos) << out_;
  // Searched from the goto event onwards, so that a slide 2 shown before the choice would not
  // count.
  EXPECT_NE(out_.find("\"event\":\"slide\",\"index\":2,", go_to), std::string::npos) << out_;
  ASSERT_EQ(run(base + "--input 1200:goto:cancel"), 0);
  // Cancelling is still logged as a goto event, with -1 in place of a slide index.
  EXPECT_NE(out_.find("{\"t\":1200,\"event\":\"goto\",\"index\":-1}\n"), std::string::npos) << out_;
  EXPECT_EQ(run(base + "--input 1200:goto:x"), 64);
}

}  // namespace
}  // namespace diascope
