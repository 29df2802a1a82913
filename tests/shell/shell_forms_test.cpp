// The settings dialog and the preview on the headless back end.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/slide.h"
#include "document/slide_show.h"
#include "platform/graphics/image_list.h"
#include "platform/system/saver_settings.h"
#include "platform/ui/headless_backend.h"
#include "platform/ui/loop.h"
#include "shell/preview_form.h"
#include "shell/setup_form.h"

namespace diascope {
namespace {

namespace fs = std::filesystem;
using platform::Bitmap;

constexpr TColor kRed = RGB(255, 0, 0);
constexpr TColor kBlue = RGB(0, 0, 255);

// The loop takes ownership of the back end, so `backend` is a borrowed pointer that stays usable
// only as long as `loop` lives. The tests need it to schedule input and to read back what was
// painted.
struct Headless {
  explicit Headless(TSize host = {152, 112}) {
    ui::HeadlessOptions options;
    options.host_size = host;
    auto b = std::make_unique<ui::HeadlessBackend>(options);
    // The raw pointer has to be taken before the move, which leaves `b` null.
    backend = b.get();
    loop = std::make_unique<ui::Loop>(std::move(b));
  }
  ui::HeadlessBackend* backend;
  std::unique_ptr<ui::Loop> loop;
};

// --- The settings dialog ------------------------------------------------------

class SetupDialog : public ::testing::Test {
 protected:
  // Each test gets an empty settings folder of its own, so a settings file found there was written
  // by that test, and the user's real settings stay untouched.
  void SetUp() override {
    std::string t = (fs::temp_directory_path() / "diascope-setup-XXXXXX").string();
    config_ = mkdtemp(t.data());
    // The old value is copied into a string because the pointer from getenv may no longer hold it
    // after the setenv below. An unset variable is kept apart from an empty one, so that TearDown
    // can restore either.
    previous_ = getenv("XDG_CONFIG_HOME") ? std::optional<std::string>(getenv("XDG_CONFIG_HOME")) : std::nullopt;
    setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
  }
  void TearDown() override {
    if (previous_) {
      setenv("XDG_CONFIG_HOME", previous_->c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
    fs::remove_all(config_);
  }
  bool SettingsWritten() const { return fs::exists(platform::SettingsFileFor("Sunset")); }

  // Runs the dialog for "Sunset" with clicks at the centres of `targets`;
  // the boxes' states when it first showed.
  using Targets = std::function<std::vector<const ui::Control*>(TSetup&)>;
  // All input is queued before ShowModal, which then plays it in virtual time: the boxes are read
  // at 5 ms, the first target is pressed at 20 and released at 30, the second at 40 and 50. The
  // last target has to be a button that closes the dialog, since nothing else queued here ends it.
  std::pair<bool, bool> Run(const Targets& targets, ui::TModalResult want) {
    Headless h;
    TSetup setup(*h.loop, "Sunset");
    std::pair<bool, bool> first{};
    h.backend->ScheduleAction(5, [&] { first = {setup.cbxSilent.Checked, setup.cbxHideMouseCursor.Checked}; });
    double t = 10;
    for (const ui::Control* c : targets(setup)) {
      const TRect b = c->BoundsRect();
      // The click lands five pixels in from the left edge, at mid-height: for a box at (59, 22) of
      // 129 by 17 that is (64, 30).
      const int x = b.Left + 5, y = (b.Top + b.Bottom) / 2;
      h.backend->ScheduleEvent(t += 10, ui::MouseButtonEvent{0, ui::TMouseButton::mbLeft, x, y, {}, true});
      h.backend->ScheduleEvent(t += 10, ui::MouseButtonEvent{0, ui::TMouseButton::mbLeft, x, y, {}, false});
    }
    EXPECT_EQ(setup.ShowModal(), want);
    return first;
  }

  std::string config_;
  std::optional<std::string> previous_;
};

// Each click toggles a box, so the first run turns both from checked to unchecked. The second run
// clicks only the cursor box, which ends up checked again.
TEST_F(SetupDialog, OkWritesTheBoxesAndAFirstRunHasBothChecked) {
  const auto first = Run(
      [](TSetup& s) { return std::vector<const ui::Control*>{&s.cbxSilent, &s.cbxHideMouseCursor, &s.OKButton}; },
      ui::TModalResult::mrOk);
  EXPECT_EQ(first, (std::pair<bool, bool>{true, true}));
  ASSERT_TRUE(SettingsWritten());
  const platform::SaverSettings read = platform::ReadSettings("Sunset");
  EXPECT_FALSE(read.Silent);
  EXPECT_FALSE(read.HideMouseCursor);
  // The next time the dialog shows what was stored.
  const auto again = Run(
      [](TSetup& s) { return std::vector<const ui::Control*>{&s.cbxHideMouseCursor, &s.OKButton}; },
      ui::TModalResult::mrOk);
  EXPECT_EQ(again, (std::pair<bool, bool>{false, false}));
  EXPECT_TRUE(platform::ReadSettings("Sunset").HideMouseCursor);
}

// A box is toggled first, so that there is a change for Cancel to discard.
TEST_F(SetupDialog, CancelWritesNothing) {
  Run(
      [](TSetup& s) { return std::vector<const ui::Control*>{&s.cbxSilent, &s.CancelButton}; },
      ui::TModalResult::mrCancel);
  EXPECT_FALSE(SettingsWritten());
}

// The dialog is never shown here: caption, size and places must already be set once it is
// constructed.
TEST(SetupDialogLayout, CaptionSizeAndPlaces) {
  Headless h;
  TSetup setup(*h.loop, "Sunset");
  EXPECT_EQ(setup.Spec().caption, "Screen Saver Setup");
  EXPECT_EQ(setup.ClientSize(), (TSize{248, 161}));
  EXPECT_TRUE(setup.Spec().centred);
  EXPECT_EQ(setup.cbxSilent.BoundsRect(), Bounds(59, 22, 129, 17));
  EXPECT_EQ(setup.cbxHideMouseCursor.BoundsRect(), Bounds(59, 63, 129, 17));
  EXPECT_EQ(setup.OKButton.BoundsRect(), Bounds(35, 109, 73, 33));
  EXPECT_EQ(setup.CancelButton.BoundsRect(), Bounds(139, 109, 73, 33));
}

// --- The preview -----------------------------------------------------------------

class Preview : public ::testing::Test {
 protected:
  Preview() : show(nullptr, &thumbnails) {}

  // A slide on `ground` with `thumbnail` (none: without one).
  void AddSlide(TColor ground, const std::optional<Bitmap>& thumbnail) {
    auto slide = std::make_unique<TSlide>(&show);
    slide->Background->Color = ground;
    if (thumbnail) slide->ThumbnailIndex = static_cast<int16_t>(show.AddThumbnail(&*thumbnail));
    show.AddSlide(std::move(slide), show.Slides->Count());
  }
  static Bitmap Solid(TColor c) {
    Bitmap b(60, 60);
    b.fill(c);
    return b;
  }

  // Declared before `show`, which is given its address: members are destroyed in reverse order, so
  // the list outlives the show.
  platform::ImageList thumbnails;
  TSlideShow show;
};

// A 60 by 60 thumbnail on 152 by 112 starts at ((152 - 60) / 2, (112 - 60) / 2) = (46, 26) and
// ends at (105, 85). The points lie just inside and just outside two opposite corners, so a shift
// by one pixel fails.
TEST_F(Preview, TheThumbnailIsCentredOnTheBackground) {
  AddSlide(kBlue, Solid(kRed));
  AddSlide(kBlue, std::nullopt);
  const Bitmap b = PreviewPicture(show, 0, {152, 112});
  struct Pixel {
    int x, y;
    TColor want;
  };
  for (const Pixel p : {Pixel{46, 26, kRed}, Pixel{105, 85, kRed}, Pixel{45, 26, kBlue}, Pixel{46, 25, kBlue},
                        Pixel{106, 85, kBlue}, Pixel{105, 86, kBlue}, Pixel{0, 0, kBlue}, Pixel{151, 111, kBlue}})
    EXPECT_EQ(b.pixel(p.x, p.y), p.want) << p.x << "," << p.y;
  // Without a thumbnail: the background all over.
  Bitmap all_blue(152, 112);
  all_blue.fill(kBlue);
  EXPECT_TRUE(PreviewPicture(show, 1, {152, 112}) == all_blue);
}

// With the thumbnail at (46, 26), its white column falls on x = 46 and turns blue. The inner white
// pixel falls on (76, 56) and stays white, because red surrounds it and cuts it off from the
// margin.
TEST_F(Preview, WhiteOfTheThumbnailThatTouchesTheMarginTakesTheBackground) {
  // A red thumbnail with a white left column and a white pixel inside.
  Bitmap t = Solid(kRed);
  for (int y = 0; y < 60; ++y) t.set_pixel(0, y, clWhite);
  t.set_pixel(30, 30, clWhite);
  AddSlide(kBlue, t);
  const Bitmap b = PreviewPicture(show, 0, {152, 112});
  EXPECT_EQ(b.pixel(46, 40), kBlue);
  EXPECT_EQ(b.pixel(47, 40), kRed);
  EXPECT_EQ(b.pixel(76, 56), clWhite);
}

TEST_F(Preview, AHostSmallerThanTheThumbnail) {
  // Drawn at (0, 0) and cut; the fill starts on the thumbnail's first
  // pixel, so it changes something only when that pixel is white.
  Bitmap corner_white = Solid(kRed);
  // Two adjoining white pixels show that the fill spreads from the first one; the red at (2, 0)
  // stops it.
  corner_white.set_pixel(0, 0, clWhite);
  corner_white.set_pixel(1, 0, clWhite);
  AddSlide(kBlue, Solid(kRed));
  AddSlide(kBlue, corner_white);
  Bitmap all_red(40, 30);
  all_red.fill(kRed);
  EXPECT_TRUE(PreviewPicture(show, 0, {40, 30}) == all_red);
  const Bitmap b = PreviewPicture(show, 1, {40, 30});
  EXPECT_EQ(b.pixel(0, 0), kBlue);
  EXPECT_EQ(b.pixel(1, 0), kBlue);
  EXPECT_EQ(b.pixel(2, 0), kRed);
}

// The samples at 20 and 995 ms fall within the first second and see the same slide. Those at 1030,
// 2030 and 3030 each follow a change, the last one wrapping round to the first slide. Four
// pictures of three slides leave the counter at 1.
TEST_F(Preview, OnePictureAtOnceThenOneASecondUntilTheHostGoes) {
  const TColor grounds[] = {RGB(10, 0, 0), RGB(20, 0, 0), RGB(30, 0, 0)};
  for (const TColor g : grounds) AddSlide(g, std::nullopt);
  Headless h;
  TScreenSaverPreviewForm form(*h.loop, 77, show);
  ASSERT_TRUE(form.Created());
  std::vector<TColor> seen;
  // (Each picture shows once its frame is painted, 10 virtual ms.)
  for (const double t : {20.0, 995.0, 1030.0, 2030.0, 3030.0})
    h.backend->ScheduleAction(t, [&] { seen.push_back(h.backend->WindowPicture(form.Id()).pixel(10, 10)); });
  h.backend->ScheduleEvent(3500, ui::HostGoneEvent{form.Id()});
  h.loop->RunModal(form);
  EXPECT_TRUE(form.Closed());
  EXPECT_EQ(h.loop->Now(), 3500);
  EXPECT_EQ(seen, (std::vector<TColor>{grounds[0], grounds[0], grounds[1], grounds[2], grounds[0]}));
  EXPECT_EQ(form.Counter(), 1);
}

// The slide is added between the two calls, so the second can end early only because of the zero
// host. Both share one loop, whose clock and present count must still be at zero afterwards.
TEST_F(Preview, NoSlidesOrNoHostEndsAtOnce) {
  Headless h;
  RunPreview(*h.loop, show, 77);  // no slides
  AddSlide(kBlue, std::nullopt);
  RunPreview(*h.loop, show, 0);  // no host window
  EXPECT_EQ(h.loop->Now(), 0);
  EXPECT_EQ(h.backend->Presents(), 0);
}

// The whole text must be a non-zero decimal number or a hexadecimal one with 0x or 0X. The twenty
// nines exceed the 64-bit maximum of 18446744073709551615. A plain strtoull would accept "-5" and
// " 12", which must be refused here.
TEST(PreviewHost, TheSecondArgument) {
  struct Case {
    const char* text;
    std::optional<uint64_t> want;
  };
  const Case cases[] = {
      {"1234", 1234},     {"0x1a00007", 0x1a00007}, {"0X1A", 0x1A},         {"", std::nullopt},
      {"0", std::nullopt}, {"0x0", std::nullopt},   {"12ab", std::nullopt}, {"-5", std::nullopt},
      {"0x", std::nullopt}, {"99999999999999999999", std::nullopt}, {" 12", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseHostWindow(c.text), c.want) << c.text;
}

}  // namespace
}  // namespace diascope
