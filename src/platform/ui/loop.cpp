/*
 * Carries posted messages, back end events and timer ticks to their handlers. DispatchPending
 * makes one round over all three, RunUntil repeats rounds and waits in the back end when one finds
 * nothing, and RunModal runs such a loop inside a handler. Targets, windows and timers are held as
 * plain pointers, so they must be taken out before they die; MessageTarget and Timer do this in
 * their destructors, and the loop must therefore outlive them.
 */
#include "platform/ui/loop.h"

#include <algorithm>

#include "platform/ui/window.h"

namespace diascope::ui {

MessageTarget::MessageTarget(Loop& loop) : loop_(loop), handle_(loop.Register(this)) {}
MessageTarget::~MessageTarget() { loop_.Unregister(handle_); }

Timer::Timer(Loop& loop) : loop_(loop) {}
Timer::~Timer() { loop_.DisarmTimer(this); }

void Timer::SetInterval(uint32_t milliseconds) {
  interval_ = milliseconds;
  if (enabled_) Arm();
}

void Timer::SetEnabled(bool enabled) {
  enabled_ = enabled;
  if (enabled_) {
    Arm();
  } else {
    loop_.DisarmTimer(this);
  }
}

void Timer::Arm() {
  if (interval_ == 0) {
    // An interval of 0 never fires.
    loop_.DisarmTimer(this);
    return;
  }
  due_ = loop_.Now() + interval_;
  loop_.ArmTimer(this);
}

Loop::Loop(std::unique_ptr<Backend> backend) : backend_(std::move(backend)) {}

Loop::~Loop() {
  // The pointer is left as the program found it.
  if (!cursor_shown_) backend_->set_cursor_visible(true);
}

TargetHandle Loop::Register(MessageTarget* target) {
  const TargetHandle h = next_handle_++;
  targets_[h] = target;
  return h;
}

void Loop::Unregister(TargetHandle handle) { targets_.erase(handle); }

void Loop::RegisterWindow(WindowId id, Window* window) { windows_[id] = window; }
void Loop::UnregisterWindow(WindowId id) { windows_.erase(id); }

void Loop::ArmTimer(Timer* timer) {
  // The fresh number marks this arming. DispatchPending looks timers up by it, so a timer armed
  // again by an earlier handler in the same round no longer matches and waits for its new time.
  timer->order_ = ++timer_order_;
  if (std::find(timers_.begin(), timers_.end(), timer) == timers_.end()) timers_.push_back(timer);
}

void Loop::DisarmTimer(Timer* timer) { timers_.erase(std::remove(timers_.begin(), timers_.end(), timer), timers_.end()); }

void Loop::Post(TargetHandle target, const Message& message) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    posted_.emplace_back(target, message);
  }
  // Called after the message is queued, so the woken loop finds it, and after the lock is
  // released, so the mutex is not held during the call.
  backend_->wake();
}

double Loop::NextTimerDue() const {
  double due = kForever;
  for (const Timer* t : timers_) due = std::min(due, t->due_);
  return due;
}

Window* Loop::FocusWindow() const {
  if (!modal_.empty()) return modal_.back();
  Window* first = nullptr;
  for (const auto& [id, w] : windows_) {
    const WindowKind k = w->Spec().kind;
    if (k != WindowKind::FullScreen && k != WindowKind::Embedded) continue;
    // The map has no fixed order, so the lowest id decides which window counts as first.
    if (!first || id < first->Id()) first = w;
  }
  return first;
}

void Loop::DispatchEvent(const Event& event) {
  const WindowId id = std::visit([](const auto& e) -> WindowId { return e.window; }, event);
  Window* target = nullptr;
  if (id == 0) {
    target = FocusWindow();
  } else if (auto it = windows_.find(id); it != windows_.end()) {
    target = it->second;
  }
  if (!target) return;
  const bool input = std::holds_alternative<KeyEvent>(event) || std::holds_alternative<MouseMoveEvent>(event) ||
                     std::holds_alternative<MouseButtonEvent>(event) || std::holds_alternative<CloseRequestEvent>(event);
  // Only input and close requests are held back by a modal window; other events still reach the
  // window they name.
  if (input && !modal_.empty() && target != modal_.back() && target->Owner() != modal_.back()) {
    const auto* button = std::get_if<MouseButtonEvent>(&event);
    if (button && button->down && modal_.back()->Spec().kind == WindowKind::Popup) modal_.back()->OnOutsideClick();
    return;
  }
  target->Dispatch(event);
}

bool Loop::DispatchPending() {
  bool ran = false;

  // Posted messages: those here now, in order.
  size_t count;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Taking the count first keeps a handler that posts again from prolonging this round without
    // end.
    count = posted_.size();
  }
  for (size_t i = 0; i < count; ++i) {
    std::pair<TargetHandle, Message> item;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // A handler may have run a nested loop that already took the messages counted here.
      if (posted_.empty()) break;
      item = posted_.front();
      posted_.pop_front();
    }
    ran = true;
    auto it = targets_.find(item.first);
    // The lock is released by now, so the handler can call Post, which takes the same mutex. The
    // target is looked up only at this point because an earlier message may have destroyed it.
    if (it != targets_.end()) it->second->HandleMessage(item.second);
  }

  // The back end's events.
  for (const Event& e : backend_->poll()) {
    ran = true;
    DispatchEvent(e);
  }

  // Timers due now, earliest first; a handler may disable or re-arm any
  // timer, so each is checked again just before it fires.
  const double now = Now();
  // Holds times and numbers instead of pointers, as a handler may destroy a timer that is still in
  // this list. Equal times fire in the order they were armed.
  std::vector<std::pair<double, uint64_t>> due;
  for (const Timer* t : timers_) {
    if (t->due_ <= now) due.emplace_back(t->due_, t->order_);
  }
  std::sort(due.begin(), due.end());
  for (const auto& [when, order] : due) {
    // A copy: clang before 16 cannot capture a structured binding in a lambda.
    const uint64_t wanted = order;
    auto it = std::find_if(timers_.begin(), timers_.end(), [&](const Timer* t) { return t->order_ == wanted; });
    if (it == timers_.end()) continue;
    Timer* t = *it;
    if (t->due_ > now) continue;
    ran = true;
    // Late timers fire once; the next interval counts from now.
    t->due_ = now + t->interval_;
    t->order_ = ++timer_order_;
    if (t->OnTimer) t->OnTimer();
  }
  return ran;
}

void Loop::ProcessPending() { DispatchPending(); }

bool Loop::RunUntil(const std::function<bool()>& done) {
  while (!done()) {
    if (DispatchPending()) continue;
    if (done()) break;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Another thread may have posted since the round ended, so the queue is looked at once more
      // before waiting.
      if (!posted_.empty()) continue;
    }
    if (!backend_->wait_until(NextTimerDue())) return done();
  }
  return true;
}

void Loop::RunModal(Window& window) {
  modal_.push_back(&window);
  {
    struct Pop {
      std::vector<Window*>& stack;
      Window* w;
      // Runs at the end of the inner block, also when a handler throws. The window must be off the
      // stack before FocusWindow is asked below, or the closed window would be the answer.
      ~Pop() { std::erase(stack, w); }
    } pop{modal_, &window};
    window.Show();
    RunUntil([&] { return window.Closed(); });
  }
  // The keyboard goes back to the window the modal one was over, as it
  // does when a dialog of the system closes.
  if (Window* under = FocusWindow()) under->TakeFocus();
}

int Loop::ShowCursor(bool show) {
  // Calls have to balance: two hides take the counter from 0 to -2, and one show brings it only to
  // -1, still hidden.
  cursor_counter_ += show ? 1 : -1;
  UpdateCursor();
  return cursor_counter_;
}

void Loop::SetApplicationCursor(TCursor cursor) {
  app_cursor_ = cursor;
  UpdateCursor();
}

void Loop::UpdateCursor() {
  const bool visible = CursorVisible();
  if (visible != cursor_shown_) {
    cursor_shown_ = visible;
    backend_->set_cursor_visible(visible);
  }
}

void Loop::SetCursorPos(TPoint desktop_point) { backend_->warp_pointer(desktop_point); }

}  // namespace diascope::ui
