/*
 * Checks the transition engine on simulated time: stopwatch, dirty rectangles, direction and pass
 * rules, frame pacing, aborting, painting and picture capture. A manual clock stands in for real
 * time, so a pass of three seconds is measured without waiting for it. Most tests build a Stage,
 * whose control changes from the old to the new colour right after Prepare, and run a ProbeEffect
 * through Execute. The probe spends clock time in each frame and logs what the engine handed it,
 * while the control logs what happened to its surface. The assertions compare these two logs.
 * Being prepared is a state shared by all effects, so an effect left prepared would make a later
 * Prepare fail.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

#include "common/row_pool.h"
#include "platform/graphics/display_settings.h"
#include "platform/graphics/system_colors.h"
#include "transitions/transition_effect.h"

namespace diascope {
namespace {

using platform::Bitmap;
using platform::TRect;
using D = TTEEffectDirection;

constexpr uint32_t kOld = 0x00102030;  // what the control shows first
constexpr uint32_t kNew = 0x00A0B0C0;  // what it shows when Execute runs

void Fill(Bitmap& b, uint32_t pixel) {
  for (int y = 0; y < b.height(); ++y) std::fill(b.row32(y), b.row32(y) + b.width(), pixel);
}

// Compares all 32 bits, the unused top byte included, so the expected value must have that byte as
// the fill wrote it. A bitmap without pixels passes.
bool AllPixels(const Bitmap& b, uint32_t pixel) {
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x)
      if (b.row32(y)[x] != pixel) return false;
  return true;
}

int Count(const std::vector<SurfaceEvent>& events, SurfaceEvent::Kind kind) {
  return static_cast<int>(
      std::count_if(events.begin(), events.end(), [&](const SurfaceEvent& e) { return e.kind == kind; }));
}

// The order of the fields is that of the braces in the expectations: {4, 3, 1} is frame 4, reached
// by a step of 3 from frame 1. The defaulted comparison lets whole vectors of calls be compared at
// once.
struct FrameCall {
  int current, step, last;
  bool operator==(const FrameCall&) const = default;
};

// A timed effect on a simulated machine: each frame costs `frame_cost`
// milliseconds of the manual clock. It draws row `CurrentFrame - 1` of the
// destination into its work picture and reports that row as changed.
class ProbeEffect : public TTimedTransitionEffect {
 public:
  // The engine and the probe must share one clock: the loop plans with the time that ExecuteFrame
  // spends on it. The effect keeps the bare pointer and does not own the clock.
  ProbeEffect(ManualClock* clock, int frames, double frame_cost) : clock_(clock), frames_(frames), cost_(frame_cost) {
    SetClock(clock);
    SetAllowedDirections(kAxisDirections, D::tedDown);
  }

  std::string Description() const override { return "Probe"; }
  bool NeedsWorkPicture() const override { return true; }

  // Runs once for each pass that starts, so entry 0 of the vectors filled here belongs to the
  // first pass and entry 1 to the second. The first pixel is enough to tell the pictures apart,
  // since the tests fill them with one colour.
  void Initialize(TTETransitionData& Data, int& TotalFrames) override {
    TTimedTransitionEffect::Initialize(Data, TotalFrames);
    ++initialized;
    reversed_in_pass.push_back(EffectiveReversed());
    direction_in_pass.push_back(EffectiveDirection());
    dst_in_pass.push_back(Data.Dst->row32(0)[0]);
    src_in_pass.push_back(Data.Src ? Data.Src->row32(0)[0] : 0xFFFFFFFFu);
    // The work picture starts as the outgoing picture, so rows that no frame has drawn yet still
    // hold the old pixels.
    CopyPixels(*Data.Src, TRect{0, 0, Data.Width, Data.Height}, *Data.Bitmap, 0, 0);
    pass_start.push_back(clock_->Peek());
    // The count includes the closing frame that shows the destination, which the engine paints
    // itself: 255 here leads to at most 254 calls of ExecuteFrame.
    TotalFrames = frames_;
  }
  void Finalize(TTETransitionData& Data) override {
    ++finalized;
    pass_end.push_back(clock_->Peek());
    TTimedTransitionEffect::Finalize(Data);
  }
  // The call is logged and its cost spent before the possible throw, so a failing frame still
  // appears in `calls`.
  void ExecuteFrame(TTETransitionData& Data, int CurrentFrame, int Step, int, int LastExecutedFrame) override {
    calls.push_back({CurrentFrame, Step, LastExecutedFrame});
    pooled.push_back(Data.Pool != nullptr);
    clock_->Advance(cost_);
    if (throw_at_frame == CurrentFrame) throw std::runtime_error("frame failed");
    // Frames count from 1 and rows from 0. Tests run far more frames than the picture has rows, so
    // later frames redraw the last row: with 12 rows, frame 5 draws row 4 and frame 200 draws row
    // 11.
    const int y = std::min(CurrentFrame - 1, Data.Height - 1);
    CopyPixels(*Data.Dst, TRect{0, y, Data.Width, y + 1}, *Data.Bitmap, 0, y);
    UpdateRect = TRect{0, y, Data.Width, y + 1};
    if (exclude) ExcludedRect = TRect{0, y, 1, y + 1};
    // Two single pixels with a gap at x = 1, although the whole row was drawn above. The gap shows
    // whether the engine paints from the list or from UpdateRect. The picture must be at least 3
    // pixels wide.
    if (dirty) {
      DirtyRects->Add(TRect{0, y, 1, y + 1});
      DirtyRects->Add(TRect{2, y, 3, y + 1});
    }
  }

  std::vector<FrameCall> calls;
  std::vector<bool> pooled;  // per frame: the frame had the pool
  std::vector<bool> reversed_in_pass;
  std::vector<D> direction_in_pass;
  std::vector<uint32_t> dst_in_pass, src_in_pass;
  std::vector<double> pass_start, pass_end;
  int initialized = 0, finalized = 0;
  // Frame numbers start at 1, so -1 matches no frame.
  int throw_at_frame = -1;
  bool exclude = false, dirty = false;

 private:
  ManualClock* clock_;
  int frames_;
  double cost_;
};

// The control shows kOld when the effect is prepared and kNew when it runs.
struct Stage {
  // The third argument is the control's own colour, which the two-pass tests meet again as the
  // default intermediate picture.
  explicit Stage(int w = 16, int h = 12) : control(w, h, 0x00FF00) { Fill(control.Picture(), kOld); }
  bool Prepare(TTransitionEffect& e) {
    const bool ok = e.Prepare(control, control.ClientRect());
    // Must follow e.Prepare: the source picture is normally captured there, and the destination is
    // read from the control when Execute runs. Filled earlier, both pictures would be the new one.
    Fill(control.Picture(), kNew);
    return ok;
  }
  BitmapControl control;
};

// Time before the first Start and during a pause does not count: of the 116 ms that pass, 10
// before the pause and 1 after it remain. Start after Pause goes on from the old total, while
// Reset both clears the total and stops the watch.
TEST(TTEChrono, StopsRunsPausesAndResets) {
  ManualClock clock;
  TTEChrono c(&clock);
  EXPECT_EQ(c.Elapsed(), 0.0);
  clock.Advance(5);
  c.Start();
  clock.Advance(10);
  EXPECT_EQ(c.Elapsed(), 10.0);
  c.Pause();
  clock.Advance(100);
  EXPECT_EQ(c.Elapsed(), 10.0);
  c.Start();
  clock.Advance(1);
  EXPECT_EQ(c.Elapsed(), 11.0);
  c.Reset();
  EXPECT_EQ(c.Elapsed(), 0.0);
  EXPECT_FALSE(c.Running());
}

TEST(TTEChrono, NewStopwatchesReadTheInstalledClock) {
  ManualClock virtual_time;
  SetProcessClock(&virtual_time);
  TTEChrono c;
  TFlickerFreeTransition cut;
  // The installed clock is a local variable, so the process must stop pointing to it before the
  // test ends. The stopwatch and the effect keep the clock they picked up when they were
  // constructed, as the checks below show.
  SetProcessClock(nullptr);
  EXPECT_EQ(c.Clock(), &virtual_time);
  EXPECT_EQ(cut.Clock(), &virtual_time);
  c.Start();
  virtual_time.Advance(42);
  EXPECT_EQ(c.Elapsed(), 42.0);
  EXPECT_NE(&ProcessClock(), &virtual_time);
}

// Without ClipToBounds even a rectangle wholly outside the bounds is kept as given. With it, the
// first rectangle is cut at 10 and the second, which has nothing left inside, is not added at all.
TEST(TFCDirtyRects, ClipsToTheBoundsOnlyWhenAsked) {
  TFCDirtyRects list(TRect{0, 0, 10, 10});
  list.Add(TRect{5, 5, 20, 20});
  list.Add(TRect{30, 30, 40, 40});
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Get(0), (TRect{5, 5, 20, 20}));
  list.Clear();
  list.ClipToBounds = true;
  list.Add(TRect{5, 5, 20, 20});
  list.Add(TRect{30, 30, 40, 40});
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Get(0), (TRect{5, 5, 10, 10}));
  list.Set(0, TRect{1, 1, 2, 2});
  EXPECT_EQ(list.Get(0), (TRect{1, 1, 2, 2}));
  EXPECT_TRUE(list.ClearAfterPaint);
}

// A refused direction leaves the last accepted one in place; it does not go back to the default.
// That is why the stored bytes below are checked against tedLeft and not tedDown.
TEST(TransitionEffect, DirectionsOutsideTheAcceptedSetAreIgnored) {
  ManualClock clock;
  ProbeEffect e(&clock, 10, 0);
  EXPECT_EQ(e.Direction(), D::tedDown);
  e.SetDirection(D::tedIn);
  EXPECT_EQ(e.Direction(), D::tedDown);
  e.SetDirection(D::tedNone);
  EXPECT_EQ(e.Direction(), D::tedDown);
  e.SetDirection(D::tedLeft);
  EXPECT_EQ(e.Direction(), D::tedLeft);
  // Bytes past the enumeration, as a damaged show file may store them, are
  // in no set, however large.
  for (int stored : {11, 15, 16, 31, 32, 200, 255}) {
    const auto d = static_cast<D>(stored);
    EXPECT_FALSE(kAllDirections.contains(d)) << stored;
    e.SetDirection(d);
    EXPECT_EQ(e.Direction(), D::tedLeft) << stored;
  }

  // The cut does not take the direction offered here and stays at tedNone, whose opposite is
  // tedNone again.
  TFlickerFreeTransition cut;
  cut.SetDirection(D::tedRight);
  EXPECT_EQ(cut.Direction(), D::tedNone);
  EXPECT_EQ(cut.ReversedDirection(), D::tedNone);
}

TEST(TransitionEffect, OppositeDirections) {
  // The effect accepting every direction lets us read the whole table.
  struct AllWays : ProbeEffect {
    using ProbeEffect::ProbeEffect;
    // Replaces the narrower set chosen by the probe's constructor. With that set, SetDirection
    // would ignore values such as tedIn and the table would be read for a stale direction.
    void AcceptAll() { SetAllowedDirections(kAllDirections, D::tedRight); }
  };
  ManualClock clock;
  AllWays e(&clock, 1, 0);
  e.AcceptAll();
  const std::pair<D, D> pairs[] = {{D::tedRight, D::tedLeft},
                                   {D::tedDown, D::tedUp},
                                   {D::tedDownRight, D::tedUpLeft},
                                   {D::tedDownLeft, D::tedUpRight},
                                   {D::tedIn, D::tedOut}};
  // Each pair is tried both ways, so five pairs cover ten directions and show that reversing twice
  // leads back to the start.
  for (auto [a, b] : pairs) {
    e.SetDirection(a);
    EXPECT_EQ(e.ReversedDirection(), b);
    e.SetDirection(b);
    EXPECT_EQ(e.ReversedDirection(), a);
  }
}

TEST(TransitionEffect, PassCountFollowsTheSettingAndTheDisplay) {
  ManualClock clock;
  ProbeEffect e(&clock, 1, 0);
  EXPECT_EQ(e.PassCount(), 1);
  e.SetPassSetting(TTEPassSettingType::teTwoPasses);
  EXPECT_EQ(e.PassCount(), 2);
  e.SetPassSetting(TTEPassSettingType::tePaletteDependent);
  EXPECT_EQ(e.PassCount(), 1);
  // The display changes after the setting was made and the count still follows, so PassCount looks
  // at the display when it is asked.
  platform::ScopedDisplaySettings palette(8, true);
  EXPECT_EQ(e.PassCount(), 2);
}

TEST(TransitionEffect, OnlyOneEffectIsPreparedAtATime) {
  Stage stage;
  TFlickerFreeTransition a, b;
  ASSERT_TRUE(a.Prepare(stage.control, stage.control.ClientRect()));
  EXPECT_TRUE(TTransitionEffect::AnyPrepared());
  // The refusal leaves `a` prepared and `b` untouched; `b` gets its turn only after `a` has let
  // go.
  EXPECT_FALSE(b.Prepare(stage.control, stage.control.ClientRect()));
  EXPECT_FALSE(b.Prepared());
  // Preparing the same effect again starts it afresh.
  EXPECT_TRUE(a.Prepare(stage.control, stage.control.ClientRect()));
  a.UnPrepare();
  EXPECT_FALSE(TTransitionEffect::AnyPrepared());
  EXPECT_TRUE(b.Prepare(stage.control, stage.control.ClientRect()));
  b.UnPrepare();
  a.UnPrepare();  // safe at any time
  EXPECT_FALSE(TTransitionEffect::AnyPrepared());
}

// Preparing a hidden control fails without leaving a trace: no surface, no claim on the one
// prepared slot and, even after Execute, no event.
TEST(TransitionEffect, PrepareFailsOnAControlNotOnScreen) {
  Stage stage;
  stage.control.SetVisible(false);
  TFlickerFreeTransition cut;
  EXPECT_FALSE(cut.Prepare(stage.control, stage.control.ClientRect()));
  EXPECT_EQ(stage.control.surface(), nullptr);
  EXPECT_FALSE(TTransitionEffect::AnyPrepared());
  cut.Execute();  // not prepared: nothing happens
  EXPECT_TRUE(stage.control.events.empty());
}

TEST(TFlickerFreeTransition, ShowsTheNewPictureInOneStep) {
  Stage stage;
  TFlickerFreeTransition cut;
  EXPECT_EQ(cut.Description(), "Flicker free cut");
  EXPECT_FALSE(cut.NeedsSourcePicture());
  ASSERT_TRUE(stage.Prepare(cut));
  // Until painted the surface shows what lies under it: the old picture.
  EXPECT_TRUE(AllPixels(stage.control.surface()->Pixels(), kOld));
  std::vector<Bitmap> frames;
  // The surface exists once Prepare has succeeded, so the hook can be set on it directly. Each
  // frame is copied because the surface is gone when Execute returns.
  stage.control.surface()->on_frame = [&](const TTERenderWindow& s) { frames.push_back(s.Pixels()); };
  cut.Execute();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_TRUE(AllPixels(frames[0], kNew));
  EXPECT_FALSE(cut.Prepared());
  EXPECT_EQ(stage.control.surface(), nullptr);
  EXPECT_EQ(stage.control.repaints(), 1);
  using K = SurfaceEvent::Kind;
  // The order matters to the viewer: the new picture is on the surface before the surface is taken
  // away, so what lies beneath it is not seen half changed.
  ASSERT_EQ(stage.control.events.size(), 5u);
  EXPECT_EQ(stage.control.events[0].kind, K::show);
  EXPECT_EQ(stage.control.events[1].kind, K::paint);
  EXPECT_EQ(stage.control.events[1].rect, (TRect{0, 0, 16, 12}));
  EXPECT_EQ(stage.control.events[2].kind, K::frame);
  EXPECT_EQ(stage.control.events[3].kind, K::hide);
  EXPECT_EQ(stage.control.events[4].kind, K::remove);
}

// The frames a pass draws, on fast and slow simulated machines.
TEST(TimedLoop, FastMachineDrawsEveryFrameSpreadOverTheDuration) {
  ManualClock clock(0.001);
  ProbeEffect e(&clock, 255, 1.0);
  e.SetMilliseconds(3000);
  Stage stage;
  ASSERT_TRUE(stage.Prepare(e));
  e.Execute();
  ASSERT_EQ(e.calls.size(), 254u);
  // One frame has about 3000 / 255 = 11.8 ms and costs 1 ms, so the loop has time to wait and need
  // not skip: each step is 1 and the previous frame is the one just before.
  for (int i = 0; i < 254; ++i) EXPECT_EQ(e.calls[i], (FrameCall{i + 1, 1, i})) << i;
  const double took = e.pass_end[0] - e.pass_start[0];
  EXPECT_NEAR(took, 3000.0, 15.0);
  // Every frame painted, then the exact destination as the last frame.
  EXPECT_EQ(Count(stage.control.events, SurfaceEvent::Kind::frame), 255);
}

// At 100 ms a frame about 30 frames fit into 3000 ms, which gives the bounds of 27 and 32. After
// frame 1, 254 frames remain for about 2900 ms, so the step is 254 x 100 / 2900 = 8.76, hence 8 or
// 9.
TEST(TimedLoop, SlowMachineSkipsFramesAndStillEndsNearTheDuration) {
  ManualClock clock(0.001);
  ProbeEffect e(&clock, 255, 100.0);
  e.SetMilliseconds(3000);
  Stage stage;
  ASSERT_TRUE(stage.Prepare(e));
  e.Execute();
  const int drawn = static_cast<int>(e.calls.size());
  EXPECT_GE(drawn, 27);
  EXPECT_LE(drawn, 32);
  EXPECT_EQ(e.calls[0], (FrameCall{1, 1, 0}));
  // An effect may rely on this to draw everything since its last frame: `last` is the frame really
  // drawn before, and `step` is the distance from it, however many frames were skipped.
  for (size_t i = 1; i < e.calls.size(); ++i) {
    EXPECT_GT(e.calls[i].current, e.calls[i - 1].current);
    EXPECT_EQ(e.calls[i].last, e.calls[i - 1].current);
    EXPECT_EQ(e.calls[i].step, e.calls[i].current - e.calls[i].last);
  }
  // After the first frame the steps settle at 8 to 9 frames.
  EXPECT_TRUE(e.calls[1].step == 8 || e.calls[1].step == 9) << e.calls[1].step;
  EXPECT_LT(e.calls.back().current, 255);
  // A frame that has begun is not cut short, so the tolerance is one frame of 100 ms and a little
  // more.
  EXPECT_NEAR(e.pass_end[0] - e.pass_start[0], 3000.0, 110.0);
}

// Quick frames give the pool back after the first one; frames that take
// most of their time keep it. Either way the frames drawn are the loop's.
TEST(TimedLoop, ThePoolWorksOnlyFramesThatNeedIt) {
  RowPool pool(2);
  for (const double cost : {1.0, 100.0}) {
    // Each run has its own clock, effect and stage, so the pool is the only thing that differs
    // between the two runs compared.
    auto run = [cost](RowPool* with) {
      ManualClock clock(0.001);
      auto e = std::make_unique<ProbeEffect>(&clock, 255, cost);
      e->SetMilliseconds(3000);
      e->SetRowPool(with);
      Stage stage;
      EXPECT_TRUE(stage.Prepare(*e));
      e->Execute();
      return e;
    };
    const auto shared = run(&pool), alone = run(nullptr);
    ASSERT_GT(shared->pooled.size(), 5u);
    EXPECT_TRUE(shared->pooled[0]) << cost;
    // A frame has about 11.8 ms. The cost of 1 ms is far below that, so the pool is gone from the
    // second frame on; the cost of 100 ms is far above it, so the pool stays.
    for (size_t i = 1; i < shared->pooled.size(); ++i)
      EXPECT_EQ(shared->pooled[i], cost > 50) << cost << ", frame " << i;
    EXPECT_EQ(shared->calls, alone->calls) << cost;
  }
}

TEST(TimedLoop, PaintTimeCountsAgainstTheBudget) {
  // Frames cost 2 ms to draw and 4 ms to paint: still every frame, about 3 s.
  ManualClock clock(0.001);
  ProbeEffect e(&clock, 255, 2.0);
  e.SetMilliseconds(3000);
  Stage stage;
  // Advancing the clock in the frame hook plays the part of a slow paint. Together with the
  // drawing a frame takes 6 ms of its 11.8, so none has to be skipped.
  stage.control.on_frame = [&](const TTERenderWindow&) { clock.Advance(4.0); };
  ASSERT_TRUE(stage.Prepare(e));
  e.Execute();
  EXPECT_EQ(e.calls.size(), 254u);
  // The wait subtracts the previous frame's paint time although the time
  // since the last mark already holds a paint, so the pass ends a little
  // early; the re-planning keeps it close.
  const double took = e.pass_end[0] - e.pass_start[0];
  EXPECT_GT(took, 2950.0);
  EXPECT_LE(took, 3005.0);
}

TEST(TimedLoop, ReplannedFramesRoundHalvesToEven) {
  // 10 frames in 100 ms, 28 ms a frame: after frame 1 the remaining 72 ms
  // and 9 frames give a step of 9 x 28 / 72 = 3.5, so the next frame is
  // round(4.5) = 4. A slow paint of that frame then uses up the time and the
  // pass ends.
  ManualClock clock;
  ProbeEffect e(&clock, 10, 28.0);
  e.SetMilliseconds(100);
  Stage stage;
  int painted = 0;
  stage.control.on_frame = [&](const TTERenderWindow&) {
    // The second painted frame is frame 4. The extra second goes far past the 100 ms of the pass,
    // so no third frame is computed and the list of calls ends there.
    if (++painted == 2) clock.Advance(1000.0);
  };
  ASSERT_TRUE(stage.Prepare(e));
  e.Execute();
  // Rounding halves up would give frame 5 and the call {5, 4, 1} instead.
  EXPECT_EQ(e.calls, (std::vector<FrameCall>{{1, 1, 0}, {4, 3, 1}}));
}

TEST(TimedLoop, ZeroMillisecondsDrawsEveryFrameWithoutWaiting) {
  ManualClock clock;
  ProbeEffect e(&clock, 40, 1.0);
  e.SetMilliseconds(0);
  Stage stage;
  ASSERT_TRUE(stage.Prepare(e));
  e.Execute();
  // 40 frames make 39 calls, the last frame being the destination itself. At 1 ms each they take
  // exactly the 39 ms checked below.
  ASSERT_EQ(e.calls.size(), 39u);
  for (int i = 0; i < 39; ++i) EXPECT_EQ(e.calls[i], (FrameCall{i + 1, 1, i}));
  EXPECT_DOUBLE_EQ(e.pass_end[0] - e.pass_start[0], 39.0);  // no waiting at all
}

TEST(TimedLoop, OneFrameShowsTheDestinationAtOnce) {
  ManualClock clock(0.001);
  ProbeEffect e(&clock, 1, 1.0);
  e.SetMilliseconds(3000);
  Stage stage;
  std::vector<Bitmap> frames;
  stage.control.on_frame = [&](const TTERenderWindow& s) { frames.push_back(s.Pixels()); };
  ASSERT_TRUE(stage.Prepare(e));
  e.Execute();
  // The only frame is the closing one, so ExecuteFrame is not called and the 3000 ms play no part
  // in what is shown.
  EXPECT_TRUE(e.calls.empty());
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_TRUE(AllPixels(frames[0], kNew));
}

// A total of 0 frames ends in TTESilentAbort, which leaves Execute and must be caught by the
// caller. Initialize has run by then, so Finalize still runs, and the effect is unprepared before
// the exception arrives.
TEST(TimedLoop, NoFramesCancelsThePassSilently) {
  ManualClock clock;
  ProbeEffect e(&clock, 0, 1.0);
  Stage stage;
  ASSERT_TRUE(stage.Prepare(e));
  EXPECT_THROW(e.Execute(), TTESilentAbort);
  EXPECT_EQ(e.finalized, 1);
  EXPECT_FALSE(e.Prepared());
  EXPECT_FALSE(TTransitionEffect::AnyPrepared());
  EXPECT_EQ(Count(stage.control.events, SurfaceEvent::Kind::frame), 0);
}

// The exception reaches the caller unchanged, but only after the cleanup: one Finalize for the one
// Initialize, the surface removed and the prepared slot free for the next effect.
TEST(TimedLoop, AnExceptionInAFrameFinalizesAndUnprepares) {
  ManualClock clock;
  ProbeEffect e(&clock, 10, 1.0);
  e.throw_at_frame = 3;
  Stage stage;
  ASSERT_TRUE(stage.Prepare(e));
  EXPECT_THROW(e.Execute(), std::runtime_error);
  EXPECT_EQ(e.finalized, 1);
  EXPECT_FALSE(e.Executing());
  EXPECT_FALSE(TTransitionEffect::AnyPrepared());
  EXPECT_EQ(stage.control.surface(), nullptr);
}

TEST(TwoPasses, DistributedTimeGivesEachPassHalfAndRestoresMilliseconds) {
  ManualClock clock(0.001);
  ProbeEffect e(&clock, 100, 1.0);
  // An odd value shows that the setting itself is put back: two halves of 1500 would add up to
  // 3000.
  e.SetMilliseconds(3001);
  e.SetPassSetting(TTEPassSettingType::teTwoPasses);
  e.Pass2Options().DistributedTime = true;
  // RGB puts red into the lowest byte, while a bitmap pixel has blue there. The expected pixel is
  // therefore 0x00112233 and not the number that RGB yields.
  e.Pass2Options().SolidColor = RGB(0x11, 0x22, 0x33);
  Stage stage;
  ASSERT_TRUE(stage.Prepare(e));
  e.Execute();
  ASSERT_EQ(e.initialized, 2);
  EXPECT_NEAR(e.pass_end[0] - e.pass_start[0], 1500.0, 15.0);
  EXPECT_NEAR(e.pass_end[1] - e.pass_start[1], 1500.0, 15.0);
  EXPECT_EQ(e.Milliseconds(), 3001);
  // The first pass ends on the solid colour, the second on the new picture.
  EXPECT_EQ(e.dst_in_pass[0], 0x00112233u);
  EXPECT_EQ(e.dst_in_pass[1], kNew);
  // Each pass has 100 frames, of which the effect draws 99, so two passes make 198 calls.
  EXPECT_EQ(e.calls.size(), 198u);
  EXPECT_FALSE(e.SecondPass());
}

TEST(TwoPasses, IntermediatePictureTakesTheControlColourOrASnapshot) {
  ManualClock clock;
  {
    ProbeEffect e(&clock, 3, 0);
    e.SetPassSetting(TTEPassSettingType::teTwoPasses);  // SolidColor clNone
    Stage stage;
    ASSERT_TRUE(stage.Prepare(e));
    e.Execute();
    EXPECT_EQ(e.dst_in_pass[0], 0x0000FF00u);  // the control's colour clLime 0x00FF00 is B=0 G=FF R=0
  }
  {
    ProbeEffect e(&clock, 3, 0);
    e.SetPassSetting(TTEPassSettingType::teTwoPasses);
    e.Pass2Options().UseSolidColor = false;
    Stage stage;
    ASSERT_TRUE(stage.Prepare(e));
    e.Execute();
    // Without a solid colour the intermediate picture is a snapshot of the control taken during
    // Execute, when it already shows the new picture.
    EXPECT_EQ(e.dst_in_pass[0], kNew);
  }
  {
    // A system colour fills with its value, not with its index bytes.
    ProbeEffect e(&clock, 3, 0);
    e.SetPassSetting(TTEPassSettingType::teTwoPasses);
    e.Pass2Options().SolidColor = platform::clBtnFace;
    Stage stage;
    ASSERT_TRUE(stage.Prepare(e));
    e.Execute();
    EXPECT_EQ(e.dst_in_pass[0], platform::color_to_bgrx(platform::clBtnFace));
  }
}

TEST(TwoPasses, Pass2ReversedInvertsReversedAndDirectionInTheFirstPassOnly) {
  ManualClock clock;
  ProbeEffect e(&clock, 3, 0);
  e.SetPassSetting(TTEPassSettingType::teTwoPasses);
  e.Pass2Options().Reversed = true;
  e.SetDirection(D::tedLeft);
  Stage stage;
  ASSERT_TRUE(stage.Prepare(e));
  e.Execute();
  EXPECT_EQ(e.reversed_in_pass, (std::vector<bool>{true, false}));
  EXPECT_EQ(e.direction_in_pass, (std::vector<D>{D::tedRight, D::tedLeft}));

  // One pass: the second-pass option changes nothing.
  ProbeEffect single(&clock, 3, 0);
  single.Pass2Options().Reversed = true;
  single.SetReversed(true);
  Stage again;
  ASSERT_TRUE(again.Prepare(single));
  single.Execute();
  EXPECT_EQ(single.reversed_in_pass, (std::vector<bool>{true}));
  EXPECT_EQ(single.direction_in_pass, (std::vector<D>{D::tedUp}));
  EXPECT_EQ(single.TotalFrames(), 3);
}

TEST(AbortQuery, AbortOnTheFirstQueryDrawsNothing) {
  ManualClock clock;
  ProbeEffect e(&clock, 100, 1.0);
  e.SetMilliseconds(3000);
  int queries = 0;
  e.OnAbortQuery = [&](TTransitionEffect* sender, TTransitionEffect* transition, bool& abort) {
    EXPECT_EQ(sender, &e);
    EXPECT_EQ(transition, &e);
    ++queries;
    abort = true;
  };
  Stage stage;
  ASSERT_TRUE(stage.Prepare(e));
  e.Execute();
  // The first query comes before Initialize, so an abort there ends the pass before the effect has
  // set anything up.
  EXPECT_EQ(queries, 1);
  EXPECT_EQ(e.initialized, 0);
  EXPECT_TRUE(e.calls.empty());
  EXPECT_TRUE(e.Aborted());
  EXPECT_EQ(Count(stage.control.events, SurfaceEvent::Kind::frame), 0);
  // Removing the surface uncovers the control, which holds the new slide.
  EXPECT_EQ(stage.control.surface(), nullptr);
  EXPECT_TRUE(AllPixels(stage.control.Picture(), kNew));
}

TEST(AbortQuery, ThrottledToEvery300MillisecondsAndEndsBothPasses) {
  ManualClock clock;
  ProbeEffect e(&clock, 2000, 1.0);
  // No duration means no waiting, so the clock moves by 1 ms a frame and its reading equals the
  // number of frames drawn.
  e.SetMilliseconds(0);
  e.SetPassSetting(TTEPassSettingType::teTwoPasses);
  std::vector<double> at;
  e.OnAbortQuery = [&](TTransitionEffect*, TTransitionEffect*, bool& abort) {
    at.push_back(clock.Peek());
    if (at.size() == 4) abort = true;
  };
  Stage stage;
  std::vector<Bitmap> frames;
  stage.control.on_frame = [&](const TTERenderWindow& s) { frames.push_back(s.Pixels()); };
  ASSERT_TRUE(stage.Prepare(e));
  e.Execute();
  // Forced before and after Initialize, then at most every 300 ms.
  ASSERT_EQ(at.size(), 4u);
  EXPECT_EQ(at[0], at[1]);
  // More than 300 ms must have passed since the last query: at 300 the loop does not ask yet, at
  // 301 it does. The next query counts from there, 301 + 301 = 602.
  EXPECT_EQ(at[2], 301.0);
  EXPECT_EQ(at[3], 602.0);
  // The frame computed when the abort came is not painted, the destination
  // of the first pass (the control's colour) is, and the second pass
  // returns at once.
  EXPECT_EQ(e.calls.size(), 603u);
  EXPECT_EQ(e.initialized, 1);
  // Equal to the number of calls by coincidence: 602 drawn frames were painted, the 603rd was
  // dropped, and the destination of the pass was painted in its place.
  ASSERT_EQ(frames.size(), 603u);
  EXPECT_TRUE(AllPixels(frames.back(), 0x0000FF00u));
  EXPECT_TRUE(AllPixels(stage.control.Picture(), kNew));
}

// Taking the first pixel off a row leaves one rectangle, so each of the two drawn frames gives one
// paint. The third paint is the closing frame, which ignores the exclusion.
TEST(Paint, CopiesTheUpdateRectangleLeavingOutTheExclusion) {
  ManualClock clock;
  ProbeEffect e(&clock, 3, 0);
  e.exclude = true;
  Stage stage;
  ASSERT_TRUE(stage.Prepare(e));
  e.Execute();
  std::vector<TRect> painted;
  for (const SurfaceEvent& ev : stage.control.events)
    if (ev.kind == SurfaceEvent::Kind::paint) painted.push_back(ev.rect);
  // Row 0 without its first pixel, row 1 likewise, then the whole picture.
  ASSERT_EQ(painted.size(), 3u);
  EXPECT_EQ(painted[0], (TRect{1, 0, 16, 1}));
  EXPECT_EQ(painted[1], (TRect{1, 1, 16, 2}));
  EXPECT_EQ(painted[2], (TRect{0, 0, 16, 12}));
}

TEST(Paint, CopiesEachDirtyRectangleWhenThereAreSeveral) {
  ManualClock clock;
  ProbeEffect e(&clock, 2, 0);
  e.dirty = true;
  Stage stage;
  std::vector<Bitmap> frames;
  stage.control.on_frame = [&](const TTERenderWindow& s) { frames.push_back(s.Pixels()); };
  ASSERT_TRUE(stage.Prepare(e));
  e.Execute();
  std::vector<TRect> painted;
  for (const SurfaceEvent& ev : stage.control.events)
    if (ev.kind == SurfaceEvent::Kind::paint) painted.push_back(ev.rect);
  ASSERT_EQ(painted.size(), 3u);
  EXPECT_EQ(painted[0], (TRect{0, 0, 1, 1}));
  EXPECT_EQ(painted[1], (TRect{2, 0, 3, 1}));
  // Only the dirty pixels reached the surface in frame 1.
  EXPECT_EQ(frames[0].row32(0)[0], kNew);
  // The work picture has the new colour here too, and UpdateRect covers the pixel. It stays old on
  // the surface because the list of dirty rectangles takes the place of UpdateRect.
  EXPECT_EQ(frames[0].row32(0)[1], kOld);
  EXPECT_EQ(frames[0].row32(0)[2], kNew);
}

TEST(Capture, ScreenCopyOnAPaletteDisplayWaitsForExecute) {
  // An effect that copies the screen instead of asking the control.
  struct ScreenCopy : ProbeEffect {
    using ProbeEffect::ProbeEffect;
    bool CanCaptureFromControl() const override { return false; }
  };
  // At 32 bits the screen is copied during Prepare, so the source is the old picture. At 8 bits
  // the copy is put off until Execute and picks up the grey written in between. The destination
  // comes from the control in both cases.
  for (int bits : {32, 8}) {
    platform::ScopedDisplaySettings display(bits, true);
    ManualClock clock;
    ScreenCopy e(&clock, 2, 0);
    Stage stage;
    ASSERT_TRUE(stage.Prepare(e));
    // Something reaches the screen between Prepare and Execute.
    Fill(stage.control.surface()->Pixels(), 0x00777777);
    e.Execute();
    EXPECT_EQ(e.src_in_pass.at(0), bits == 8 ? 0x00777777u : kOld) << bits;
    EXPECT_EQ(e.dst_in_pass.at(0), kNew);
  }
}

TEST(Capture, PicturesAreAdjustedWidthInTheWorkFormat) {
  struct Wide : ProbeEffect {
    using ProbeEffect::ProbeEffect;
    // Rounds up to a multiple of 32: (20 + 31) / 32 is 1 in whole numbers, so 20 becomes 32.
    // Data.Width keeps the real 20, and an effect must use that for what is visible.
    int AdjustWidth(int w) const override { return (w + 31) / 32 * 32; }
    void Initialize(TTETransitionData& Data, int& TotalFrames) override {
      ProbeEffect::Initialize(Data, TotalFrames);
      widths = {Data.Src->width(), Data.Dst->width(), Data.Bitmap->width(), Data.Width};
      format = Data.PixelFormat;
    }
    std::vector<int> widths;
    platform::PixelFormat format{};
  };
  platform::ScopedDisplaySettings display(24, true);
  ManualClock clock;
  Wide e(&clock, 2, 0);
  Stage stage(20, 5);
  ASSERT_TRUE(stage.Prepare(e));
  e.Execute();
  EXPECT_EQ(e.widths, (std::vector<int>{32, 32, 32, 20}));
  EXPECT_EQ(e.format, platform::PixelFormat::pf24bit);
}

TEST(EffectFrameDriver, DrivesSingleFramesAndStartsAfresh) {
  ManualClock clock;
  ProbeEffect e(&clock, 5, 0);
  Stage stage;
  Bitmap incoming(16, 12);
  Fill(incoming, kNew);
  {
    // The driver prepares the effect itself and takes the destination from `incoming`, so the
    // control can go on showing the old picture. The block ends the driver's life before the last
    // checks: its destructor finalizes the open pass and unprepares the effect.
    EffectFrameDriver driver(e, stage.control, incoming);
    ASSERT_TRUE(driver.Ready());
    EXPECT_EQ(driver.TotalFrames(), 5);
    EXPECT_EQ(e.src_in_pass.at(0), kOld);
    EXPECT_EQ(e.dst_in_pass.at(0), kNew);
    driver.Frame(1, 1, 0);
    const Bitmap& shown = stage.control.surface()->Pixels();
    EXPECT_EQ(shown.row32(0)[5], kNew);
    EXPECT_EQ(shown.row32(1)[5], kOld);
    // Restart closes the running pass before it opens the next, which gives two calls of
    // Initialize but one of Finalize at this point.
    driver.Restart();
    EXPECT_EQ(e.initialized, 2);
    EXPECT_EQ(e.finalized, 1);
    // Afresh: the surface shows the outgoing picture again.
    EXPECT_EQ(stage.control.surface()->Pixels().row32(0)[5], kOld);
  }
  EXPECT_EQ(e.finalized, 2);
  EXPECT_FALSE(TTransitionEffect::AnyPrepared());
}

}  // namespace
}  // namespace diascope
