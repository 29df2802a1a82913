/*
 * Checks the event loop's timing, message order, modal nesting and cursor rules, and when a
 * presented frame becomes visible, on a clock that moves only in virtual time. A test first
 * schedules events and actions at fixed milliseconds, then drives the loop or the clock past them.
 * Callbacks append to a shared log, often stamped with the virtual time, so one comparison checks
 * order, timing and the absence of extra calls together.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/ui/headless_backend.h"
#include "platform/ui/loop.h"
#include "platform/ui/window.h"

namespace diascope::ui {
namespace {

// The loop owns the back end; the raw pointer kept beside it is for scheduling and inspection, and
// is valid only as long as the loop lives.
struct Fixture {
  Fixture() {
    auto b = std::make_unique<HeadlessBackend>();
    backend = b.get();
    loop = std::make_unique<Loop>(std::move(b));
  }
  HeadlessBackend* backend;
  std::unique_ptr<Loop> loop;
  std::vector<std::string> log;
  std::string at(const std::string& what) { return what + "@" + std::to_string(static_cast<int>(loop->Now())); }
};

class Recorder : public MessageTarget {
 public:
  Recorder(Loop& loop, std::vector<std::string>& log) : MessageTarget(loop), log_(log) {}
  void HandleMessage(const Message& m) override { log_.push_back("msg" + std::to_string(m.WParam)); }

 private:
  std::vector<std::string>& log_;
};

TEST(UiLoop, TimersFireAtTheirIntervalsAndRearmingRestartsTheCount) {
  Fixture f;
  Timer a(*f.loop), b(*f.loop), zero(*f.loop);
  int a_count = 0;
  a.SetInterval(100);
  a.OnTimer = [&] {
    f.log.push_back(f.at("a"));
    // The timer repeats until disabled, so it must stop itself for the idle check at the end to
    // hold.
    if (++a_count == 3) a.SetEnabled(false);
  };
  b.SetInterval(250);
  b.OnTimer = [&] {
    f.log.push_back(f.at("b"));
    b.SetEnabled(false);
  };
  // Enabled with interval 0, this timer must not fire: a "zero" entry would spoil the log
  // comparison.
  zero.SetInterval(0);
  zero.OnTimer = [&] { f.log.push_back("zero"); };
  a.SetEnabled(true);
  b.SetEnabled(true);
  zero.SetEnabled(true);
  // Re-arming at 150 ms restarts b's count: it fires at 400, not 250.
  f.backend->ScheduleAction(150, [&] { b.SetInterval(250); });
  EXPECT_TRUE(f.loop->RunUntil([&] { return f.log.size() == 4; }));
  EXPECT_EQ(f.log, (std::vector<std::string>{"a@100", "a@200", "a@300", "b@400"}));
  // Nothing is left to happen: the headless loop says so instead of hanging.
  EXPECT_FALSE(f.loop->RunUntil([] { return false; }));
  EXPECT_TRUE(f.backend->Idle());
}

TEST(UiLoop, PostedMessagesRunInOrderBeforeTimersAndLateOnesAreDropped) {
  Fixture f;
  Timer t(*f.loop);
  t.SetInterval(1);
  t.OnTimer = [&] {
    f.log.push_back("timer");
    t.SetEnabled(false);
  };
  t.SetEnabled(true);
  auto r = std::make_unique<Recorder>(*f.loop, f.log);
  // Posting goes by handle, not by pointer, so a message can still be posted or pending when its
  // target is destroyed.
  const TargetHandle h = r->Handle();
  // At 5 ms the 1 ms timer is already due, so the messages and the timer compete in the same
  // ProcessPending call.
  f.backend->VirtualClock().SleepUntil(5);
  std::thread other([&] {
    for (uintptr_t i = 1; i <= 3; ++i) f.loop->Post(h, Message{0x8003, i, 0});
  });
  // Joined before processing, so all three messages are queued and the expected order does not
  // depend on thread scheduling.
  other.join();
  f.loop->ProcessPending();
  EXPECT_EQ(f.log, (std::vector<std::string>{"msg1", "msg2", "msg3", "timer"}));
  f.loop->Post(h, Message{0x8003, 9, 0});
  r.reset();
  f.loop->ProcessPending();  // the target is gone: the message is dropped
  EXPECT_EQ(f.log.size(), 4u);
}

TEST(UiLoop, ProcessPendingRunsOnlyWhatWasPendingAtTheCall) {
  Fixture f;
  struct Chain : MessageTarget {
    Chain(Loop& l, std::vector<std::string>& log) : MessageTarget(l), log(log) {}
    void HandleMessage(const Message& m) override {
      log.push_back("m" + std::to_string(m.WParam));
      // Posts from inside the handler, while ProcessPending is still running: message 2 has to
      // wait for the second call and 3 for the third.
      if (m.WParam < 3) loop().Post(Handle(), Message{1, m.WParam + 1, 0});
    }
    std::vector<std::string>& log;
  } chain(*f.loop, f.log);
  f.loop->Post(chain.Handle(), Message{1, 1, 0});
  f.loop->ProcessPending();
  EXPECT_EQ(f.log, (std::vector<std::string>{"m1"}));
  f.loop->ProcessPending();
  f.loop->ProcessPending();
  EXPECT_EQ(f.log, (std::vector<std::string>{"m1", "m2", "m3"}));
}

class ModalWindow : public Window {
 public:
  ModalWindow(Loop& loop, std::vector<std::string>& log, std::string name)
      : Window(loop, WindowSpec{WindowKind::Dialog, name, Bounds(0, 0, 10, 10)}), log_(log), name_(std::move(name)) {}
  bool allow_close = true;
  std::function<void()> on_key;

 protected:
  void OnKeyDown(uint16_t& key, TShiftState) override {
    log_.push_back(name_ + " key " + std::to_string(key));
    if (on_key) on_key();
  }
  // Logs before answering, so a refused close leaves a trace too.
  bool OnCloseQuery() override {
    log_.push_back(name_ + " close?");
    return allow_close;
  }

 private:
  std::vector<std::string>& log_;
  std::string name_;
};

TEST(UiLoop, NestedModalLoopsKeepTheOuterTimersAndCloseThroughTheCloseQuery) {
  Fixture f;
  ModalWindow outer(*f.loop, f.log, "outer");
  Timer tick(*f.loop);
  tick.SetInterval(100);
  tick.OnTimer = [&] { f.log.push_back(f.at("tick")); };
  tick.SetEnabled(true);
  // The inner window lives inside the outer one's key handler, which does not return until the
  // inner modal loop ends at 350. The ticks at 200 and 300 therefore come from the nested loop.
  outer.on_key = [&] {
    ModalWindow inner(*f.loop, f.log, "inner");
    // Events name their window by number: outer, created first, is 1 and inner is 2. Creating
    // another window earlier would misdirect them.
    f.backend->ScheduleEvent(350, CloseRequestEvent{2});
    f.loop->RunModal(inner);
    f.log.push_back(f.at("inner done"));
  };
  f.backend->ScheduleEvent(150, KeyEvent{1, 'A', {}, true});
  // The first WM_CLOSE is refused, so the modal loop goes on; the second, at 460, is accepted and
  // ends it. Hence two "outer close?" entries.
  f.backend->ScheduleAction(450, [&] {
    tick.SetEnabled(false);
    outer.allow_close = false;
    f.loop->Post(outer.Handle(), Message{WM_CLOSE, 0, 0});
  });
  f.backend->ScheduleAction(460, [&] {
    outer.allow_close = true;
    f.loop->Post(outer.Handle(), Message{WM_CLOSE, 0, 0});
  });
  f.loop->RunModal(outer);
  EXPECT_EQ(f.log, (std::vector<std::string>{"tick@100", "outer key 65", "tick@200", "tick@300", "inner close?",
                                             "inner done@350", "tick@400", "outer close?", "outer close?"}));
  EXPECT_TRUE(outer.Closed());
}

TEST(UiLoop, CursorShowsWhileTheCounterIsNotNegativeAndTheCursorIsDefault) {
  Fixture f;
  EXPECT_TRUE(f.backend->PointerVisible());
  EXPECT_EQ(f.loop->ShowCursor(false), -1);
  EXPECT_FALSE(f.backend->PointerVisible());
  EXPECT_EQ(f.loop->ShowCursor(true), 0);
  EXPECT_TRUE(f.backend->PointerVisible());
  f.loop->SetApplicationCursor(TCursor::crNone);
  EXPECT_FALSE(f.backend->PointerVisible());
  // The counter is now 1, yet the pointer stays hidden: both conditions must hold.
  EXPECT_EQ(f.loop->ShowCursor(true), 1);
  EXPECT_FALSE(f.backend->PointerVisible());
  f.loop->SetApplicationCursor(TCursor::crDefault);
  EXPECT_TRUE(f.backend->PointerVisible());
}

TEST(HeadlessBackend, APresentedFrameShowsOnceItsFrameCostHasPassed) {
  Fixture f;
  Window w(*f.loop, WindowSpec{WindowKind::FullScreen, "", Bounds(0, 0, 4, 4)});
  ASSERT_TRUE(w.Created());
  std::vector<uint32_t> seen;
  // Samples before, at and after the end of painting: black at 5, white at 10 and 15.
  for (int t : {5, 10, 15}) f.backend->ScheduleAction(t, [&] { seen.push_back(f.backend->Screen().pixel_bgrx(0, 0)); });
  platform::Bitmap white(4, 4);
  white.fill(0xFFFFFF);
  w.Update(white, white.bounds());
  w.Present();  // painted from 0 to 10 ms
  EXPECT_EQ(f.loop->Now(), 10.0);
  // No loop runs here; moving the clock on is what lets the sample at 15 ms happen.
  f.backend->VirtualClock().SleepUntil(20);
  EXPECT_EQ(seen, (std::vector<uint32_t>{0, 0xFFFFFF, 0xFFFFFF}));
}

}  // namespace
}  // namespace diascope::ui
