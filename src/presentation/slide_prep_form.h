#pragma once
// The presentation window: shows a loaded show full screen, slide after
// slide, until the user ends it. While one slide is on screen the next one
// is already composed off screen; when the slide's time is up, the next
// slide comes on through its transition, its sounds start and its time
// starts to run. After the last slide the show starts again from the first.
//
// Everything runs on the user-interface thread, driven by the loop: the
// next-slide message starts a slide change, SlideTimer counts a slide's
// time down, and input asks to end the show (after the password check).
#include <cstdint>
#include <memory>
#include <optional>

#include "common/geometry.h"
#include "common/row_pool.h"
#include "platform/graphics/bitmap.h"
#include "platform/ui/loop.h"
#include "platform/ui/window.h"
#include "presentation/presentation_control.h"
#include "presentation/presentation_seams.h"
#include "transitions/transition_effect.h"

namespace diascope {

class TSlide;
class TSlideShow;
namespace platform {
class TZipMaster;
}

// The next-slide message (WM_APP + 3) and the video player's end message.
inline constexpr uint32_t kNextSlideMessage = ui::WM_APP + 3;
inline constexpr uint32_t kVideoEndedMessage = ui::WM_APP + 4;

// The longest a single timer interval runs; longer times run in steps.
inline constexpr int32_t kMaxTimerInterval = 60000;
// The pause after the desktop picture is first put on screen.
inline constexpr int32_t kStartPause = 250;
// A slide that waits for the sound it keeps in step with, when there is no
// such sound.
inline constexpr int32_t kNoSyncSoundTime = 1500;
// What a slide stored as "until Enter is pressed" runs as.
inline constexpr int32_t kEnterPressedTime = 2000;
// A video slide whose duration follows a sound runs this long instead.
inline constexpr int32_t kVideoSoundSlideTime = 3000;

// The presentation's parts from outside; each may be left out (see
// presentation_seams.h for what happens then).
struct PresentationParts {
  PresentationSound* sound = nullptr;
  PresentationVideo* video = nullptr;
  PopupMenuSeam* menu = nullptr;
  GoToSlideSeam* go_to = nullptr;
  PasswordVerifier* password = nullptr;
  PresentationTrace* trace = nullptr;
  // The threads that share out the rows of a transition's frames (not
  // owned); none: every frame on the user-interface thread.
  RowPool* pool = nullptr;
  // A screen-saver host's window (an X11 window id) to present in instead
  // of covering the displays; 0 for none. The host owns input, the pointer
  // and the screen then: the show draws into that window at its size and
  // follows its size, no key, movement or click ends it, the pointer is
  // neither hidden nor moved, and no other display is blanked.
  uint64_t host_window = 0;
};

class TSlidePrepForm : public ui::Window, public SlideSoundHost {
 public:
  // Window creation: the prepared image and the first-frame effect, the
  // image sized to `screen` with `desktop` on it.
  TSlidePrepForm(ui::Loop& loop, const PresentationParts& parts, TSlideShow& show, platform::TZipMaster* extractor,
                 const TRect& screen, const platform::Bitmap& desktop);
  ~TSlidePrepForm() override;

  // Hide the pointer while the show runs.
  bool HideCursor = false;
  // The sound library was loaded when the show started.
  bool LibraryLoaded = false;

  // SlideSoundHost
  TSlideShow& Show() override { return *show_; }
  int32_t CurrentIndex() const override { return current_index_; }
  platform::TZipMaster* Extractor() override { return extractor_; }
  void StartRemainingTime(int32_t milliseconds) override;

  // State, for tests.
  int32_t NextIndex() const { return next_index_; }
  int32_t RemainingTime() const { return remaining_time_; }
  bool StopRequestedFlag() const { return stop_requested_; }
  bool ReadyFlag() const { return ready_; }
  const ui::Timer& SlideTimer() const { return slide_timer_; }
  PresentationControl& SlideCanvas() { return slide_canvas_; }

  // Input from the window's handlers and from the windows over the other
  // displays (in this window's coordinates): traced, then handled.
  void KeyInput(uint16_t key, ui::TShiftState shift);
  void MoveInput(ui::TShiftState shift, int32_t x, int32_t y);
  void ButtonInput(ui::TMouseButton button, ui::TShiftState shift, int32_t x, int32_t y);

  // Input as the handlers and the menu call it.
  void FormKeyDown(uint16_t key);
  void SlideCanvasMouseMove(int32_t x, int32_t y);
  void SlideCanvasMouseDown(ui::TMouseButton button);

 protected:
  void OnShow() override;
  void OnMessage(const ui::Message& message) override;
  void OnKeyDown(uint16_t& key, ui::TShiftState shift) override;
  void OnMouseMove(ui::TShiftState shift, int32_t x, int32_t y) override;
  void OnMouseDown(ui::TMouseButton button, ui::TShiftState shift, int32_t x, int32_t y) override;
  bool OnCloseQuery() override;
  void OnClose() override;
  void OnResize(TSize size) override;
  void OnExpose() override;

 private:
  bool Hosted() const { return parts_.host_window != 0; }
  // The host window's new size, taken once no slide change is under way:
  // the slide on screen and the next one are composed anew at that size.
  void FollowHostSize();
  int64_t TickCount();
  void NextSlide();
  bool TransitionAndStart(TSlide& working);
  void SlideTimerTimer();
  void AdvanceNow();
  void PrepareNext();
  // Composes the slide at `index` into a new `image` of SlideCanvas's size.
  void ComposeSlideAt(int32_t index, std::unique_ptr<platform::Bitmap>& image);
  void CursorUpdate(bool force);
  bool PasswordGate();
  void PlayVideo(const TSlide& working);
  void Animate1Stop();
  void ArmSlideTimer(int32_t interval, bool enabled);
  void RequestStop();
  void PopupMenuChoice(PopupChoice choice);
  void GoToSlide();

  PresentationParts parts_;
  PresentationSound default_sound_;
  PresentationVideo default_video_;
  PresentationSound& sound_;
  PresentationVideo& video_;

  TSlideShow* show_;
  platform::TZipMaster* extractor_;
  TSize design_size_;
  int32_t next_index_ = 0;
  int32_t current_index_ = 0;
  std::unique_ptr<platform::Bitmap> prepared_image_;
  int32_t remaining_time_ = 0;
  bool stop_requested_ = false;
  bool ready_ = false;
  TPoint last_mouse_{-1, -1};
  bool password_accepted_ = false;
  std::unique_ptr<TFlickerFreeTransition> first_frame_effect_;

  PresentationControl slide_canvas_;
  ui::Timer slide_timer_;
  TRect screen_;
  std::optional<TSize> host_size_;  // a size of the host window not yet followed
};

}  // namespace diascope
