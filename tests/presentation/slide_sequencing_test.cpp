// The presentation's slide sequencing on virtual time.
#include <gtest/gtest.h>

#include "presentation_harness.h"

namespace diascope::testing {
namespace {

using D = TSlideDurationType;

// When the transition and the composing of the next slide take part of a
// slide's time, the timer runs only the rest; when they take longer, it is
// armed with 1 ms and the next change follows at once.
TEST(SlideSequencing, TheChangeCountsAgainstTheSlidesTime) {
  struct Case {
    int32_t additional;
    int32_t transition_ms;
    int lo, hi;  // the timer armed after the first slide
  };
  for (const Case& c : {Case{5000, 2000, 2950, 3010}, Case{1500, 2000, 1, 1}}) {
    Presentation p;
    p.AddSlide(D::sdTimeElapsed, c.additional, kBlend, c.transition_ms);
    p.AddSlide(D::sdTimeElapsed, 5000);
    p.Run(12000);
    const auto slides = p.trace().Of("slide");
    const auto timers = p.trace().Of("timer");
    ASSERT_GE(slides.size(), 2u);
    ASSERT_GE(timers.size(), 1u);
    EXPECT_GE(timers[0].a, c.lo) << c.additional;
    EXPECT_LE(timers[0].a, c.hi) << c.additional;
    EXPECT_GT(slides[0].c, 20) << "a 2 s blend paints many frames";
    // The next change begins when the slide's own time is up (or at once).
    const double change_began = 260;  // after the desktop picture (one frame) and the start pause
    const double next_change = slides[1].t - 10;  // a cut costs one frame
    EXPECT_NEAR(next_change, change_began + std::max<double>(c.additional, slides[0].t - change_began + 1), 25)
        << c.additional;
  }
}

TEST(SlideSequencing, LongTimesRunInStepsOfAMinute) {
  Presentation p;
  p.AddSlide(D::sdTimeElapsed, 150000);
  p.AddSlide(D::sdTimeElapsed, 5000);
  p.Run(152000);
  const auto timers = p.trace().Of("timer");
  ASSERT_GE(timers.size(), 3u);
  EXPECT_EQ(timers[0].a, 60000);
  EXPECT_EQ(timers[1].a, 60000);
  EXPECT_EQ(timers[2].a, 150000 - 120000 - 10);
  EXPECT_EQ(p.trace().SlideOrder(), (std::vector<int>{0, 1}));
}

TEST(SlideSequencing, EnterPressedRunsAsTwoSecondsUnlessItComesFromTheStyleSheet) {
  {
    Presentation p;
    p.AddSlide(D::sdEnterPressed, 99999);
    p.AddSlide(D::sdTimeElapsed, 5000);
    p.Run(3000);
    ASSERT_EQ(p.trace().SlideOrder(), (std::vector<int>{0, 1}));
    EXPECT_EQ(p.trace().Of("timer")[0].a, 2000 - 10);
    EXPECT_EQ(p.show().Slides->Slide(0)->Duration, D::sdTimeElapsed);
  }
  {
    Presentation p;
    TSlide& s = p.AddSlide(D::sdTimeElapsed, 1000);
    s.Style_Sheet_Options.include(TStyleSheetOptions::ssDuration);
    p.show().StyleSheet->Duration = D::sdEnterPressed;
    p.AddSlide(D::sdTimeElapsed, 1000);
    EXPECT_FALSE(p.Run(100000));
    // The first slide stays until the user ends the show.
    EXPECT_EQ(p.trace().SlideOrder(), (std::vector<int>{0}));
    EXPECT_TRUE(p.trace().Of("timer").empty());
  }
}

TEST(SlideSequencing, SchedulesSkipSlidesButNeverTheFirstOnAWrap) {
  {
    Presentation p;
    p.AddSlide(D::sdTimeElapsed, 1000);
    p.AddSlide(D::sdTimeElapsed, 1000).Schedule->DayMask = SDayOfWeek::from_byte(0);
    p.AddSlide(D::sdTimeElapsed, 1000);
    p.Run(4200);
    EXPECT_EQ(p.trace().SlideOrder(), (std::vector<int>{0, 2, 0, 2}));
  }
  {
    Presentation p;
    p.AddSlide(D::sdTimeElapsed, 1000).Schedule->DayMask = SDayOfWeek::from_byte(0);
    p.AddSlide(D::sdTimeElapsed, 1000).Schedule->DayMask = SDayOfWeek::from_byte(0);
    p.Run(3200);
    EXPECT_EQ(p.trace().SlideOrder(), (std::vector<int>{0, 0, 0}));
  }
}

TEST(SlideSequencing, OneSlideRepeatsWithItsTransition) {
  Presentation p;
  p.AddSlide(D::sdTimeElapsed, 1000, kBlend, 300);
  p.Run(3500);
  const auto slides = p.trace().Of("slide");
  ASSERT_EQ(slides.size(), 3u);
  for (const TraceEvent& s : slides) {
    EXPECT_EQ(s.a, 0);
    EXPECT_EQ(s.b, kBlend);
    EXPECT_GT(s.c, 5);
  }
}

TEST(SlideSequencing, SoundSyncWithoutASoundWaitsOneAndAHalfSeconds) {
  Presentation p;
  p.AddSlide(D::sdForeSoundSync, 20000);
  p.AddSlide(D::sdTimeElapsed, 1000);
  p.Run(2500);
  EXPECT_EQ(p.trace().Of("timer")[0].a, 1500);
  EXPECT_EQ(p.trace().SlideOrder(), (std::vector<int>{0, 1}));
}

TEST(SlideSequencing, AShowWithoutSlidesEndsAtOnce) {
  Presentation p;
  EXPECT_TRUE(p.Run(1000));
  EXPECT_TRUE(p.trace().events.empty());
}

TEST(SlideSequencing, TheScreenShowsTheDesktopFirstThenEachComposedSlide) {
  ui::HeadlessOptions options;
  options.screen = {64, 48};
  options.desktop = platform::Bitmap(64, 48);
  options.desktop.fill(0x00FF00);
  Presentation p(options);
  p.show().DesignSize = {64, 48};
  p.AddSlide(D::sdTimeElapsed, 1000).Background->Color = 0x0000FF;
  p.AddSlide(D::sdTimeElapsed, 1000).Background->Color = 0xFF0000;
  std::vector<TColor> seen;
  for (double t : {100.0, 500.0, 1500.0, 2500.0})
    p.backend().ScheduleAction(t, [&] { seen.push_back(p.backend().Screen().pixel(10, 10)); });
  p.Run(2600);
  EXPECT_EQ(seen, (std::vector<TColor>{0x00FF00, 0x0000FF, 0xFF0000, 0x0000FF}));
}

}  // namespace
}  // namespace diascope::testing
