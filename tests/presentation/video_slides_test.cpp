// Video slides on virtual time: clips made by ffmpeg in the classic codecs
// play in place over the slide, the slide's own time follows the clip, the
// sound library steps aside for it, and a clip that cannot play ends at once.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "../support/clips.h"
#include "presentation/presentation_video.h"
#include "presentation_harness.h"

namespace diascope::testing {
namespace {

using D = TSlideDurationType;
using fixtures::ClipSpec;

// Records like the harness and, when a clip begins, keeps what the screen
// shows then and at the given times after it.
class ClipWatch : public RecordingTrace {
 public:
  ClipWatch(Presentation& p, std::vector<double> after) : RecordingTrace(p.loop()), p_(p), after_(std::move(after)) {
    p.parts.trace = this;
  }
  void VideoStarted(const std::string& name, TSize size) override {
    RecordingTrace::VideoStarted(name, size);
    before = p_.backend().Screen();
    for (double t : after_) {
      p_.backend().ScheduleAction(p_.loop().Now() + t, [this] { shots.push_back(p_.backend().Screen()); });
    }
  }
  platform::Bitmap before;
  std::vector<platform::Bitmap> shots;

 private:
  Presentation& p_;
  std::vector<double> after_;
};

// A video slide first (cut in), then a plain one; the screen is kept at
// the times `shots` after the clip begins.
struct VideoShow {
  explicit VideoShow(const std::string& clip, int32_t additional_time = 500, TPoint at = {40, 30},
                     std::vector<double> shots = {})
      : watch(p, std::move(shots)) {
    TSlide& v = p.AddSlide(D::sdTimeElapsed, additional_time);
    v.FileName = clip;
    v.PictureLeft = static_cast<int16_t>(at.X);
    v.PictureTop = static_cast<int16_t>(at.Y);
    v.PictureWidth = 200;
    v.PictureHeight = 150;
    p.AddSlide(D::sdTimeElapsed, 5000);
    p.parts.video = &video;
  }
  Presentation p;
  ClipWatch watch;
  PresentationVideoPlayer video{p.loop(), &watch};
};

platform::Bitmap Crop(const platform::Bitmap& b, const TRect& r) {
  platform::Bitmap out(r.Width(), r.Height());
  for (int y = 0; y < r.Height(); ++y)
    for (int x = 0; x < r.Width(); ++x) out.set_pixel_bgrx(x, y, b.pixel_bgrx(r.Left + x, r.Top + y));
  return out;
}

class VideoSlides : public ::testing::Test {
 protected:
  std::string Clip(const ClipSpec& spec, const std::string& name = "clip.avi") {
    const std::string path = scratch_.path() + name;
    EXPECT_TRUE(fixtures::MakeClip(path, spec)) << spec.codec;
    return path;
  }
  fixtures::ScratchFolder scratch_;
};

// Each frame appears at its time at the stored position (design pixels,
// not scaled to the 160x120 screen), at its own size, cut at the window's
// edge, over what the transition put there; the rest of the screen stays.
TEST_F(VideoSlides, FramesAppearInPlaceAtTheirTimes) {
  struct Case {
    const char* codec;
    TPoint at;
  };
  for (const Case& c :
       {Case{"cinepak", {40, 30}}, Case{"msvideo1", {110, 80}}, Case{"mjpeg", {-16, 8}}, Case{"rawvideo", {100, 0}}}) {
    SCOPED_TRACE(c.codec);
    const ClipSpec spec{c.codec, 64, 48, 10, 10};
    const std::string clip = Clip(spec);
    const std::vector<platform::Bitmap> frames = fixtures::DecodeClip(clip, {64, 48});
    ASSERT_EQ(frames.size(), 10u);

    // Half-way through frames 0, 4 and 9 (100 ms each).
    VideoShow show(clip, 500, c.at, {50, 450, 950});
    const ClipWatch& watch = show.watch;
    show.p.Run(3000);
    ASSERT_EQ(watch.shots.size(), 3u);
    const auto started = watch.Of("video start");
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].a, 64);
    EXPECT_EQ(started[0].b, 48);

    const TRect area = IntersectRect(Bounds(c.at.X, c.at.Y, 64, 48), watch.before.bounds());
    const int indices[] = {0, 4, 9};
    for (int i = 0; i < 3; ++i) {
      // Where the window cuts the clip's left or top edge, its visible
      // pixels start inside it.
      const platform::Bitmap reference = Crop(frames[indices[i]], OffsetRect(area, -c.at.X, -c.at.Y));
      EXPECT_GT(fixtures::Psnr(watch.shots[i], area, reference), 35.0) << "frame " << indices[i];
      // Outside the clip the screen shows what it showed before.
      for (int y = 0; y < 120; y += 3) {
        for (int x = 0; x < 160; x += 3) {
          if (area.Contains(x, y)) continue;
          ASSERT_EQ(watch.shots[i].pixel_bgrx(x, y), watch.before.pixel_bgrx(x, y)) << x << "," << y;
        }
      }
    }
    // The frames differ: the clip moves, it is not one picture held.
    EXPECT_LT(fixtures::Psnr(watch.shots[0], area, Crop(watch.shots[2], area)), 30.0);
  }
}

// After the clip (ten frames of 100 ms) the slide stays its own
// Additional_Time; 0 or less arms the timer with 1 ms so the show goes on.
TEST_F(VideoSlides, TheSlideStaysItsOwnTimeAfterTheClip) {
  const std::string clip = Clip({"mjpeg", 64, 48, 10, 10});
  struct Case {
    int32_t additional;
    int timer;
  };
  for (const Case& c : {Case{4000, 4000}, Case{0, 1}, Case{-5, 1}}) {
    SCOPED_TRACE(c.additional);
    VideoShow show(clip, c.additional);
    show.p.Run(6000);
    const RecordingTrace& trace = show.watch;
    const auto started = trace.Of("video start"), ended = trace.Of("video end"), slides = trace.Of("slide");
    ASSERT_EQ(started.size(), 1u);
    ASSERT_EQ(ended.size(), 1u);
    ASSERT_GE(slides.size(), 2u);
    EXPECT_NEAR(ended[0].t - started[0].t, 1000, 20);
    // The video slide arms no timer of its own until its clip has ended.
    const auto timers = trace.Of("timer");
    ASSERT_FALSE(timers.empty());
    EXPECT_EQ(timers[0].a, c.timer);
    EXPECT_EQ(timers[0].t, ended[0].t);
    EXPECT_NEAR(slides[1].t, ended[0].t + c.timer + 10, 2);
  }
}

// A clip that cannot be opened or gives no frame ends at once: the slide's
// time starts right away.
TEST_F(VideoSlides, AClipThatCannotPlayEndsAtOnce) {
  const std::string good = Clip({"msvideo1", 64, 48, 10, 10});
  const std::string junk = scratch_.path() + "junk.avi", cut = scratch_.path() + "cut.avi";
  {
    std::ofstream(junk) << std::string(3000, 'x');
    std::ifstream in(good, std::ios::binary);
    std::string head(700, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    std::ofstream(cut, std::ios::binary) << head;
  }
  for (const std::string& clip : {junk, cut, scratch_.path() + "missing.avi"}) {
    SCOPED_TRACE(clip);
    VideoShow show(clip, 700);
    show.p.Run(3000);
    const RecordingTrace& trace = show.watch;
    const auto started = trace.Of("video start"), ended = trace.Of("video end"), timers = trace.Of("timer");
    ASSERT_EQ(started.size(), 1u);
    ASSERT_EQ(ended.size(), 1u);
    ASSERT_FALSE(timers.empty());
    EXPECT_LE(ended[0].t - started[0].t, 1);
    EXPECT_EQ(timers[0].a, 700);
    EXPECT_LE(timers[0].t - started[0].t, 1);
    EXPECT_EQ(trace.SlideOrder(), (std::vector<int>{0, 1}));
  }
}

// The sound library is shut down before the clip and started again after
// it, when the show started it.
class SoundLog : public PresentationSound {
 public:
  explicit SoundLog(ui::Loop& loop) : loop_(loop) {}
  bool LoadLibrary() override { return true; }
  void InitSoundLibrary() override { calls.emplace_back(loop_.Now(), "init"); }
  void ShutdownSoundLibrary() override { calls.emplace_back(loop_.Now(), "shutdown"); }
  std::vector<std::pair<double, std::string>> calls;

 private:
  ui::Loop& loop_;
};

TEST_F(VideoSlides, TheSoundLibraryStepsAsideForTheClip) {
  VideoShow show(Clip({"cinepak", 64, 48, 10, 10}), 500);
  SoundLog sound(show.p.loop());
  show.p.parts.sound = &sound;
  show.p.Run(3000, false);
  const auto started = show.watch.Of("video start"), ended = show.watch.Of("video end");
  ASSERT_EQ(started.size(), 1u);
  ASSERT_EQ(ended.size(), 1u);
  using Call = std::pair<double, std::string>;
  // The last shutdown is the end of the show.
  EXPECT_EQ(sound.calls,
            (std::vector<Call>{{0.0, "init"}, {started[0].t, "shutdown"}, {ended[0].t, "init"}, {3000.0, "shutdown"}}));
}

// A key, or a close request, while the clip plays ends the show at once;
// the clip is closed with the window.
TEST_F(VideoSlides, InputDuringAClipEndsTheShow) {
  const std::string clip = Clip({"rawvideo", 64, 48, 30, 10});
  for (const ui::Event& e : {ui::Event{ui::KeyEvent{0, 'A', {}, true}}, ui::Event{ui::CloseRequestEvent{0}}}) {
    VideoShow show(clip);
    show.p.backend().ScheduleEvent(1000, e);
    EXPECT_TRUE(show.p.Run(10000));
    const RecordingTrace& trace = show.watch;
    const auto ended = trace.Of("video end"), closed = trace.Of("close");
    ASSERT_EQ(ended.size(), 1u);
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_NEAR(ended[0].t, 1000, 1);
    EXPECT_LT(closed[0].t, 1100);
    EXPECT_FALSE(show.video.IsOpen());
    EXPECT_EQ(trace.SlideOrder(), (std::vector<int>{0}));
  }
}

}  // namespace
}  // namespace diascope::testing
