// Video slides on virtual time: clips made by ffmpeg in the classic codecs
// play in place over the slide with their sound, the slide's own time
// follows the clip, the sound library steps aside for it, and a clip that
// cannot play ends at once.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "../support/clips.h"
#include "../support/sound_fixtures.h"
#include "presentation/presentation_video.h"
#include "presentation_harness.h"

namespace diascope::testing {
namespace {

using D = TSlideDurationType;
using A = SoundAction;
using fixtures::ClipSpec;
using fixtures::ToneAmplitude;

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
// the times `shots` after the clip begins. With `sound` the show's sound
// is on and the clip's sound goes to the sound library's output.
struct VideoShow {
  explicit VideoShow(const std::string& clip, int32_t additional_time = 500, TPoint at = {40, 30},
                     std::vector<double> shots = {}, bool sound = false)
      : watch(p, std::move(shots)) {
    if (sound) p.EnableSound();
    TSlide& v = p.AddSlide(D::sdTimeElapsed, additional_time);
    v.FileName = clip;
    v.PictureLeft = static_cast<int16_t>(at.X);
    v.PictureTop = static_cast<int16_t>(at.Y);
    v.PictureWidth = 200;
    v.PictureHeight = 150;
    p.AddSlide(D::sdTimeElapsed, 5000);
    video = std::make_unique<PresentationVideoPlayer>(p.loop(), &watch, p.audio());
    p.parts.video = video.get();
  }
  Presentation p;
  ClipWatch watch;
  std::unique_ptr<PresentationVideoPlayer> video;
};

// The level of a tone in what the sink mixed between two virtual times.
double Level(const Presentation& p, double hz, double from, double to) {
  return ToneAmplitude(p.Mixed(), static_cast<size_t>(from * 44.1), static_cast<size_t>((to - from) * 44.1), hz);
}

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
// The same with a sound track, which then times the frames.
TEST_F(VideoSlides, FramesAppearInPlaceAtTheirTimes) {
  struct Case {
    const char* codec;
    TPoint at;
    const char* sound;  // empty: none
  };
  for (const Case& c :
       {Case{"cinepak", {40, 30}, ""}, Case{"msvideo1", {110, 80}, ""}, Case{"mjpeg", {-16, 8}, ""},
        Case{"rawvideo", {100, 0}, ""}, Case{"cinepak", {40, 30}, "pcm_s16le"}, Case{"msvideo1", {110, 80}, "adpcm_ms"},
        Case{"mjpeg", {-16, 8}, "pcm_u8"}, Case{"rawvideo", {100, 0}, "pcm_s16le"}}) {
    SCOPED_TRACE(::testing::Message() << c.codec << " " << c.sound);
    ClipSpec spec{c.codec, 64, 48, 10, 10};
    spec.sound = c.sound;
    const std::string clip = Clip(spec);
    const std::vector<platform::Bitmap> frames = fixtures::DecodeClip(clip, {64, 48});
    ASSERT_EQ(frames.size(), 10u);

    // Half-way through frames 0, 4 and 9 (100 ms each).
    VideoShow show(clip, 500, c.at, {50, 450, 950}, *c.sound != 0);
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
    if (*c.sound) {
      EXPECT_GT(show.p.MixedPeak(started[0].t + 50, started[0].t + 900), 0.4f) << "the sound played";
    }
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
    EXPECT_FALSE(show.video->IsOpen());
    EXPECT_EQ(trace.SlideOrder(), (std::vector<int>{0}));
  }
}

// A clip's sound track, in the sound codecs such clips carry, plays while
// the clip does, through the same mixer as the show's sounds: the slide's
// sounds are stopped for it, and the next slide's sounds play after it.
TEST_F(VideoSlides, AClipIsHeardWhileTheSlidesSoundsStepAside) {
  const std::string pad = fixtures::ToneFile("pad300.wav", {20.0, 300, 0.25});
  const std::string tune = fixtures::ToneFile("tune500.wav", {3.0, 500, 0.25});
  struct Case {
    const char* codec;
    const char* sound;
    int rate;
    double longest;  // ms: MP3 pads the sound at both ends, and the clip plays it all
  };
  for (const Case& c : {Case{"cinepak", "pcm_s16le", 44100, 1020}, Case{"msvideo1", "adpcm_ms", 22050, 1020},
                        Case{"mjpeg", "libmp3lame", 44100, 1150}, Case{"rawvideo", "pcm_u8", 11025, 1020}}) {
    SCOPED_TRACE(c.sound);
    ClipSpec spec{c.codec, 64, 48, 10, 10};
    spec.sound = c.sound;
    spec.sample_rate = c.rate;
    const std::string clip = Clip(spec);

    Presentation p;
    p.EnableSound();
    SetSound(*p.AddSlide(D::sdTimeElapsed, 1000).BackSound, pad, 255, true);
    TSlide& v = p.AddSlide(D::sdTimeElapsed, 500);
    v.FileName = clip;
    SetSound(*p.AddSlide(D::sdTimeElapsed, 3000).ForeSound, tune);
    PresentationVideoPlayer video(p.loop(), &p.trace(), p.audio());
    p.parts.video = &video;
    p.Run(5500);

    const RecordingTrace& trace = p.trace();
    const auto slides = trace.Of("slide"), started = trace.Of("video start"), ended = trace.Of("video end");
    ASSERT_GE(slides.size(), 3u);
    ASSERT_EQ(started.size(), 1u);
    ASSERT_EQ(ended.size(), 1u);
    const double pad_at = slides[0].t, clip_at = started[0].t, clip_end = ended[0].t, tune_at = slides[2].t;
    EXPECT_GE(clip_end - clip_at, 1000);
    EXPECT_LE(clip_end - clip_at, c.longest);
    // The pad is stopped as the clip begins; the tune starts on its slide.
    ASSERT_EQ(trace.Sounds(1, A::Stop).size(), 1u);
    EXPECT_EQ(trace.Sounds(1, A::Stop)[0].t, clip_at);
    ASSERT_EQ(trace.Sounds(0, A::Start).size(), 1u);
    EXPECT_EQ(trace.Sounds(0, A::Start)[0].t, tune_at);

    EXPECT_NEAR(Level(p, 300, pad_at + 50, clip_at - 20), 0.25, 0.01) << "the pad before the clip";
    EXPECT_LT(Level(p, 1000, pad_at + 50, clip_at - 20), 0.005);
    EXPECT_NEAR(Level(p, 1000, clip_at + 60, clip_at + 900), 0.5, 0.05) << "the clip's own sound";
    EXPECT_LT(Level(p, 300, clip_at + 60, clip_at + 900), 0.005) << "no pad under the clip";
    EXPECT_EQ(p.MixedPeak(clip_end + 20, tune_at), 0.0f) << "nothing between the clip and the tune";
    EXPECT_NEAR(Level(p, 500, tune_at + 50, tune_at + 1000), 0.25, 0.01) << "the next slide's sound";
  }
}

// The clip has played out when its picture and its sound both have: a
// longer sound holds the last frame until it ends; after a shorter one the
// pictures go on by the loop's clock, on time. Each frame appears at its
// time while the sound times them. A silent show plays the clip's picture
// alone.
TEST_F(VideoSlides, AClipEndsWhenItsPictureAndItsSoundHavePlayedOut) {
  struct Case {
    double sound_seconds;
    bool silent;
    double length;  // ms, from the clip's start to its end
  };
  for (const Case& c :
       {Case{1.0, false, 1000}, Case{0.5, false, 1000}, Case{1.6, false, 1600}, Case{1.6, true, 1000}}) {
    SCOPED_TRACE(::testing::Message() << c.sound_seconds << (c.silent ? " silent" : ""));
    ClipSpec spec{"mjpeg", 64, 48, 10, 10};
    spec.sound = "pcm_s16le";
    spec.sound_seconds = c.sound_seconds;
    const std::string clip = Clip(spec);
    const std::vector<platform::Bitmap> frames = fixtures::DecodeClip(clip, {64, 48});
    ASSERT_EQ(frames.size(), 10u);

    VideoShow show(clip, 500, {40, 30}, {50, 450, 950, 1300}, true);
    show.p.Run(4000, c.silent);
    const ClipWatch& watch = show.watch;
    const auto started = watch.Of("video start"), ended = watch.Of("video end");
    ASSERT_EQ(started.size(), 1u);
    ASSERT_EQ(ended.size(), 1u);
    const double at = started[0].t;
    EXPECT_NEAR(ended[0].t - at, c.length, 15);

    // The last frame stays after the clip, while the slide does.
    ASSERT_EQ(watch.shots.size(), 4u);
    const TRect area = Bounds(40, 30, 64, 48);
    const int indices[] = {0, 4, 9, 9};
    for (size_t i = 0; i < watch.shots.size(); ++i)
      EXPECT_GT(fixtures::Psnr(watch.shots[i], area, frames[indices[i]]), 35.0) << "shot " << i;

    if (c.silent) {
      EXPECT_EQ(show.p.MixedPeak(0, 4000), 0.0f);
    } else {
      const double heard = c.sound_seconds * 1000;
      EXPECT_NEAR(Level(show.p, 1000, at + 20, at + heard - 20), 0.5, 0.01);
      EXPECT_EQ(show.p.MixedPeak(at + heard + 20, 4000), 0.0f);
    }
  }
}

}  // namespace
}  // namespace diascope::testing
