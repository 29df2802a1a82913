// The slide sound control through the presentation, on virtual time with
// the headless sink: carrying sounds over, their looping and volumes, the
// end of a sound a slide waits for, and the resynchronisation of a jump.
#include <gtest/gtest.h>

#include "../support/sound_fixtures.h"
#include "presentation_harness.h"

namespace diascope::testing {
namespace {

using D = TSlideDurationType;
using fixtures::Tone;
using fixtures::ToneFile;
using A = SoundAction;

// When the k-th slide change of the run put its slide on screen.
double ShownAt(const Presentation& p, size_t k) {
  const std::vector<TraceEvent> slides = const_cast<Presentation&>(p).trace().Of("slide");
  return k < slides.size() ? slides[k].t : -1;
}

// The events before `t` (a run that reaches its end stops its sounds).
std::vector<TraceEvent> Before(std::vector<TraceEvent> events, double t) {
  std::erase_if(events, [&](const TraceEvent& e) { return e.t >= t; });
  return events;
}

std::string Tone3s() { return ToneFile("three.wav", Tone{3.0, 440, 0.5}); }
std::string Tone20s() { return ToneFile("twenty.wav", Tone{20.0, 440, 0.5}); }
std::string Tone60s() { return ToneFile("sixty.wav", Tone{60.0, 440, 0.5}); }

struct Menu : PopupMenuSeam {
  std::optional<PopupChoice> Popup(ui::Loop&, TPoint) override { return PopupChoice::GoToSlide; }
};
struct GoTo : GoToSlideSeam {
  int32_t pick = 0;
  bool ShowModal(ui::Loop&, TSlideShow&, int32_t& index) override {
    index = pick;
    return true;
  }
};

std::vector<int> Values(const std::vector<TraceEvent>& events) {
  std::vector<int> out;
  for (const TraceEvent& e : events) out.push_back(e.c);
  return out;
}

// Slide 1 has a looping background sound, slides 2 and 3 none of their
// own: it plays on at volume 255; with their Loop off it no longer loops
// from slide 2 on and stops at its end, with their Loop on it keeps
// looping.
TEST(SlideSound, ALaterSlideCanSwitchLoopingOffButNeverOn) {
  for (bool later_loop : {false, true}) {
    Presentation p;
    p.EnableSound();
    SetSound(*p.AddSlide(D::sdTimeElapsed, 2000).BackSound, Tone3s(), 255, true);
    for (int i = 0; i < 3; ++i) p.AddSlide(D::sdTimeElapsed, 2000).BackSound->Loop = later_loop;
    p.Run(7500);
    const RecordingTrace& t = p.trace();
    ASSERT_EQ(t.Sounds(1, A::Start).size(), 1u) << later_loop;
    EXPECT_EQ(t.Sounds(1, A::Start)[0].t, ShownAt(p, 0));
    EXPECT_EQ(t.Sounds(1, A::Start)[0].file, "three.wav");
    EXPECT_EQ(t.Sounds(1, A::Start)[0].c, 0) << "from its start";
    if (later_loop) {
      EXPECT_TRUE(t.Sounds(1, A::Loop).empty());
      EXPECT_TRUE(t.Sounds(1, A::End).empty());
      // Its own slide sets its volume, and each later one again.
      EXPECT_EQ(Values(t.Sounds(1, A::Volume)), (std::vector<int>{255, 255, 255, 255}));
      EXPECT_GT(p.MixedPeak(7000, 7500), 0.45f);
    } else {
      ASSERT_EQ(t.Sounds(1, A::Loop).size(), 1u);
      EXPECT_EQ(t.Sounds(1, A::Loop)[0].c, 0);
      EXPECT_EQ(t.Sounds(1, A::Loop)[0].t, ShownAt(p, 1));
      ASSERT_EQ(t.Sounds(1, A::End).size(), 1u);
      EXPECT_NEAR(t.Sounds(1, A::End)[0].t, ShownAt(p, 0) + 3000, 11);
      EXPECT_EQ(p.MixedPeak(ShownAt(p, 0) + 3010, 7500), 0.0f);
    }
  }
}

// Slide 2 has no background sound of its own but fades to 0 over 3 s: the
// sound of slide 1 fades to silence in the first 3 s of slide 2, and ends.
TEST(SlideSound, ASlideWithoutASoundFadesTheOnePlaying) {
  Presentation p;
  p.EnableSound();
  SetSound(*p.AddSlide(D::sdTimeElapsed, 5000).BackSound, Tone20s());
  TSlideSound& quiet = *p.AddSlide(D::sdTimeElapsed, 5000).BackSound;
  quiet.FadeOption = TFadeOption::foFadeDown;
  quiet.FadeTime = 3000;
  quiet.Volume = 0;
  p.Run(10000);
  const double slide2 = ShownAt(p, 1);
  std::vector<int> expected;
  expected.push_back(255);  // slide 1 sets its own volume
  for (int v = 232; v >= 2; v -= 23) expected.push_back(v);
  expected.push_back(0);
  EXPECT_EQ(Values(p.trace().Sounds(1, A::Volume)), expected);
  ASSERT_EQ(p.trace().Sounds(1, A::End).size(), 1u);
  EXPECT_EQ(p.trace().Sounds(1, A::End)[0].t, slide2 + 11 * 272);
  EXPECT_GT(p.MixedPeak(slide2 - 500, slide2), 0.45f);
  EXPECT_NEAR(p.MixedPeak(slide2 + 1400, slide2 + 1600), 0.5 * 117 / 255, 0.01);
  EXPECT_EQ(p.MixedPeak(slide2 + 3000, 10000), 0.0f);
}

// A slide that waits for its foreground sound plays a looping one once and
// ends Additional_Time after the sound.
TEST(SlideSound, ASlideWaitingForItsSoundEndsAfterItOnce) {
  Presentation p;
  p.EnableSound();
  SetSound(*p.AddSlide(D::sdForeSoundEnded, 1000).ForeSound, Tone3s(), 255, true);
  p.AddSlide(D::sdTimeElapsed, 5000);
  p.Run(6000);
  const RecordingTrace& t = p.trace();
  ASSERT_EQ(t.Sounds(0, A::Start).size(), 1u);
  EXPECT_EQ(t.Sounds(0, A::Start)[0].c, 0);
  ASSERT_EQ(t.Sounds(0, A::End).size(), 1u);
  const double end = t.Sounds(0, A::End)[0].t;
  EXPECT_NEAR(end, ShownAt(p, 0) + 3000, 11);
  ASSERT_GE(t.Of("slide").size(), 2u);
  // The time runs from the end; the next slide's cut takes one frame.
  EXPECT_NEAR(t.Of("slide")[1].t, end + 1000 + 10, 1);
}

// A slide that keeps time with its background sound reads its position.
TEST(SlideSound, ASoundSyncedSlideRunsToItsTimeInTheSound) {
  Presentation p;
  p.EnableSound();
  SetSound(*p.AddSlide(D::sdTimeElapsed, 5000).BackSound, Tone20s());
  p.AddSlide(D::sdBackSoundSync, 8000);
  p.Run(12000);
  const std::vector<TraceEvent> timers = p.trace().Of("timer");
  ASSERT_GE(timers.size(), 2u);
  // At slide 2 the sound has played 5000 ms: 3000 of its 8000 are left.
  EXPECT_NEAR(timers[1].a, 3000, 1);
}

// A jump brings in the background sound a run from the start would play,
// at the position it would have reached, unless the last slide stepped
// over has made it silent.
TEST(SlideSound, AJumpStartsTheSoundsAtThePositionTheyWouldHaveReached) {
  for (uint16_t stepped_volume : {200, 0}) {
    Presentation p;
    p.EnableSound();
    Menu menu;
    GoTo go_to;
    go_to.pick = 3;
    p.parts.menu = &menu;
    p.parts.go_to = &go_to;
    p.AddSlide(D::sdTimeElapsed, 5000);
    SetSound(*p.AddSlide(D::sdTimeElapsed, 5000).BackSound, Tone60s());
    p.AddSlide(D::sdTimeElapsed, 5000).BackSound->Volume = stepped_volume;
    p.AddSlide(D::sdTimeElapsed, 5000);
    p.backend().ScheduleEvent(1000, ui::MouseButtonEvent{0, ui::TMouseButton::mbRight, 10, 10, {}, true});
    p.Run(3000);
    EXPECT_EQ(p.trace().SlideOrder(), (std::vector<int>{0, 3}));
    const std::vector<TraceEvent> starts = p.trace().Sounds(1, A::Start);
    if (stepped_volume == 0) {
      EXPECT_TRUE(starts.empty());
      continue;
    }
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].t, 1000);
    EXPECT_EQ(starts[0].c, 10000);
    // Until slide 4 is on screen, one frame later.
    EXPECT_NEAR(p.MixedPeak(1000, 1008), 0.5 * 200 / 255, 0.01);
    // Then slide 4 sets the volume of the sound it carries on.
    EXPECT_EQ(Values(Before(p.trace().Sounds(1, A::Volume), 3000)), (std::vector<int>{255}));
    EXPECT_EQ(p.trace().Sounds(1, A::Volume)[0].t, ShownAt(p, 1));
  }
}

// At the start nothing is resynchronised: the first slide's own sound
// starts when it is shown.
TEST(SlideSound, TheFirstSlidesSoundStartsWhenItIsShown) {
  Presentation p;
  p.EnableSound();
  SetSound(*p.AddSlide(D::sdTimeElapsed, 5000).ForeSound, Tone3s());
  p.Run(1000);
  ASSERT_FALSE(p.trace().Of("sound").empty());
  EXPECT_EQ(p.trace().Of("sound")[0].t, p.trace().Of("slide")[0].t);
}

// A slide whose foreground sound cannot be played leaves the background
// sound of the slide before playing and unchanged, even when it has one
// of its own.
TEST(SlideSound, AFailingForegroundSoundLeavesTheBackgroundAlone) {
  Presentation p;
  p.EnableSound();
  SetSound(*p.AddSlide(D::sdTimeElapsed, 2000).BackSound, Tone20s(), 180);
  TSlide& failing = p.AddSlide(D::sdTimeElapsed, 2000);
  SetSound(*failing.ForeSound, "/nonexistent/missing.mp3");
  SetSound(*failing.BackSound, Tone3s(), 100);
  p.Run(4000);
  const std::vector<TraceEvent> back = Before(p.trace().Sounds(1), 4000);
  ASSERT_EQ(back.size(), 2u) << "its start and slide 1's volume, nothing from slide 2";
  EXPECT_EQ(back[0].file, "twenty.wav");
  EXPECT_TRUE(p.trace().Sounds(0).empty());
  EXPECT_NEAR(p.MixedPeak(3000, 4000), 0.5 * 180 / 255, 0.01);
}

// The end of a sound the slide does not wait for only empties its slot.
TEST(SlideSound, ASoundEndingDuringASlideThatDoesNotWaitChangesNoTime) {
  Presentation p;
  p.EnableSound();
  SetSound(*p.AddSlide(D::sdTimeElapsed, 5000).ForeSound, Tone3s());
  p.AddSlide(D::sdTimeElapsed, 5000);
  p.Run(6000);
  EXPECT_EQ(p.trace().Sounds(0, A::End).size(), 1u);
  // One timer for the first slide, armed when it came, not at the sound's end.
  EXPECT_EQ(Before(p.trace().Of("timer"), ShownAt(p, 1)).size(), 1u);
  EXPECT_NEAR(ShownAt(p, 1), ShownAt(p, 0) + 5000, 1);
}

// A video slide frees the sound device: both sounds stop there.
TEST(SlideSound, AVideoSlideStopsTheSounds) {
  Presentation p;
  p.EnableSound();
  SetSound(*p.AddSlide(D::sdTimeElapsed, 2000).BackSound, Tone20s());
  p.AddSlide(D::sdTimeElapsed, 2000).FileName = "/nonexistent/clip.avi";
  p.Run(3000);
  ASSERT_GE(p.trace().Sounds(1, A::Stop).size(), 1u);
  EXPECT_EQ(p.trace().Sounds(1, A::Stop)[0].t, ShownAt(p, 1));
}

TEST(SlideSound, SilentSwitchesEverySoundOff) {
  Presentation p;
  p.EnableSound();
  p.silent = true;
  SetSound(*p.AddSlide(D::sdTimeElapsed, 2000).BackSound, Tone20s());
  SetSound(*p.AddSlide(D::sdForeSoundEnded, 500).ForeSound, Tone3s());
  p.Run(5000);
  EXPECT_TRUE(p.trace().Of("sound").empty());
  EXPECT_FALSE(p.show().Slides->Slide(0)->BackSound->Play_Sound);
  // The slide that waits for its sound finds none and goes on at once.
  ASSERT_GE(p.trace().Of("slide").size(), 3u);
  EXPECT_LT(ShownAt(p, 2) - ShownAt(p, 1), 50);
}

}  // namespace
}  // namespace diascope::testing
