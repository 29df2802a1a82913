#include "presentation/run_show.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "common/clock.h"
#include "document/slide.h"
#include "document/slide_show.h"
#include "platform/system/program_names.h"
#include "platform/system/saver_settings.h"

namespace diascope {
namespace {

// The transitions' stopwatches read the loop's clock while the show runs.
class ScopedProcessClock {
 public:
  explicit ScopedProcessClock(TTEClock& clock) : previous_(&ProcessClock()) { SetProcessClock(&clock); }
  ~ScopedProcessClock() { SetProcessClock(previous_); }

 private:
  TTEClock* previous_;
};

// A black window over a display the show does not use. Input there is
// input to the show: a key, a click or a movement over the other display
// ends it just the same.
class BlankDisplay : public ui::Window {
 public:
  BlankDisplay(ui::Loop& loop, const TRect& bounds, TSlidePrepForm& form, const TRect& screen)
      : ui::Window(loop, ui::WindowSpec{ui::WindowKind::Blank, "", bounds}),
        form_(form),
        offset_{bounds.Left - screen.Left, bounds.Top - screen.Top} {
    SetOwner(&form);
  }

  void Paint() {
    const TSize size = ClientSize();
    const platform::Bitmap black(size.Width, size.Height);
    Update(black, black.bounds());
    Present();
  }

 protected:
  void OnShow() override { Paint(); }
  void OnExpose() override { Paint(); }
  void OnKeyDown(uint16_t& key, ui::TShiftState shift) override { form_.KeyInput(key, shift); }
  void OnMouseMove(ui::TShiftState shift, int32_t x, int32_t y) override {
    // In the presentation window's coordinates, so that a move from one
    // display to the other is a move.
    form_.MoveInput(shift, x + offset_.X, y + offset_.Y);
  }
  void OnMouseDown(ui::TMouseButton button, ui::TShiftState shift, int32_t x, int32_t y) override {
    form_.ButtonInput(button, shift, x + offset_.X, y + offset_.Y);
  }
  bool OnCloseQuery() override { return form_.Closed(); }

 private:
  TSlidePrepForm& form_;
  TPoint offset_;
};

}  // namespace

bool RunShow(ui::Loop& loop, TSlideShow& show, platform::TZipMaster* extractor, const PresentationParts& parts,
             std::optional<bool> silent) {
  TSlideList& slides = *show.Slides;
  for (int i = 0; i < slides.Count(); ++i) slides.Slide(i)->SlideNumber = i + 1;
  // The presentation needs a slide to show; without one it is over at once.
  if (slides.Count() == 0) return true;

  ScopedProcessClock clock(loop.backend().clock());
  const std::vector<TRect> displays = loop.backend().displays();
  const TRect screen = displays.front();
  // The desktop is read before any window of ours covers it. A host's
  // window is the host's: the show starts on black there.
  const bool hosted = parts.host_window != 0;
  const platform::Bitmap desktop = hosted ? platform::Bitmap() : loop.backend().capture_desktop(screen);

  auto form = std::make_unique<TSlidePrepForm>(loop, parts, show, extractor, screen, desktop);
  if (!form->Created()) {
    std::fprintf(stderr, "diascope: cannot open the presentation window: %s\n", form->CreateError().text.c_str());
    return false;
  }
  std::vector<std::unique_ptr<BlankDisplay>> blanks;
  for (size_t i = 1; i < displays.size() && !hosted; ++i) {
    auto w = std::make_unique<BlankDisplay>(loop, displays[i], *form, screen);
    if (!w->Created()) continue;
    w->Show();
    blanks.push_back(std::move(w));
  }

  platform::SaverSettings settings = platform::ReadSettings(platform::ProgramBaseName(platform::ProgramFile()));
  if (silent) settings.Silent = *silent;

  PresentationSound fallback_sound;
  PresentationSound& sound = parts.sound ? *parts.sound : fallback_sound;
  if (!settings.Silent) {
    form->LibraryLoaded = sound.LoadLibrary();
    if (form->LibraryLoaded) sound.InitSoundLibrary();
  }
  for (int i = 0; i < slides.Count(); ++i) {
    TSlide& s = *slides.Slide(i);
    if (settings.Silent) {
      s.ForeSound->Play_Sound = false;
      s.BackSound->Play_Sound = false;
    }
    if (s.Duration == TSlideDurationType::sdEnterPressed) {
      s.Duration = TSlideDurationType::sdTimeElapsed;
      s.Additional_Time = kEnterPressedTime;
    }
  }
  form->HideCursor = settings.HideMouseCursor && !show.KeepMouseCursor;

  if (parts.trace) parts.trace->Started(slides.Count(), hosted ? form->ClientSize() : screen.Size());
  try {
    loop.RunModal(*form);
  } catch (...) {
    loop.SetApplicationCursor(ui::TCursor::crDefault);
    blanks.clear();
    form.reset();
    sound.ShutdownSoundLibrary();
    throw;
  }
  loop.SetApplicationCursor(ui::TCursor::crDefault);
  blanks.clear();
  form.reset();
  sound.ShutdownSoundLibrary();
  if (parts.trace) parts.trace->Closed();
  return true;
}

}  // namespace diascope
