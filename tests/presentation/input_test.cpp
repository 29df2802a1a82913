// Input and the screen-saver exit on virtual time.
#include <gtest/gtest.h>

#include "platform/ui/keys.h"
#include "presentation_harness.h"

namespace diascope::testing {
namespace {

using D = TSlideDurationType;

// Plays back a fixed list of verdicts and counts how often it is asked. With {false, true} the
// first call refuses and each later one accepts; an empty list accepts from the start.
class ScriptedPassword : public PasswordVerifier {
 public:
  explicit ScriptedPassword(std::vector<bool> answers) : answers_(std::move(answers)) {}
  bool Verify() override {
    ++calls;
    const bool a = answers_.empty() ? true : answers_.front();
    // The last answer is kept rather than erased, so {false} goes on refusing however many keys
    // arrive.
    if (answers_.size() > 1) answers_.erase(answers_.begin());
    return a;
  }
  int calls = 0;

 private:
  std::vector<bool> answers_;
};

// Answers without running the loop it is given, so no virtual time passes in the menu. An unset
// choice means the menu was closed without picking anything.
struct FixedMenu : PopupMenuSeam {
  std::optional<PopupChoice> choice;
  int opened = 0;
  TPoint at;
  std::optional<PopupChoice> Popup(ui::Loop&, TPoint p) override {
    ++opened;
    at = p;
    return choice;
  }
};

struct FixedGoTo : GoToSlideSeam {
  bool ok = true;
  int32_t pick = 0;
  // Starts at -2 so that a dialog that was never opened can be told from one offered -1, no
  // selection, or a real slide.
  int32_t offered = -2;
  bool ShowModal(ui::Loop&, TSlideShow&, int32_t& index) override {
    // index carries the proposed slide in and the picked one out, so it has to be saved before it
    // is overwritten.
    offered = index;
    index = pick;
    return ok;
  }
};

ui::Event Key(uint16_t key) { return ui::KeyEvent{0, key, {}, true}; }
ui::Event Move(int x, int y) { return ui::MouseMoveEvent{0, x, y, {}}; }
ui::Event Button(ui::TMouseButton b) { return ui::MouseButtonEvent{0, b, 10, 10, {}, true}; }

// Two slides of 10 s each, cut in.
void TwoSlides(Presentation& p) {
  p.AddSlide(D::sdTimeElapsed, 10000);
  p.AddSlide(D::sdTimeElapsed, 10000);
}

TEST(Input, AKeyWhileASlideWaitsClosesAtOnce) {
  Presentation p;
  TwoSlides(p);
  p.backend().ScheduleEvent(5000, Key('Q'));
  ASSERT_TRUE(p.Run());
  const auto& e = p.trace().events;
  // Stops the test here on a short trace, because e.size() - 3 is unsigned and would wrap around
  // to a huge index.
  ASSERT_GE(e.size(), 3u);
  EXPECT_EQ(e[e.size() - 3].what, "key");
  EXPECT_EQ(e[e.size() - 2].what, "stop");
  EXPECT_EQ(e.back().what, "close");
  EXPECT_EQ(e.back().t, 5000);
  EXPECT_EQ(p.trace().SlideOrder(), (std::vector<int>{0}));
}

TEST(Input, AKeyDuringATransitionEndsItAtItsNextFrameAndThenCloses) {
  Presentation p;
  p.AddSlide(D::sdTimeElapsed, 10000, kBlend, 3000);
  p.AddSlide(D::sdTimeElapsed, 10000);
  // A modifier key on its own is enough to end the show.
  p.backend().ScheduleEvent(1000, Key(ui::VK_SHIFT));
  ASSERT_TRUE(p.Run());
  const auto stop = p.trace().Of("stop");
  const auto slide = p.trace().Of("slide");
  ASSERT_EQ(stop.size(), 1u);
  ASSERT_EQ(slide.size(), 1u);
  // The key is seen at the transition's next abort query; the transition
  // ends at its next frame, drawn complete.
  EXPECT_LE(stop[0].t, 1000 + 300 + 10);
  EXPECT_LE(slide[0].t, stop[0].t + 30);
  EXPECT_LT(slide[0].c, 150);
  EXPECT_EQ(p.trace().events.back().what, "close");
  // The key comes at 1000 ms, so this bound also shows that the slide entry is logged when the
  // transition ends, not when it starts.
  EXPECT_LE(p.trace().events.back().t, slide[0].t + 10);
}

TEST(Input, TheFirstMouseMessageOnlyRecordsAndOnePixelEnds) {
  Presentation p;
  TwoSlides(p);
  p.backend().ScheduleEvent(1000, Move(5, 5));
  p.backend().ScheduleEvent(2000, Move(5, 5));
  p.backend().ScheduleEvent(3000, Move(6, 5));
  ASSERT_TRUE(p.Run());
  // Moves that do not end the show are traced too: the first only sets the reference point, the
  // second repeats it, and the third differs by one pixel in x.
  EXPECT_EQ(p.trace().Of("move").size(), 3u);
  ASSERT_EQ(p.trace().Of("stop").size(), 1u);
  EXPECT_EQ(p.trace().Of("stop")[0].t, 3000);
}

TEST(Input, ThePasswordGate) {
  struct Case {
    std::vector<bool> answers;
    std::optional<double> stop_at;
    int calls;
  };
  for (const Case& c : {Case{{false}, std::nullopt, 3},       // refused every time: the show goes on
                        Case{{false, true}, 2000.0, 2},        // cancelled, then given
                        Case{{true}, 1000.0, 1}}) {            // given at once
    Presentation p;
    TwoSlides(p);
    ScriptedPassword password(c.answers);
    p.parts.password = &password;
    // A key after the accepted one finds the show already over. With {false, true} the key at 1000
    // is refused and the one at 2000 accepted, so the key at 3000 never raises the call count
    // above 2.
    for (double t : {1000.0, 2000.0, 3000.0}) p.backend().ScheduleEvent(t, Key('A'));
    p.Run(8000);
    const auto stop = p.trace().Of("stop");
    if (c.stop_at) {
      ASSERT_EQ(stop.size(), 1u);
      EXPECT_EQ(stop[0].t, *c.stop_at);
    } else {
      EXPECT_TRUE(stop.empty());
    }
    EXPECT_EQ(password.calls, c.calls);
  }
}

TEST(Input, AnAcceptedPasswordIsNotAskedAgain) {
  Presentation p;
  p.AddSlide(D::sdTimeElapsed, 10000, kBlend, 3000);
  ScriptedPassword password({true});
  p.parts.password = &password;
  // Both keys are handled in the same abort query of the transition.
  p.backend().ScheduleEvent(1000, Key('A'));
  // The script would accept a second time as well, so only the call count below can reveal a
  // repeated question.
  p.backend().ScheduleEvent(1001, Key('B'));
  ASSERT_TRUE(p.Run());
  EXPECT_EQ(p.trace().Of("key").size(), 2u);
  EXPECT_EQ(password.calls, 1);
}

TEST(Input, ACloseRequestGoesThroughTheExitRules) {
  {
    Presentation p;
    TwoSlides(p);
    p.backend().ScheduleEvent(1000, ui::CloseRequestEvent{0});
    ASSERT_TRUE(p.Run());
    EXPECT_EQ(p.trace().events.back().t, 1000);
  }
  {
    Presentation p;
    TwoSlides(p);
    ScriptedPassword password({false});
    p.parts.password = &password;
    p.backend().ScheduleEvent(1000, ui::CloseRequestEvent{0});
    // The refused request leaves the show running until the 5000 ms limit, which is why Run
    // returns false.
    EXPECT_FALSE(p.Run(5000));
    EXPECT_EQ(password.calls, 1);
  }
}

TEST(Input, ARightClickStopsTheTimerShowsThePointerAndOpensTheMenuAtTheCentre) {
  Presentation p;
  TwoSlides(p);
  FixedMenu menu;
  p.parts.menu = &menu;
  p.backend().ScheduleEvent(1000, Button(ui::TMouseButton::mbRight));
  // The limit exceeds the 20 s both slides would take, so a timer still running would have moved
  // on to slide 1.
  EXPECT_FALSE(p.Run(30000));
  EXPECT_EQ(menu.opened, 1);
  // The click was at (10, 10), so the menu's place does not depend on where the button was
  // pressed.
  EXPECT_EQ(menu.at, (TPoint{80, 60}));
  EXPECT_EQ(p.backend().PointerPosition(), (TPoint{78, 58}));
  EXPECT_TRUE(p.backend().PointerVisible());
  // Closed without a choice: the slide stays, its timer stopped.
  EXPECT_EQ(p.trace().SlideOrder(), (std::vector<int>{0}));
  EXPECT_TRUE(p.trace().Of("stop").empty());
}

TEST(Input, MenuItemsActAsTheirKeysAndTheJumpAsksNoPassword) {
  for (PopupChoice c : {PopupChoice::Back, PopupChoice::Forward, PopupChoice::Pause, PopupChoice::Stop}) {
    Presentation p;
    TwoSlides(p);
    FixedMenu menu;
    menu.choice = c;
    p.parts.menu = &menu;
    p.backend().ScheduleEvent(1000, Button(ui::TMouseButton::mbMiddle));
    EXPECT_TRUE(p.Run());
    EXPECT_EQ(p.trace().Of("stop").size(), 1u);
  }
  Presentation p;
  TwoSlides(p);
  // A third slide lets the pick, 2, differ from slide 1, which would have come next anyway.
  p.AddSlide(D::sdTimeElapsed, 10000);
  FixedMenu menu;
  menu.choice = PopupChoice::GoToSlide;
  FixedGoTo go_to;
  go_to.pick = 2;
  ScriptedPassword password({false});
  p.parts.menu = &menu;
  p.parts.go_to = &go_to;
  p.parts.password = &password;
  p.backend().ScheduleEvent(1000, Button(ui::TMouseButton::mbRight));
  p.Run(5000);
  EXPECT_EQ(go_to.offered, 1);
  EXPECT_EQ(p.trace().SlideOrder(), (std::vector<int>{0, 2}));
  // The jump happens 10 ms after the click, not when slide 0 runs out at 10000 ms.
  EXPECT_EQ(p.trace().Of("slide")[1].t, 1010);
  EXPECT_EQ(password.calls, 0);
}

}  // namespace
}  // namespace diascope::testing

namespace diascope::testing {
namespace {

TEST(Input, TheOtherDisplaysAreBlackAndTheirInputEndsTheShow) {
  ui::HeadlessOptions options = Presentation::SmallScreen();
  options.extra_displays = {Bounds(160, 0, 100, 80)};
  Presentation p(options);
  TwoSlides(p);
  // Any colour but black will do, so the check below fails if the scheduled action never runs.
  TColor second = 0x123456;
  // The presentation window is made first, then the black one.
  p.backend().ScheduleAction(1000, [&] { second = p.backend().WindowPicture(2).pixel(5, 5); });
  p.backend().ScheduleEvent(2000, ui::MouseMoveEvent{2, 10, 10, {}});
  p.backend().ScheduleEvent(3000, ui::MouseMoveEvent{2, 11, 10, {}});
  ASSERT_TRUE(p.Run());
  EXPECT_EQ(second, clBlack);
  const auto moves = p.trace().Of("move");
  ASSERT_EQ(moves.size(), 2u);
  // In the presentation window's coordinates.
  EXPECT_EQ(moves[0].a, 170);
  EXPECT_EQ(p.trace().Of("stop")[0].t, 3000);
}

}  // namespace
}  // namespace diascope::testing
