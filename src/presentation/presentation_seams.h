#pragma once
// The parts of the presentation that other parts of the program supply:
// sound, video, the popup menu, the Go To Slide dialog, the password check,
// and an observer that sees what the presentation does. Each has a default
// that does nothing (or the least that keeps the show going), so the
// presentation runs complete without any of them.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "common/geometry.h"
#include "platform/ui/keys.h"
#include "platform/ui/loop.h"
#include "platform/ui/window.h"

namespace diascope {

class TSlide;
class TSlideShow;
namespace platform {
class Bitmap;
class TZipMaster;
}

// What the slide sound control needs to know of the presentation.
class SlideSoundHost {
 public:
  virtual ~SlideSoundHost() = default;
  virtual TSlideShow& Show() = 0;
  // Index in the show's slides of the slide on screen.
  virtual int32_t CurrentIndex() const = 0;
  // The launcher's extraction component, or none for a plain show file.
  virtual platform::TZipMaster* Extractor() = 0;
  // A sound the slide on screen waits for has ended: its time starts now.
  virtual void StartRemainingTime(int32_t milliseconds) = 0;
};

// The sound library and the slide sound control. The default has no sound
// library: nothing plays, both slots stay empty, and a slide with a sound
// of its own fails to start it.
class PresentationSound {
 public:
  virtual ~PresentationSound() = default;
  virtual void Attach(SlideSoundHost* /*host*/) {}

  // Loads the sound library; false when there is none.
  virtual bool LoadLibrary() { return false; }
  virtual void InitSoundLibrary() {}
  // Also discards both current sounds.
  virtual void ShutdownSoundLibrary() {}

  // Starts the slide's own sounds (or adjusts the ones carried over).
  virtual bool StartSlideSounds(const TSlide& slide, bool fore, bool back, bool paused);
  virtual void DiscardCurrentSounds() {}
  // Starts what a run from the first slide would still play when slide
  // `index` comes on screen.
  virtual void Resynchronise(int32_t /*index*/) {}
  // The current foreground and background sound, if any: present or not,
  // and its position in ms (-1 when it cannot tell).
  virtual std::optional<int32_t> CurrentForeSoundPosition() { return std::nullopt; }
  virtual std::optional<int32_t> CurrentBackSoundPosition() { return std::nullopt; }
};

// The video slides' player. The default cannot open anything, so a video
// slide ends at once as if its clip had played out.
class PresentationVideo {
 public:
  virtual ~PresentationVideo() = default;
  // Opens and plays `file` in `window` with its top-left at `at`, its
  // frames drawn into `picture` (what the window shows), and with `sound`
  // its sound too; false when it cannot. When it has played out (or fails
  // while playing) it posts `end_message` to `end_target`, once.
  virtual bool Play(const std::string& /*file*/, ui::Window& /*window*/, platform::Bitmap& /*picture*/, TPoint /*at*/,
                    bool /*sound*/, ui::TargetHandle /*end_target*/, uint32_t /*end_message*/) {
    return false;
  }
  // Stops and closes; nothing when nothing is open.
  virtual void Close() {}
  // Something is open (the player's mode is not "not ready").
  virtual bool IsOpen() const { return false; }
};

// The items of the presentation's popup menu.
enum class PopupChoice : uint8_t { Back, Forward, GoToSlide, Pause, Stop };

class PopupMenuSeam {
 public:
  virtual ~PopupMenuSeam() = default;
  // Opens the menu with its top-left at `screen_point` and returns the
  // choice, or none when it was closed without one. Modal.
  virtual std::optional<PopupChoice> Popup(ui::Loop& loop, TPoint screen_point) = 0;
};

class GoToSlideSeam {
 public:
  virtual ~GoToSlideSeam() = default;
  // Shows the dialog modally over the show's slides with `slide_index`
  // selected; true for OK, with `slide_index` the choice (-1: none).
  virtual bool ShowModal(ui::Loop& loop, TSlideShow& show, int32_t& slide_index) = 0;
};

// The screen-saver password check. Without one there is no password to
// check and every input is accepted.
class PasswordVerifier {
 public:
  virtual ~PasswordVerifier() = default;
  // Shows the check; true when the password was given.
  virtual bool Verify() = 0;
};

// What a sound of the show did: started, had its volume or its looping
// set, played out, or was stopped (discarded or replaced).
enum class SoundAction : uint8_t { Start, Volume, Loop, End, Stop };

// Sees what the presentation does (for `diascope simulate` and tests).
class PresentationTrace {
 public:
  virtual ~PresentationTrace() = default;
  virtual void Started(int32_t /*slides*/, TSize /*screen*/) {}
  // The desktop picture is on screen: the window's first frame.
  virtual void DesktopShown() {}
  // The change to slide `index` begins (its transition is about to run).
  virtual void SlideChangeStarted(int32_t /*index*/) {}
  // Slide `index` is fully on screen after its transition.
  virtual void SlideShown(int32_t /*index*/, int32_t /*number*/, int /*entry*/, int /*frames*/) {}
  virtual void TimerArmed(uint32_t /*interval*/) {}
  // The slide just shown runs no timer: only a key press ends it.
  virtual void WaitsForKey() {}
  // A video slide's clip (`name` without folder, `size` its picture's; 0 x 0
  // when it cannot be opened) begins, and has ended or was closed.
  virtual void VideoStarted(const std::string& /*name*/, TSize /*size*/) {}
  virtual void VideoEnded(const std::string& /*name*/, TSize /*size*/) {}
  virtual void KeyInput(uint16_t /*key*/) {}
  virtual void MoveInput(int32_t /*x*/, int32_t /*y*/) {}
  virtual void ButtonInput(ui::TMouseButton /*button*/) {}
  virtual void StopRequested() {}
  virtual void Closed() {}
  // An item chosen in the popup menu, and the slide the Go To Slide dialog
  // answered (-1: cancelled, or nothing selected).
  virtual void MenuChosen(PopupChoice /*choice*/) {}
  virtual void GoToChosen(int32_t /*index*/) {}
  // A foreground (kind 0) or background (kind 1) sound, `file` its name
  // without folder. Start has the position, volume and looping it started
  // with; Volume the volume it was set to (fades included: those calls
  // come from the fade's thread, in a headless run while the
  // user-interface thread waits for it); Loop the looping it was set to.
  virtual void Sound(uint8_t /*kind*/, SoundAction /*action*/, const std::string& /*file*/, int32_t /*position*/,
                     int /*volume*/, bool /*loop*/) {}
};

}  // namespace diascope
