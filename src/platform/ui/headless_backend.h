#pragma once
// The headless back end: no display, virtual time. Tests of the
// presentation, `diascope simulate` and `diascope export` run on it, so a
// 150-second slide takes milliseconds.
//
// What it provides (backend.h's contract), and how:
// - clock(): a virtual clock that starts at 0 and moves only forward. It
//   moves when the loop waits (wait_until jumps to the deadline or to the
//   next scripted event, whichever is first), when a window presents a
//   frame (each present() costs `frame_cost` ms), and when a clock user
//   (the audio sink, the fades) is stepped by it. Reading it costs nothing.
// - poll(): the scripted events whose time has come, in time order (events
//   scripted for the same time in the order they were added).
// - wait_until(deadline): never sleeps; when nothing is scripted before the
//   deadline and the deadline is +infinity, the run would never go on, so
//   the clock stays where it is, `Idle()` turns true and it answers false.
// - Scripted actions (ScheduleAction) run when the clock reaches their
//   time, before anything that happens later: a snapshot at time t sees the
//   screen as it is at t. A frame presented at clock c shows from c +
//   frame_cost on.
// - displays(): one display of `screen` size at (0, 0), plus the `extra`
//   displays configured.
// - capture_desktop(): the configured desktop picture (black by default),
//   cut or padded to the rectangle.
// - create_window(): every kind; a window's picture is kept in a bitmap
//   (Screen() for the full-screen window). Embedded windows are accepted
//   with the configured host size.
// - The pointer: its visibility and place are recorded.
//
// Clock users: things that must see virtual time pass in small steps (the
// headless audio sink mixes as time passes, the virtual fade sleeps wake at
// their time) register a ClockUser; the clock never jumps past the time a
// user asks to be stepped at (NextStepTime), and each user's Step(now) is
// called on the user-interface thread when that time has come. A worker
// thread that posts messages in a headless run must be paced this way too
// (its work done in Step, or it blocks until Step lets it go on), so that
// virtual time never passes while it is still about to post.
#include <functional>
#include <memory>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/ui/backend.h"

namespace diascope::ui {

class ClockUser {
 public:
  virtual ~ClockUser() = default;
  // The next virtual time at which this user must run (+infinity: none).
  virtual double NextStepTime() = 0;
  // Time has reached `now`; do the work due.
  virtual void Step(double now) = 0;
};

struct HeadlessOptions {
  TSize screen{1024, 768};
  std::vector<TRect> extra_displays;
  double frame_cost = 10.0;  // virtual ms each present() costs
  platform::Bitmap desktop;  // empty: black
  TSize host_size{152, 112};  // the size of a foreign window
};

class HeadlessBackend : public Backend {
 public:
  explicit HeadlessBackend(HeadlessOptions options = {});
  ~HeadlessBackend() override;

  // The script: `event` is delivered when the clock reaches `time`.
  void ScheduleEvent(double time, Event event);
  // Runs `action` on the user-interface thread when the clock reaches
  // `time` (a snapshot, the end of a run); ordered with the events.
  void ScheduleAction(double time, std::function<void()> action);

  void AddClockUser(ClockUser* user);
  void RemoveClockUser(ClockUser* user);

  // What the full-screen window (or, without one, the first window) shows
  // now; its size is the window's.
  const platform::Bitmap& Screen() const;
  // The picture of any window by id (empty when unknown).
  const platform::Bitmap& WindowPicture(WindowId id) const;
  // Frames presented so far, over all windows.
  int64_t Presents() const { return presents_; }
  // Whether the pointer is shown now, and where it is.
  bool PointerVisible() const { return pointer_visible_; }
  TPoint PointerPosition() const { return pointer_; }
  // The loop waited for ever with nothing scripted: nothing will happen.
  bool Idle() const { return idle_; }
  // The virtual clock. Sleeping on it (SleepUntil) moves virtual time
  // forward through the back end, so scripted actions and clock users run
  // on the way.
  TTEClock& VirtualClock() { return clock_; }
  double Time() const { return now_; }

  // The contract.
  TTEClock& clock() override { return clock_; }
  std::vector<Event> poll() override;
  bool wait_until(double deadline) override;
  void wake() override;
  std::vector<TRect> displays() override;
  platform::Bitmap capture_desktop(const TRect& rect) override;
  Result<std::unique_ptr<WindowDriver>> create_window(const WindowSpec& spec) override;
  void set_cursor_visible(bool visible) override { pointer_visible_ = visible; }
  void warp_pointer(TPoint desktop_point) override { pointer_ = desktop_point; }
  BackendCapabilities capabilities() const override;

 private:
  class Driver;
  struct Scripted;
  class Clock : public TTEClock {
   public:
    explicit Clock(HeadlessBackend& owner) : owner_(owner) {}
    double NowMilliseconds() override { return owner_.now_; }
    void SleepUntil(double milliseconds) override { owner_.AdvanceTo(milliseconds); }

   private:
    HeadlessBackend& owner_;
  };
  friend class Clock;
  // Moves the clock forward to `time`, running on the way, each at its own
  // time, the scripted actions due before `time` and the clock users due
  // by `time`. Actions due at `time` itself wait for the next poll, in
  // order with the events of that moment.
  void AdvanceTo(double time);
  void Presented(Driver& driver, const platform::Bitmap& picture);

  HeadlessOptions options_;
  double now_ = 0.0;
  Clock clock_{*this};
  std::vector<Scripted> script_;
  uint64_t script_order_ = 0;
  std::vector<ClockUser*> users_;
  std::vector<Driver*> drivers_;
  int64_t presents_ = 0;
  bool pointer_visible_ = true;
  TPoint pointer_{};
  bool idle_ = false;
  WindowId next_id_ = 1;
};

}  // namespace diascope::ui
