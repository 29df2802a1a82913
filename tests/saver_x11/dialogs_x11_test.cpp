// The settings dialog, the preview and the popup menu with its Go To Slide
// dialog on a virtual X display, end to end: the saver is started as a
// settings program or a session starts it, and worked with xdotool.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>

#include "../support/bmp_writer.h"
#include "../support/show_writer.h"
#include "platform/graphics/image_list.h"
#include "saver_x11_fixture.h"

// Xlib last: its macros clash with the names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace diascope::testing {
namespace {

using platform::Bitmap;

// What a command prints, or none when it fails.
std::optional<std::string> Output(const std::string& command) {
  std::FILE* p = ::popen(command.c_str(), "r");
  if (!p) return std::nullopt;
  std::string out;
  char buffer[256];
  while (const size_t n = std::fread(buffer, 1, sizeof buffer, p)) out.append(buffer, n);
  return ::pclose(p) == 0 ? std::optional<std::string>(out) : std::nullopt;
}

// Bounded polling for what the saver does on its own time.
bool Eventually(const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + kPatience;
  while (std::chrono::steady_clock::now() < until) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

class DialogsX11 : public SaverX11 {
 protected:
  void SetUp() override {
    SaverX11::SetUp();
    if (HasFatalFailure()) return;
    x_ = XOpenDisplay(display_->display().c_str());
    ASSERT_NE(x_, nullptr);
  }
  void TearDown() override {
    if (x_) XCloseDisplay(x_);
  }

  // The pixels of window `w` (the root: 0) in `rect`.
  Bitmap Read(const TRect& rect, unsigned long w = 0) {
    Bitmap out(rect.Width(), rect.Height());
    XImage* image = XGetImage(x_, w ? w : DefaultRootWindow(x_), rect.Left, rect.Top, rect.Width(), rect.Height(),
                              AllPlanes, ZPixmap);
    if (!image) return Bitmap();
    for (int y = 0; y < rect.Height(); ++y)
      for (int i = 0; i < rect.Width(); ++i) out.set_pixel_bgrx(i, y, XGetPixel(image, i, y) & 0xFFFFFF);
    XDestroyImage(image);
    return out;
  }
  bool Shows(const TRect& rect, const Bitmap& expected, unsigned long w = 0) {
    return Eventually([&] { return Read(rect, w) == expected; });
  }

  // The top-level window of that name, once it is there.
  unsigned long WindowNamed(const std::string& name) {
    const std::optional<std::string> id =
        Output("timeout 20 xdotool search --sync --onlyvisible --name '^" + name + "$'");
    return id ? std::strtoul(id->c_str(), nullptr, 10) : 0;
  }

  // A picture the toolkit draws, as the window should show it.
  Bitmap Tool(const std::string& args) {
    const std::string out = tmp_.path() + "/tool.png";
    EXPECT_EQ(Shell(kDiascope + " " + args + " -o " + out), 0) << args;
    auto b = platform::read_png(out);
    return b ? b->converted(platform::PixelFormat::pf32bit) : Bitmap();
  }

  std::string SettingsText() {
    std::ifstream in(config_.path() + "/diascope/Demo.ini");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  ::Display* x_ = nullptr;
};

TEST_F(DialogsX11, TheSettingsDialogWritesWhatOkSaysAndCancelNothing) {
  const Bitmap first = Tool("dialog setup");
  {
    Child setup({kDiascope, "play", kDemo, "/c"});
    const unsigned long w = WindowNamed("Screen Saver Setup");
    ASSERT_NE(w, 0u);
    // The window shows what the toolkit draws, both boxes checked.
    EXPECT_TRUE(Shows(Bounds(0, 0, 248, 161), first, w));
    const std::string window = " --window " + std::to_string(w) + " ";
    ASSERT_EQ(Shell("xdotool mousemove" + window + "64 30 click 1 mousemove" + window + "64 71 click 1"), 0);
    // Both cleared before Ok is pressed: the squares are those of a dialog
    // drawn with both settings off.
    const Bitmap cleared = Tool("dialog setup --silent 0 --hide 0");
    for (const TRect square : {Bounds(59, 24, 13, 13), Bounds(59, 65, 13, 13)}) {
      Bitmap want(13, 13);
      platform::copy_pixels(cleared, want, -square.Left, -square.Top);
      EXPECT_TRUE(Shows(square, want, w));
    }
    ASSERT_EQ(Shell("xdotool mousemove" + window + "71 125 click 1"), 0);
    ASSERT_TRUE(setup.Wait());
    EXPECT_TRUE(WIFEXITED(setup.status()) && WEXITSTATUS(setup.status()) == 0) << setup.status();
  }
  EXPECT_NE(SettingsText().find("Silent=0"), std::string::npos) << SettingsText();
  EXPECT_NE(SettingsText().find("HideMouseCursor=0"), std::string::npos) << SettingsText();

  // Cancel after a click changes nothing; the dialog shows the stored state.
  const std::string stored = SettingsText();
  Child setup({kDiascope, "play", kDemo, "/c"});
  const unsigned long w = WindowNamed("Screen Saver Setup");
  ASSERT_NE(w, 0u);
  EXPECT_TRUE(Shows(Bounds(0, 0, 248, 161), Tool("dialog setup --silent 0 --hide 0"), w));
  const std::string window = " --window " + std::to_string(w) + " ";
  ASSERT_EQ(Shell("xdotool mousemove" + window + "64 30 click 1 mousemove" + window + "175 125 click 1"), 0);
  ASSERT_TRUE(setup.Wait());
  EXPECT_EQ(SettingsText(), stored);
}

TEST_F(DialogsX11, ThePreviewDrawsIntoTheHostWindowUntilItIsDestroyed) {
  const Bitmap first = Tool("preview " + kDemo);
  const Bitmap second = Tool("preview " + kDemo + " --tick 1");
  ASSERT_FALSE(first == second);
  const unsigned long host = XCreateSimpleWindow(x_, DefaultRootWindow(x_), 100, 100, 152, 112, 0, 0, 0x808080);
  XMapRaised(x_, host);
  XSync(x_, False);
  Child preview({kDiascope, "play", kDemo, "/p", std::to_string(host)});
  ASSERT_TRUE(preview.started());
  // The first thumbnail at once, the next a second later (real time).
  EXPECT_TRUE(Shows(Bounds(0, 0, 152, 112), first, host));
  EXPECT_TRUE(Shows(Bounds(0, 0, 152, 112), second, host));
  EXPECT_TRUE(fs::exists(tmp_.path() + "/Demo~p"));
  XDestroyWindow(x_, host);
  XSync(x_, False);
  ASSERT_TRUE(preview.Wait());
  EXPECT_TRUE(WIFEXITED(preview.status()) && WEXITSTATUS(preview.status()) == 0) << preview.status();
  EXPECT_FALSE(fs::exists(tmp_.path() + "/Demo~p"));
}

TEST_F(DialogsX11, APreviewEndsOnATerminationSignalWithItsCleanUp) {
  // (Drawn before the saver starts: the toolkit unpacks into the same
  // folder.)
  const Bitmap first = Tool("preview " + kDemo);
  const unsigned long host = XCreateSimpleWindow(x_, DefaultRootWindow(x_), 100, 100, 152, 112, 0, 0, 0x808080);
  XMapRaised(x_, host);
  XSync(x_, False);
  Child preview({kDiascope, "play", kDemo, "/p", std::to_string(host)});
  ASSERT_TRUE(preview.started());
  ASSERT_TRUE(Shows(Bounds(0, 0, 152, 112), first, host));
  kill(preview.pid(), SIGTERM);
  ASSERT_TRUE(preview.Wait());
  EXPECT_TRUE(WIFSIGNALED(preview.status()) && WTERMSIG(preview.status()) == SIGTERM) << preview.status();
  EXPECT_FALSE(fs::exists(tmp_.path() + "/Demo~p"));
  XDestroyWindow(x_, host);
}

TEST_F(DialogsX11, APreviewWithoutAHostWindowEndsAtOnce) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"/p"}, {"/p", "0"}, {"/p", "abc"}, {"/p", "0x7ffffff0"}}) {
    std::vector<std::string> argv{kDiascope, "play", kDemo};
    argv.insert(argv.end(), args.begin(), args.end());
    Child preview(argv);
    ASSERT_TRUE(preview.Wait());
    EXPECT_TRUE(WIFEXITED(preview.status()) && WEXITSTATUS(preview.status()) == 0) << args.back();
    EXPECT_FALSE(fs::exists(tmp_.path() + "/Demo~p")) << args.back();
  }
}

// A saver of three slides cut in, red, green and blue pictures on a gray
// ground: the first for two seconds, the others for one.
class MenuX11 : public DialogsX11 {
 protected:
  void SetUp() override {
    DialogsX11::SetUp();
    if (HasFatalFailure()) return;
    fixtures::ShowHeader header;
    header.RelocateMedia = true;
    header.DesignWidth = 1024;
    header.DesignHeight = 768;
    fixtures::ShowWriter w(fixtures::Version::v70, header);
    TStyleSheet sheet;
    w.StyleSheet(sheet);
    const std::string files = tmp_.path() + "/files/";
    fs::create_directories(files);
    std::string media;
    for (const auto& [name, rgb] :
         {std::pair{"Red.bmp", 0xFF0000u}, {"Green.bmp", 0x00FF00u}, {"Blue.bmp", 0x0000FFu}}) {
      fixtures::WriteBytes(files + name, fixtures::SolidBmp(8, 6, rgb, 24));
      media += " " + files + name;
      TSlide s;
      s.FileName = std::string("C:\\Show\\") + name;
      s.Center = false;
      s.PictureLeft = 100, s.PictureTop = 100, s.PictureWidth = 600, s.PictureHeight = 400;
      s.Background->Color = RGB(0x60, 0x60, 0x60);
      s.Transition->TransitionNumber = 55;  // the cut
      s.Duration = TSlideDurationType::sdTimeElapsed;
      s.Additional_Time = rgb == 0xFF0000u ? 2000 : 1000;
      fixtures::SlideExtras x;
      x.thumbnail = fixtures::SolidBmp(60, 60, rgb, 24);
      w.Slide(s, x);
    }
    fixtures::WriteBytes(files + "Menu.bld", w.bytes());
    saver_ = tmp_.path() + "/Menu.scr";
    ASSERT_EQ(Shell(kDiascope + " pack " + files + "Menu.bld" + media + " -o " + saver_), 0);
    for (int i = 1; i <= 3; ++i) slides_.push_back(Tool("render " + saver_ + " --slide " + std::to_string(i)));
  }
  bool ScreenShows(int slide) { return Shows(Bounds(0, 0, 1024, 768), slides_[static_cast<size_t>(slide - 1)]); }
  // The menu's raised edge at the centre of the screen.
  bool MenuOpen() {
    return Eventually([&] {
      const Bitmap corner = Read(Bounds(512, 384, 2, 2));
      return corner.pixel(0, 0) == RGB(212, 208, 200) && corner.pixel(1, 1) == clWhite;
    });
  }

  std::string saver_;
  std::vector<Bitmap> slides_;
};

TEST_F(MenuX11, EscapeKeepsTheSlideAndGoToSlideJumpsWithoutAPassword) {
  Child show({kDiascope, "play", saver_, "/s"});
  ASSERT_TRUE(show.started());
  ASSERT_TRUE(ScreenShows(1));
  ASSERT_EQ(Shell("xdotool click 3"), 0);
  ASSERT_TRUE(MenuOpen());
  ASSERT_EQ(Shell("xdotool key Escape"), 0);
  // The menu is gone and the slide stays: its timer is stopped, so later
  // than its two seconds it is still there.
  ASSERT_TRUE(ScreenShows(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  EXPECT_TRUE(Read(Bounds(0, 0, 1024, 768)) == slides_[0]);
  ASSERT_TRUE(show.Running());

  // "Go To Slide...", the third item; in the dialog at (206, 206) the
  // third cell, then "&Go".
  ASSERT_EQ(Shell("xdotool click 3"), 0);
  ASSERT_TRUE(MenuOpen());
  ASSERT_EQ(Shell("xdotool mousemove 542 432 click 1"), 0);
  ASSERT_NE(WindowNamed("Go To Slide..."), 0u);
  // Only once the dialog shows the third slide's thumbnail under the
  // pointer: a click that reached the show behind it would end the show.
  ASSERT_TRUE(Eventually([&] { return Read(Bounds(425, 264, 1, 1)).pixel(0, 0) == RGB(0, 0, 255); }));
  ASSERT_EQ(Shell("xdotool mousemove 425 264 click 1 sleep 0.3 mousemove 430 362 click 1"), 0);
  EXPECT_TRUE(ScreenShows(3));
  EXPECT_TRUE(show.Running());
  ASSERT_EQ(Shell("xdotool key space"), 0);
  ASSERT_TRUE(show.Wait());
  EXPECT_TRUE(WIFEXITED(show.status()) && WEXITSTATUS(show.status()) == 0) << show.status();
  EXPECT_FALSE(fs::exists(tmp_.path() + "/Menu~s"));
}

}  // namespace
}  // namespace diascope::testing
