#pragma once
// The user-interface loop: posted messages, timers, windows and their
// events, nested modal loops, and the pointer's display counter. It is the
// one place where the program waits, and it runs on one thread, the
// user-interface thread; every handler it calls runs there.
//
// Rules the rest of the program relies on:
// - post() may be called from any thread. Messages are handled on the
//   loop's thread, one at a time, in the order they were posted. A message
//   to a target that no longer exists is dropped.
// - Dispatch order when several things are pending: posted messages first,
//   then the back end's events (input, close requests, resizes), then due
//   timers, then waiting. A timer never interrupts a handler.
// - A timer fires `Interval` milliseconds after it was enabled (or after it
//   last fired) and then every `Interval` ms while enabled. Setting the
//   interval or enabling it again restarts the count; an interval of 0 never
//   fires. A timer that is late fires once, not once per missed interval.
// - process_pending() runs what is pending at the moment of the call (the
//   messages posted so far, the events that have arrived, the timers due)
//   and returns without waiting; what those handlers post or arm waits for
//   the next call.
// - run_modal(window) shows the window and runs the loop until the window
//   has closed. Modal loops nest: one started inside a handler keeps
//   dispatching every message, event and timer of the program in the same
//   order, so the outer window's timers and messages go on meanwhile. While
//   a modal window is open, input meant for any other window (but the
//   windows it owns) is not delivered (a mouse click outside an open popup closes the popup
//   instead). When a modal window has closed, the window that now has the
//   focus (below) is given the keyboard again.
// - An event for window 0 goes to the window that has the focus: the
//   innermost modal window, else the first full-screen or embedded window.
// - The loop never spins while nothing is due: it waits in the back end.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/ui/backend.h"

namespace diascope::ui {

class Loop;
class Window;

// A posted message: the window message number and its two parameters.
struct Message {
  uint32_t Msg = 0;
  uintptr_t WParam = 0;
  intptr_t LParam = 0;
};

// Message numbers the program uses.
inline constexpr uint32_t WM_CLOSE = 0x0010;
inline constexpr uint32_t WM_USER = 0x0400;
inline constexpr uint32_t WM_APP = 0x8000;

using TargetHandle = uint64_t;

// Something posted messages can be sent to: a window, a sound's message
// window. Registers with the loop while it lives; its handle stays valid
// (and unique) after it is gone, so late messages are simply dropped.
class MessageTarget {
 public:
  explicit MessageTarget(Loop& loop);
  virtual ~MessageTarget();
  MessageTarget(const MessageTarget&) = delete;
  MessageTarget& operator=(const MessageTarget&) = delete;

  TargetHandle Handle() const { return handle_; }
  Loop& loop() const { return loop_; }

  // Called on the loop's thread for every message posted to this target.
  virtual void HandleMessage(const Message& message) = 0;

 private:
  Loop& loop_;
  TargetHandle handle_;
};

// A timer of the loop, in the manner of the framework's timer component.
class Timer {
 public:
  explicit Timer(Loop& loop);
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  uint32_t Interval() const { return interval_; }
  void SetInterval(uint32_t milliseconds);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);

  std::function<void()> OnTimer;

 private:
  friend class Loop;
  void Arm();
  Loop& loop_;
  uint32_t interval_ = 1000;
  bool enabled_ = false;
  double due_ = 0;
  uint64_t order_ = 0;
};

// The application cursor (as opposed to the display counter).
enum class TCursor : uint8_t { crDefault, crNone };

class Loop {
 public:
  // The loop owns its back end.
  explicit Loop(std::unique_ptr<Backend> backend);
  ~Loop();
  Loop(const Loop&) = delete;
  Loop& operator=(const Loop&) = delete;

  Backend& backend() { return *backend_; }
  // Milliseconds on the back end's clock.
  double Now() { return backend_->clock().NowMilliseconds(); }

  // Any thread. The message goes to `target` on the loop's thread.
  void Post(TargetHandle target, const Message& message);

  // Runs what is pending now; returns at once when nothing is.
  void ProcessPending();
  // Shows `window` and runs the loop until it has closed.
  void RunModal(Window& window);
  // Runs the loop until `done()` answers true (checked after each
  // dispatch and each wait). Answers false when the back end says nothing
  // can happen any more before `done()` came true (headless only).
  bool RunUntil(const std::function<bool()>& done);

  // The pointer. The display counter starts at 0; the pointer shows while
  // the counter is 0 or more and the application cursor is crDefault.
  // ShowCursor(true) raises the counter by one, ShowCursor(false) lowers it;
  // the new value is returned.
  int ShowCursor(bool show);
  void SetApplicationCursor(TCursor cursor);
  TCursor ApplicationCursor() const { return app_cursor_; }
  int CursorCounter() const { return cursor_counter_; }
  bool CursorVisible() const { return cursor_counter_ >= 0 && app_cursor_ == TCursor::crDefault; }
  // Moves the pointer to a desktop point (no move event of its own).
  void SetCursorPos(TPoint desktop_point);

 private:
  friend class MessageTarget;
  friend class Timer;
  friend class Window;
  TargetHandle Register(MessageTarget* target);
  void Unregister(TargetHandle handle);
  void RegisterWindow(WindowId id, Window* window);
  void UnregisterWindow(WindowId id);
  void ArmTimer(Timer* timer);
  void DisarmTimer(Timer* timer);
  // One round of dispatch over what is pending now; true when anything ran.
  bool DispatchPending();
  void DispatchEvent(const Event& event);
  Window* FocusWindow() const;
  double NextTimerDue() const;
  void UpdateCursor();

  std::unique_ptr<Backend> backend_;

  std::mutex mutex_;  // guards posted_ (the only state other threads touch)
  std::deque<std::pair<TargetHandle, Message>> posted_;

  std::unordered_map<TargetHandle, MessageTarget*> targets_;
  TargetHandle next_handle_ = 1;
  std::unordered_map<WindowId, Window*> windows_;
  std::vector<Window*> modal_;  // innermost last
  std::vector<Timer*> timers_;
  uint64_t timer_order_ = 0;

  int cursor_counter_ = 0;
  TCursor app_cursor_ = TCursor::crDefault;
  bool cursor_shown_ = true;
};

}  // namespace diascope::ui
