/*
 * Simulates windows, input and a clock that moves only when the program waits, sleeps or presents
 * a frame. Scheduled events and actions share one unsorted script. poll hands over the due events
 * and runs due actions, while AdvanceTo runs the actions and clock-user steps it passes on the way
 * to a later time. A window has an uploaded picture and a shown one; presenting lets the frame's
 * cost pass and then copies the first to the second.
 */
#include "platform/ui/headless_backend.h"

#include <algorithm>
#include <optional>
#include <tuple>


namespace diascope::ui {

// An entry holds either an event or an action, and order, which grows with each scheduling call,
// settles which of two entries with equal times comes first.
struct HeadlessBackend::Scripted {
  double time = 0;
  uint64_t order = 0;
  std::optional<Event> event;
  std::function<void()> action;
};

// A window lists itself with the back end as a plain pointer and removes itself when destroyed, so
// the back end must outlive the windows it creates.
class HeadlessBackend::Driver : public WindowDriver {
 public:
  Driver(HeadlessBackend& owner, WindowId id, const WindowSpec& spec, TSize size)
      : owner_(owner), id_(id), spec_(spec), picture_(size.Width, size.Height), shown_(size.Width, size.Height) {
    owner_.drivers_.push_back(this);
  }
  ~Driver() override { std::erase(owner_.drivers_, this); }

  WindowId id() const override { return id_; }
  void show() override { visible_ = true; }
  void hide() override { visible_ = false; }
  TSize size() const override { return {picture_.width(), picture_.height()}; }
  void upload(const platform::Bitmap& pixels, const TRect& rect) override {
    // Cut to both bitmaps, so a rectangle that is too large copies only the part they share.
    const TRect r = IntersectRect(IntersectRect(rect, picture_.bounds()), pixels.bounds());
    if (r.IsEmpty()) return;
    for (int y = r.Top; y < r.Bottom; ++y) pixels.read_row_bgrx(y, r.Left, r.Width(), picture_.row32(y) + r.Left);
  }
  void present() override { owner_.Presented(*this, picture_); }

  const WindowSpec& spec() const { return spec_; }
  const platform::Bitmap& shown() const { return shown_; }
  void set_shown(const platform::Bitmap& b) { shown_ = b; }

 private:
  HeadlessBackend& owner_;
  WindowId id_;
  WindowSpec spec_;
  platform::Bitmap picture_;  // what has been uploaded
  platform::Bitmap shown_;    // what the last present put on screen
  bool visible_ = false;
};

HeadlessBackend::HeadlessBackend(HeadlessOptions options) : options_(std::move(options)) {}
HeadlessBackend::~HeadlessBackend() = default;

void HeadlessBackend::ScheduleEvent(double time, Event event) {
  script_.push_back(Scripted{time, ++script_order_, std::move(event), {}});
}

void HeadlessBackend::ScheduleAction(double time, std::function<void()> action) {
  script_.push_back(Scripted{time, ++script_order_, std::nullopt, std::move(action)});
}

void HeadlessBackend::AddClockUser(ClockUser* user) { users_.push_back(user); }
void HeadlessBackend::RemoveClockUser(ClockUser* user) { std::erase(users_, user); }

namespace {
// Lives as long as the program, so it can be returned by reference when there is no window to
// show.
const platform::Bitmap kNoPicture;
}

const platform::Bitmap& HeadlessBackend::Screen() const {
  for (const Driver* d : drivers_) {
    if (d->spec().kind == WindowKind::FullScreen || d->spec().kind == WindowKind::Embedded) return d->shown();
  }
  return drivers_.empty() ? kNoPicture : drivers_.front()->shown();
}

const platform::Bitmap& HeadlessBackend::WindowPicture(WindowId id) const {
  for (const Driver* d : drivers_) {
    if (d->id() == id) return d->shown();
  }
  return kNoPicture;
}

std::vector<Event> HeadlessBackend::poll() {
  std::vector<Event> out;
  for (;;) {
    // The earliest scripted item that is due.
    auto first = script_.end();
    // The search starts afresh in each round, so items that an action has just scheduled are found
    // too if they are already due.
    for (auto it = script_.begin(); it != script_.end(); ++it) {
      if (it->time > now_) continue;
      if (first == script_.end() || std::tie(it->time, it->order) < std::tie(first->time, first->order)) first = it;
    }
    if (first == script_.end()) break;
    // With an event and then an action both due at 5, this call returns the event and the next
    // call runs the action.
    if (first->action && !out.empty()) break;  // the events before it are handled first
    // Moved out and erased before it runs: an action may schedule more items, which can move the
    // vector's elements and leave the iterator dangling.
    Scripted item = std::move(*first);
    script_.erase(first);
    if (item.action) {
      item.action();
    } else {
      out.push_back(std::move(*item.event));
    }
  }
  return out;
}

void HeadlessBackend::AdvanceTo(double time) {
  for (;;) {
    double next = kForever;
    Scripted* action = nullptr;
    ClockUser* user = nullptr;
    for (Scripted& s : script_) {
      if (!s.action || s.time >= time) continue;
      if (s.time < next || (action && s.time == next && s.order < action->order)) {
        next = s.time;
        action = &s;
      }
    }
    for (ClockUser* u : users_) {
      const double t = u->NextStepTime();
      // The strict comparison with next lets an action run before a user's step at the same time,
      // and among users with equal times the one registered first.
      if (t <= time && t < next) {
        next = t;
        user = u;
        action = nullptr;
      }
    }
    if (!action && !user) break;
    // An overdue item does not turn the clock back: with the clock at 30, an action scheduled for
    // 12 runs at 30.
    now_ = std::max(now_, next);
    if (user) {
      // Step must move the user's NextStepTime on, or this loop picks the same user again without
      // end.
      user->Step(now_);
    } else {
      auto it = std::find_if(script_.begin(), script_.end(), [&](const Scripted& s) { return &s == action; });
      Scripted item = std::move(*it);
      script_.erase(it);
      item.action();
    }
  }
  // An action can itself move the clock past the target. In AdvanceTo(20), an action at 15 that
  // presents a frame costing 10 leaves the clock at 25, and it stays there.
  now_ = std::max(now_, time);
}

void HeadlessBackend::Presented(Driver& driver, const platform::Bitmap& picture) {
  ++presents_;
  // The frame is on screen once it has been painted: what happens before
  // that moment still sees the previous frame.
  AdvanceTo(now_ + options_.frame_cost);
  // For a frame presented at 100 with a cost of 10, an action at 105 has already run and seen the
  // old picture; one at 110 waits for a later poll and sees the new one.
  driver.set_shown(picture);
}

bool HeadlessBackend::wait_until(double deadline) {
  double next = deadline;
  for (const Scripted& s : script_) next = std::min(next, s.time);
  for (ClockUser* u : users_) next = std::min(next, u->NextStepTime());
  // Reached only with an infinite deadline, an empty script and no clock user asking for a step.
  if (next == kForever) {
    idle_ = true;
    return false;
  }
  // Goes no further than the earliest item, so the caller can poll it before anything later
  // happens.
  AdvanceTo(next);
  return true;
}

// wait_until never blocks, so there is no sleeping wait to end.
void HeadlessBackend::wake() {}

std::vector<TRect> HeadlessBackend::displays() {
  std::vector<TRect> out{Bounds(0, 0, options_.screen.Width, options_.screen.Height)};
  out.insert(out.end(), options_.extra_displays.begin(), options_.extra_displays.end());
  return out;
}

platform::Bitmap HeadlessBackend::capture_desktop(const TRect& rect) {
  platform::Bitmap out(rect.Width(), rect.Height());
  if (!options_.desktop.empty()) {
    // Only the overlap is copied, shifted to the rectangle's own origin: with rect.Left at -10,
    // desktop column 0 lands in column 10 of the result.
    const TRect r = IntersectRect(rect, options_.desktop.bounds());
    for (int y = r.Top; y < r.Bottom; ++y)
      options_.desktop.read_row_bgrx(y, r.Left, r.Width(), out.row32(y - rect.Top) + (r.Left - rect.Left));
  }
  return out;
}

Result<std::unique_ptr<WindowDriver>> HeadlessBackend::create_window(const WindowSpec& spec) {
  TSize size = spec.bounds.Size();
  if (spec.kind == WindowKind::Embedded) {
    if (spec.host == 0) return Error{1, "No host window"};
    // An embedded window takes the configured host size, not the size in its spec.
    size = options_.host_size;
  }
  return std::unique_ptr<WindowDriver>(std::make_unique<Driver>(*this, next_id_++, spec, size));
}

BackendCapabilities HeadlessBackend::capabilities() const {
  BackendCapabilities c;
  c.virtual_time = true;
  c.foreign_windows = true;
  return c;
}

}  // namespace diascope::ui
