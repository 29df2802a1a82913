#include "presentation/slide_prep_form.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <span>

#include "document/slide.h"
#include "document/slide_show.h"
#include "platform/graphics/system_colors.h"
#include "platform/ui/keys.h"
#include "render/compose_slide.h"
#include "render/picture_loader.h"
#include "render/slide_files.h"
#include "transitions/run_transition.h"

namespace diascope {

using ui::TMouseButton;

namespace {

bool DurationIs(const TSlide& s, TSlideDurationType d) { return s.Duration == d; }

// Times are 32-bit; sums of stored times and positions saturate rather
// than wrap.
int32_t Saturate(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

ui::WindowSpec PresentationWindow(const PresentationParts& parts, const TRect& screen) {
  if (parts.host_window) return ui::WindowSpec{ui::WindowKind::Embedded, "", {}, parts.host_window};
  return ui::WindowSpec{ui::WindowKind::FullScreen, "", screen};
}

std::unique_ptr<TSlide> WorkingCopy(const TSlide& slide, const TSlideShow& show) {
  auto working = std::make_unique<TSlide>();
  ApplyStyleSheet(*working, slide, *show.StyleSheet);
  return working;
}

}  // namespace

TSlidePrepForm::TSlidePrepForm(ui::Loop& loop, const PresentationParts& parts, TSlideShow& show,
                               platform::TZipMaster* extractor, const TRect& screen, const platform::Bitmap& desktop)
    : ui::Window(loop, PresentationWindow(parts, screen)),
      parts_(parts),
      sound_(parts.sound ? *parts.sound : default_sound_),
      video_(parts.video ? *parts.video : default_video_),
      show_(&show),
      extractor_(extractor),
      design_size_(show.DesignSize),
      slide_canvas_(*this, platform::clWindow),
      slide_timer_(loop),
      screen_(screen) {
  slide_timer_.OnTimer = [this] { SlideTimerTimer(); };
  sound_.Attach(this);
  // A host's window is our screen, at the size it has.
  if (Hosted() && Created()) screen_ = Bounds(0, 0, ClientSize().Width, ClientSize().Height);
  // The prepared image (empty) and the effect that puts the desktop picture
  // on screen.
  prepared_image_ = std::make_unique<platform::Bitmap>();
  first_frame_effect_ = std::make_unique<TFlickerFreeTransition>();
  first_frame_effect_->SetClock(&loop.backend().clock());
  slide_canvas_.SetSize(screen_.Size());
  first_frame_effect_->Prepare(slide_canvas_, Bounds(0, 0, screen_.Width(), screen_.Height()));
  // The screen saver begins by showing the screen exactly as it was.
  slide_canvas_.Canvas().Draw(0, 0, desktop);
  slide_canvas_.SetVisible(true);
  stop_requested_ = false;
  ready_ = false;
}

TSlidePrepForm::~TSlidePrepForm() { sound_.Attach(nullptr); }

int64_t TSlidePrepForm::TickCount() { return static_cast<int64_t>(std::floor(loop().Now())); }

void TSlidePrepForm::OnShow() {
  // The window already covers the screen at its full size.
  CursorUpdate(false);
  prepared_image_->set_size(screen_.Width(), screen_.Height());
  first_frame_effect_->Execute();
  first_frame_effect_.reset();
  if (parts_.trace) parts_.trace->DesktopShown();
  loop().ProcessPending();
  TTEClock& clock = loop().backend().clock();
  clock.SleepUntil(clock.NowMilliseconds() + kStartPause);
  next_index_ = 0;
  PrepareNext();
  sound_.Resynchronise(next_index_);
  loop().Post(Handle(), ui::Message{kNextSlideMessage, 0, 0});
}

void TSlidePrepForm::OnResize(TSize size) {
  if (Hosted()) {
    // A transition draws at the size it began with; the new size is taken
    // when the slide is fully on screen.
    host_size_ = size;
    if (ready_) FollowHostSize();
    return;
  }
  // The picture keeps its pixels where the sizes overlap.
  slide_canvas_.Picture().resize(size.Width, size.Height);
  last_mouse_ = TPoint{-1, -1};
}

void TSlidePrepForm::FollowHostSize() {
  if (!host_size_) return;
  const TSize size = *host_size_;
  host_size_.reset();
  if (size == screen_.Size() || size.Width <= 0 || size.Height <= 0) return;
  screen_ = Bounds(0, 0, size.Width, size.Height);
  slide_canvas_.SetSize(size);
  // The slide on screen, composed at the new size and shown at once; then
  // the next one at that size.
  std::unique_ptr<platform::Bitmap> current;
  ComposeSlideAt(current_index_, current);
  slide_canvas_.Canvas().Draw(0, 0, *current);
  slide_canvas_.Expose();
  PrepareNext();
}

void TSlidePrepForm::OnExpose() { slide_canvas_.Expose(); }

void TSlidePrepForm::OnMessage(const ui::Message& message) {
  if (message.Msg == kNextSlideMessage) {
    NextSlide();
  } else if (message.Msg == kVideoEndedMessage) {
    Animate1Stop();
  }
}

void TSlidePrepForm::PrepareNext() { ComposeSlideAt(next_index_, prepared_image_); }

void TSlidePrepForm::ComposeSlideAt(int32_t index, std::unique_ptr<platform::Bitmap>& image) {
  const TSlide& slide = *show_->Slides->Slide(index);
  std::unique_ptr<TSlide> working = WorkingCopy(slide, *show_);
  image = std::make_unique<platform::Bitmap>(slide_canvas_.Width(), slide_canvas_.Height());
  std::vector<std::string> remembered;
  if (extractor_) {
    try {
      remembered = ExtractSlideFiles(*working, *extractor_, true);
    } catch (...) {
      // Extraction errors are ignored: composing copes with a missing file.
    }
  }
  // A texture that cannot be read leaves the slide as far as it was
  // drawn; the show goes on.
  (void)ComposeSlide(*working, design_size_, *image);
  DeleteSlideFiles(remembered);
}

void TSlidePrepForm::NextSlide() {
  const int64_t t0 = TickCount();
  ready_ = false;
  if (stop_requested_) {
    sound_.DiscardCurrentSounds();
    AdvanceNow();
    return;
  }
  remaining_time_ = 0;
  if (parts_.trace) parts_.trace->SlideChangeStarted(next_index_);
  TSlide& slide = *show_->Slides->Slide(next_index_);
  std::unique_ptr<TSlide> working = WorkingCopy(slide, *show_);

  const bool run = TransitionAndStart(*working);
  current_index_ = next_index_;

  // The next due slide; a wrap to the first ends the search without asking
  // the first slide's schedule.
  const int32_t count = show_->Slides->Count();
  for (;;) {
    ++next_index_;
    if (next_index_ >= count) {
      next_index_ = 0;
      break;
    }
    if (show_->Slides->Slide(next_index_)->Schedule->IsDue()) break;
  }

  if (stop_requested_) SlideTimerTimer();
  if (next_index_ < count && !stop_requested_) PrepareNext();

  switch (working->Duration) {
    case TSlideDurationType::sdTimeElapsed:
      // The time the transition and the composing took is part of the
      // slide's time.
      remaining_time_ = Saturate(int64_t{working->Additional_Time} - (TickCount() - t0));
      break;
    case TSlideDurationType::sdForeSoundSync: {
      const std::optional<int32_t> p = sound_.CurrentForeSoundPosition();
      remaining_time_ = p ? Saturate(int64_t{working->Additional_Time} - *p) : kNoSyncSoundTime;
      break;
    }
    case TSlideDurationType::sdBackSoundSync: {
      const std::optional<int32_t> p = sound_.CurrentBackSoundPosition();
      remaining_time_ = p ? Saturate(int64_t{working->Additional_Time} - *p) : kNoSyncSoundTime;
      break;
    }
    default:
      // The end of the sound starts the slide's time.
      break;
  }
  ArmSlideTimer(remaining_time_, run);
  ready_ = true;
  if (Hosted()) FollowHostSize();
  if (IsMovieSlide(*working)) PlayVideo(*working);
}

bool TSlidePrepForm::TransitionAndStart(TSlide& working) {
  platform::Bitmap incoming(slide_canvas_.Width(), slide_canvas_.Height());
  platform::Canvas(incoming).StretchDraw(incoming.bounds(), *prepared_image_);
  const TTransition& transition = working.Style_Sheet_Options.contains(TStyleSheetOptions::ssTransition)
                                      ? *show_->StyleSheet->Transition
                                      : *working.Transition;
  const TTEAbortQueryEvent abort = [this](TTransitionEffect*, TTransitionEffect*, bool& Abort) {
    loop().ProcessPending();
    Abort = stop_requested_;
  };
  uint8_t entry = 0;
  slide_canvas_.ResetFrameCount();
  try {
    RunTransition({.Transition = transition,
                   .OnAbortQuery = abort,
                   .RandomList = show_->StyleSheet->RandomTransitions,
                   .DesignSize = design_size_,
                   .Entry = &entry,
                   .Pool = parts_.pool},
                  incoming, slide_canvas_);
  } catch (const TTESilentAbort&) {
    // An aborted transition has already put the new slide in place.
  }
  if (parts_.trace)
    parts_.trace->SlideShown(next_index_, show_->Slides->Slide(next_index_)->SlideNumber, entry,
                             slide_canvas_.FramesPainted());

  if (stop_requested_) return false;
  const bool movie = IsMovieSlide(working);
  if (movie && (DurationIs(working, TSlideDurationType::sdForeSoundEnded) ||
                DurationIs(working, TSlideDurationType::sdBackSoundEnded) ||
                DurationIs(working, TSlideDurationType::sdForeSoundSync) ||
                DurationIs(working, TSlideDurationType::sdBackSoundSync))) {
    working.Duration = TSlideDurationType::sdTimeElapsed;
    working.Additional_Time = kVideoSoundSlideTime;
  }
  // A video slide leaves the sounds as they are.
  if (!movie) sound_.StartSlideSounds(*show_->Slides->Slide(next_index_), true, true, false);

  bool run = false;
  switch (working.Duration) {
    case TSlideDurationType::sdTimeElapsed:
    case TSlideDurationType::sdForeSoundSync:
    case TSlideDurationType::sdBackSoundSync: run = true; break;
    case TSlideDurationType::sdForeSoundEnded: run = !sound_.CurrentForeSoundPosition().has_value(); break;
    case TSlideDurationType::sdBackSoundEnded: run = !sound_.CurrentBackSoundPosition().has_value(); break;
    case TSlideDurationType::sdEnterPressed: run = false; break;
  }
  if (working.Duration == TSlideDurationType::sdEnterPressed && !movie && parts_.trace) parts_.trace->WaitsForKey();
  return run && !movie;
}

void TSlidePrepForm::ArmSlideTimer(int32_t interval, bool enabled) {
  const int32_t i = interval < 1 ? 1 : (interval < kMaxTimerInterval ? interval : kMaxTimerInterval);
  slide_timer_.SetInterval(static_cast<uint32_t>(i));
  slide_timer_.SetEnabled(enabled);
  if (enabled && parts_.trace) parts_.trace->TimerArmed(static_cast<uint32_t>(i));
}

void TSlidePrepForm::StartRemainingTime(int32_t milliseconds) {
  remaining_time_ = milliseconds;
  ArmSlideTimer(remaining_time_, true);
}

void TSlidePrepForm::SlideTimerTimer() {
  slide_timer_.SetEnabled(false);
  video_.Close();
  if (stop_requested_) {
    loop().Post(Handle(), ui::Message{ui::WM_CLOSE, 0, 0});
    return;
  }
  remaining_time_ = Saturate(int64_t{remaining_time_} - slide_timer_.Interval());
  if (remaining_time_ > 0) {
    ArmSlideTimer(remaining_time_, true);
  } else {
    loop().Post(Handle(), ui::Message{kNextSlideMessage, 0, 0});
  }
}

void TSlidePrepForm::AdvanceNow() {
  slide_timer_.SetEnabled(false);
  remaining_time_ = 0;
  SlideTimerTimer();
}

void TSlidePrepForm::PlayVideo(const TSlide& working) {
  // The slides' sounds stop for the clip. The clip has its own sound
  // unless the show runs silently (no sound library).
  sound_.ShutdownSoundLibrary();
  if (!video_.Play(working.FileName, *this, slide_canvas_.Picture(), TPoint{working.PictureLeft, working.PictureTop},
                   LibraryLoaded, Handle(), kVideoEndedMessage)) {
    // A clip that cannot be played ends as if it had played out.
    loop().Post(Handle(), ui::Message{kVideoEndedMessage, 0, 0});
  }
}

void TSlidePrepForm::Animate1Stop() {
  video_.Close();
  if (LibraryLoaded) sound_.InitSoundLibrary();
  // The slide's own time, after the clip. A time of 0 or less would arm a
  // timer that never fires and leave the last frame for ever: the show goes
  // on at once instead.
  const int32_t after = show_->Slides->Slide(current_index_)->Additional_Time;
  slide_timer_.SetInterval(static_cast<uint32_t>(after < 1 ? 1 : after));
  slide_timer_.SetEnabled(true);
  if (parts_.trace) parts_.trace->TimerArmed(slide_timer_.Interval());
}

void TSlidePrepForm::CursorUpdate(bool force) {
  // The host's pointer is the host's.
  if (Hosted()) return;
  if (force || !HideCursor) {
    loop().SetApplicationCursor(ui::TCursor::crDefault);
    loop().ShowCursor(true);
  }
  if (!force && HideCursor) {
    loop().SetApplicationCursor(ui::TCursor::crNone);
    loop().ShowCursor(false);
  }
}

// --- Input -----------------------------------------------------------------
// Under a screen-saver host no input ends the show: the host takes the
// keyboard and the pointer and ends us with a signal. (The host's window
// sends us none of its input anyway.)

void TSlidePrepForm::OnKeyDown(uint16_t& key, ui::TShiftState shift) { KeyInput(key, shift); }
void TSlidePrepForm::OnMouseMove(ui::TShiftState shift, int32_t x, int32_t y) { MoveInput(shift, x, y); }
void TSlidePrepForm::OnMouseDown(TMouseButton button, ui::TShiftState shift, int32_t x, int32_t y) {
  ButtonInput(button, shift, x, y);
}

void TSlidePrepForm::KeyInput(uint16_t key, ui::TShiftState /*shift*/) {
  if (Closed() || Hosted()) return;
  if (parts_.trace) parts_.trace->KeyInput(key);
  FormKeyDown(key);
}

void TSlidePrepForm::MoveInput(ui::TShiftState /*shift*/, int32_t x, int32_t y) {
  if (Closed() || Hosted()) return;
  if (parts_.trace) parts_.trace->MoveInput(x, y);
  SlideCanvasMouseMove(x, y);
}

void TSlidePrepForm::ButtonInput(TMouseButton button, ui::TShiftState /*shift*/, int32_t /*x*/, int32_t /*y*/) {
  if (Closed() || Hosted()) return;
  if (parts_.trace) parts_.trace->ButtonInput(button);
  SlideCanvasMouseDown(button);
}

void TSlidePrepForm::RequestStop() {
  if (!stop_requested_ && parts_.trace) parts_.trace->StopRequested();
  stop_requested_ = true;
}

void TSlidePrepForm::FormKeyDown(uint16_t /*key*/) {
  if (!PasswordGate()) return;
  // Every key ends the show, as Escape does.
  RequestStop();
  if (ready_) {
    AdvanceNow();
    ready_ = false;
  }
  // During a slide change the transition's abort query sees the request
  // and the change then closes the window.
}

void TSlidePrepForm::SlideCanvasMouseMove(int32_t x, int32_t y) {
  if (last_mouse_.X < 0) last_mouse_ = TPoint{x, y};
  if (last_mouse_ == TPoint{x, y}) return;
  last_mouse_ = TPoint{x, y};
  FormKeyDown(ui::VK_ESCAPE);
}

void TSlidePrepForm::SlideCanvasMouseDown(TMouseButton button) {
  if (button == TMouseButton::mbLeft) {
    FormKeyDown(ui::VK_RIGHT);
    return;
  }
  CursorUpdate(true);
  slide_timer_.SetEnabled(false);
  const int32_t w = slide_canvas_.Width(), h = slide_canvas_.Height();
  loop().SetCursorPos(TPoint{screen_.Left + w / 2 - 2, screen_.Top + h / 2 - 2});
  if (!parts_.menu) return;
  // The slide timer stays off: a menu closed without a choice leaves the
  // slide on screen until the next input.
  const std::optional<PopupChoice> choice =
      parts_.menu->Popup(loop(), TPoint{screen_.Left + w / 2, screen_.Top + h / 2});
  if (!choice) return;
  if (parts_.trace) parts_.trace->MenuChosen(*choice);
  PopupMenuChoice(*choice);
}

void TSlidePrepForm::PopupMenuChoice(PopupChoice choice) {
  switch (choice) {
    case PopupChoice::Back:
      CursorUpdate(false);
      FormKeyDown(ui::VK_BACK);
      break;
    case PopupChoice::Forward:
      CursorUpdate(false);
      FormKeyDown(ui::VK_RIGHT);
      break;
    case PopupChoice::Pause:
      CursorUpdate(false);
      FormKeyDown('P');
      break;
    case PopupChoice::Stop:
      CursorUpdate(false);
      FormKeyDown(ui::VK_ESCAPE);
      break;
    case PopupChoice::GoToSlide: GoToSlide(); break;
  }
}

void TSlidePrepForm::GoToSlide() {
  // No password is asked for a jump.
  int32_t index = next_index_;
  const bool ok = parts_.go_to && parts_.go_to->ShowModal(loop(), *show_, index);
  if (parts_.trace) parts_.trace->GoToChosen(ok ? index : -1);
  // OK with no slide selected keeps the slide that was next.
  if (ok && index >= 0 && index < show_->Slides->Count()) next_index_ = index;
  // The pointer was moved to work the dialog, and the window under it
  // reports where it is now once the dialog is gone: like the first mouse
  // message after a resize, that only records the position, or every jump
  // would end the show.
  last_mouse_ = TPoint{-1, -1};
  CursorUpdate(false);
  slide_timer_.SetEnabled(false);
  PrepareNext();
  AdvanceNow();
  sound_.DiscardCurrentSounds();
  sound_.Resynchronise(next_index_);
}

bool TSlidePrepForm::PasswordGate() {
  if (password_accepted_) return true;
  // Without a password check there is no password to ask for.
  if (!parts_.password) return true;
  CursorUpdate(true);
  bool accepted = true;
  try {
    accepted = parts_.password->Verify();
  } catch (...) {
    // Any failure of the check counts as accepted, so the saver can always
    // be left.
    accepted = true;
  }
  CursorUpdate(false);
  password_accepted_ = accepted;
  return accepted;
}

// --- Closing -----------------------------------------------------------------

bool TSlidePrepForm::OnCloseQuery() {
  if (stop_requested_) return true;
  // Any other way of closing goes through the same exit rules as a key.
  FormKeyDown(ui::VK_ESCAPE);
  return false;
}

void TSlidePrepForm::OnClose() {
  if (video_.IsOpen()) video_.Close();
  slide_timer_.SetEnabled(false);
  sound_.DiscardCurrentSounds();
  prepared_image_.reset();
  CursorUpdate(true);
}

}  // namespace diascope
