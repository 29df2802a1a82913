#pragma once
// The transition effect engine: what every effect shares. An effect is
// prepared on the presentation image (it captures the outgoing picture and
// covers the image with its surface), executed (it animates from the
// outgoing picture to the image's new content in one or two passes) and
// unprepared (surface removed, pictures freed).
//
// TTransitionEffect       preparation, passes, abort query, paint
//   TFlickerFreeTransition  the cut: the new picture at once
//   TTimedTransitionEffect  the frame loop that keeps to Milliseconds
//     (the effects: blend, fuse, drip, push, slide, wipe, roll, masked)
#include <cstdint>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "common/color.h"
#include "common/row_pool.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "transitions/effect_surface.h"
#include "transitions/settings/transition.h"
#include "transitions/te_chrono.h"

namespace diascope {

// The colour "none": a solid intermediate picture then takes the control's
// colour.
inline constexpr TColor clNone = 0x1FFFFFFF;

// How long the abort callback is left alone between two throttled queries.
inline constexpr double kAbortQueryInterval = 300.0;

// The silent abort signal: ends a pass without anything being shown to the
// user. It travels to the caller like any exception; whoever runs the
// presentation ignores it.
class TTESilentAbort : public std::exception {
 public:
  const char* what() const noexcept override { return "Operation aborted"; }
};

class TTransitionEffect;

// Sender and Transition are both the running effect; setting Abort ends the
// transition at the next frame boundary.
using TTEAbortQueryEvent = std::function<void(TTransitionEffect* Sender, TTransitionEffect* Transition, bool& Abort)>;

// A set of directions (the enumeration has more members than a byte holds).
class SDirections {
 public:
  constexpr SDirections() = default;
  constexpr SDirections(std::initializer_list<TTEEffectDirection> members) {
    for (TTEEffectDirection d : members) bits_ = static_cast<uint16_t>(bits_ | Bit(d));
  }
  constexpr bool contains(TTEEffectDirection d) const { return (bits_ & Bit(d)) != 0; }
  constexpr bool operator==(const SDirections&) const = default;

 private:
  // A stored direction past the enumeration (a damaged show file) belongs
  // to no set, so no effect accepts it.
  static constexpr uint16_t Bit(TTEEffectDirection d) {
    const auto i = static_cast<unsigned>(d);
    return i < 16 ? static_cast<uint16_t>(1u << i) : uint16_t{0};
  }
  uint16_t bits_ = 0;
};
// Every direction but tedNone.
inline constexpr SDirections kAllDirections{TTEEffectDirection::tedRight,     TTEEffectDirection::tedLeft,
                                            TTEEffectDirection::tedDown,      TTEEffectDirection::tedUp,
                                            TTEEffectDirection::tedDownRight, TTEEffectDirection::tedDownLeft,
                                            TTEEffectDirection::tedUpRight,   TTEEffectDirection::tedUpLeft,
                                            TTEEffectDirection::tedIn,        TTEEffectDirection::tedOut};
// The four axis directions.
inline constexpr SDirections kAxisDirections{TTEEffectDirection::tedRight, TTEEffectDirection::tedLeft,
                                             TTEEffectDirection::tedDown, TTEEffectDirection::tedUp};

// The options of the second pass.
struct TTEPass2OptionsType {
  bool DistributedTime = false;  // each pass gets half of Milliseconds
  bool Reversed = false;         // the first pass runs with Reversed inverted
  bool UseSolidColor = true;     // the intermediate picture is a colour (else a snapshot)
  TColor SolidColor = clNone;    // clNone: the control's colour
};

// An ordered list of changed rectangles of one frame.
class TFCDirtyRects {
 public:
  explicit TFCDirtyRects(const TRect& bounds) : bounds_(bounds) {}

  // With ClipToBounds on, a rectangle is intersected with the bounds and
  // dropped when nothing is left.
  void Add(const TRect& rect);
  int Count() const { return static_cast<int>(rects_.size()); }
  const TRect& Get(int i) const { return rects_.at(static_cast<size_t>(i)); }
  void Set(int i, const TRect& rect) { rects_.at(static_cast<size_t>(i)) = rect; }
  void Clear() { rects_.clear(); }

  const TRect& Bounds() const { return bounds_; }
  void SetBounds(const TRect& bounds) { bounds_ = bounds; }
  bool ClipToBounds = false;
  bool ClearAfterPaint = true;

 private:
  TRect bounds_;
  std::vector<TRect> rects_;
};

// The frame context, built for each pass.
struct TTETransitionData {
  int32_t Width = 0;  // surface size
  int32_t Height = 0;
  platform::PixelFormat PixelFormat = platform::PixelFormat::pf32bit;  // the effect's working format
  platform::Canvas* Canvas = nullptr;                                  // the surface's canvas
  platform::Bitmap* Bitmap = nullptr;  // the work picture; none: frames draw onto Canvas
  platform::Bitmap* Src = nullptr;     // the pass's source picture
  platform::Bitmap* Dst = nullptr;     // the pass's destination picture
  bool HighColour = true;              // the display has more than 8 bits per pixel
  TTERenderWindow* Surface = nullptr;  // the surface itself (painted rectangles go here)
  RowPool* Pool = nullptr;             // shares out rows of a frame; none: one thread

  // The canvas a frame draws on: the work picture's when there is one.
  platform::Canvas& FrameCanvas() { return WorkCanvas ? *WorkCanvas : *Canvas; }
  std::unique_ptr<platform::Canvas> WorkCanvas;  // over Bitmap, when there is one
};

// A colour among an effect's settings, told apart from a plain number.
struct SettingColor {
  TColor Value;
  bool operator==(const SettingColor&) const = default;
};
// The value of one setting, in its own type, so that the toolkit and the
// settings dialog each show it in their own way.
using SettingValue = std::variant<bool, int64_t, SettingColor, TTEPassSettingType, TTEEffectDirection>;

// One setting of an effect: its name and its value.
struct EffectSetting {
  std::string Name;
  SettingValue Value;
};
using EffectSettings = std::vector<EffectSetting>;

// One pass as it runs: its frame context and the work picture it owns.
struct EffectPass {
  TTETransitionData Data;
  std::unique_ptr<platform::Bitmap> Work;
};

class TTransitionEffect {
 public:
  // Create
  TTransitionEffect();
  // Destruction unprepares.
  virtual ~TTransitionEffect();
  TTransitionEffect(const TTransitionEffect&) = delete;
  TTransitionEffect& operator=(const TTransitionEffect&) = delete;

  // --- virtual operations, in slot order ---
  // The opposite of Direction.
  virtual TTEEffectDirection ReversedDirection() const;
  // One whole pass.
  virtual void RunPass(TTETransitionData& Data) = 0;
  // Width of the work and mask pictures for a surface width.
  virtual int AdjustWidth(int width) const { return width; }
  // The working pixel format: the display's.
  virtual platform::PixelFormat WorkPixelFormat() const;
  virtual bool CapturesDestination() const { return true; }
  virtual bool NeedsSourcePicture() const { return true; }
  // The outgoing picture can be taken by having the control paint itself;
  // otherwise it is copied from the screen.
  virtual bool CanCaptureFromControl() const { return true; }
  virtual bool NeedsWorkPicture() const { return false; }
  // The effect draws in place, into the pass's source picture.
  virtual bool WorkIsSourcePicture() const { return false; }
  // The display name.
  virtual std::string Description() const = 0;
  // The name of a settings editor; the player has none.
  virtual std::string EditorName() const { return std::string(); }
  virtual bool AllowsTwoPasses() const { return true; }
  // Not a slot of the engine proper: the toolkit's view of the settings
  // (`diascope transition --info`). Subclasses append their own after the
  // base's. "Style" and "SubStyle" are the settings; effects with styles
  // also list, while a pass runs (after Initialize), the ones it runs with,
  // random choices resolved, as "RunStyle" and "RunSubStyle".
  virtual void ListSettings(EffectSettings& out) const;

  // --- operations ---
  // Captures the outgoing picture shown in `rect` of `control` and covers it
  // with the surface. Fails when another effect is prepared or the control
  // is not on screen.
  bool Prepare(EffectControl& control, const TRect& rect);
  // Runs from the captured picture to the control's current content; does
  // nothing unless prepared. Unprepares at the end, also on an exception.
  void Execute();
  // Frees the pictures and removes the surface. Safe at any time.
  void UnPrepare();

  // --- settings ---
  int32_t Milliseconds() const { return milliseconds_; }
  void SetMilliseconds(int32_t value) { milliseconds_ = value; }
  TTEPassSettingType PassSetting() const { return pass_setting_; }
  void SetPassSetting(TTEPassSettingType value) { pass_setting_ = value; }
  TTEPass2OptionsType& Pass2Options() { return pass2_options_; }
  const TTEPass2OptionsType& Pass2Options() const { return pass2_options_; }
  bool Reversed() const { return reversed_; }
  void SetReversed(bool value) { reversed_ = value; }
  TTEEffectDirection Direction() const { return direction_; }
  // Stores the value only if the effect accepts it.
  void SetDirection(TTEEffectDirection value);
  SDirections AllowedDirections() const { return allowed_directions_; }
  TTEAbortQueryEvent OnAbortQuery;

  // --- state ---
  bool Prepared() const { return prepared_; }
  bool Executing() const { return executing_; }
  bool Aborted() const { return aborted_; }
  bool SecondPass() const { return second_pass_; }
  // 1 or 2, from PassSetting and the display.
  int PassCount() const;
  // Two passes will run: pass count 2 and the effect allows them.
  bool TwoPasses() const { return PassCount() == 2 && AllowsTwoPasses(); }
  // Reversed, inverted during the first of two passes when the second-pass
  // options ask for it.
  bool EffectiveReversed() const;
  // Direction, or its opposite while the effective Reversed is True.
  TTEEffectDirection EffectiveDirection() const;
  // The run is complete when this pass ends: a one-pass run, or the second
  // pass. Random choices made for the run are forgotten then.
  bool LastPass() const { return !TwoPasses() || second_pass_; }
  // Whether any effect is prepared now.
  static bool AnyPrepared();

  // The clock of the effect's stopwatches (default: ProcessClock()).
  void SetClock(TTEClock* clock);
  TTEClock* Clock() const { return clock_; }

  // The threads that share out the rows of a frame (not owned; nullptr,
  // the default, draws on the calling thread alone). The pixels are the same
  // either way. Takes effect at the next Prepare.
  void SetRowPool(RowPool* pool) { pool_ = pool; }
  RowPool* Pool() const { return pool_; }

  // The surface while prepared (for back ends and the toolkit).
  TTERenderWindow* Surface() const { return surface_.get(); }

 protected:
  // The abort query. Throttled queries do nothing within 300 ms of the last
  // one; forced ones always ask (when a callback is set and not aborted).
  void QueryAbort(bool forced);
  // Paints the frame just drawn onto the surface and resets the frame's
  // rectangles.
  void Paint(TTETransitionData& Data);
  // Copies the whole of `picture` onto the surface as one frame.
  void ShowWholePicture(TTETransitionData& Data, const platform::Bitmap& picture);

  // The accepted directions; subclasses set them and their default in their
  // constructor.
  void SetAllowedDirections(SDirections directions, TTEEffectDirection default_direction);

  // The two ends of a pass, for Execute and for stepping a pass frame by
  // frame. BeginPass takes the screen copy that waited for Execute, makes
  // the picture the pass ends on (the intermediate picture for the first of
  // two passes, else the destination captured from the control), builds the
  // frame context and starts the abort stopwatch. EndPass stops it and
  // frees the pass's canvas and work picture; after the first of two passes
  // the frame's canvas first receives the whole intermediate picture, then
  // the source picture is freed and the second pass is next.
  void BeginPass(EffectPass& pass);
  void EndPass(EffectPass& pass);

  // The current frame's changed area, in surface coordinates. An empty
  // update rectangle paints the whole picture.
  TRect UpdateRect{};
  TRect ExcludedRect{};
  TRect PrevUpdateRect{};
  TRect PrevExcludedRect{};
  std::unique_ptr<TFCDirtyRects> DirtyRects;
  // Set by a pass whose frames draw their changes straight into the
  // surface's pixels: Paint then only reports the changed rectangles to the
  // surface instead of copying them from the work picture.
  bool FramesOnSurface = false;
  bool aborted_ = false;

  TTEChrono abort_chrono_;

 private:
  platform::Bitmap NewPicture() const;
  void BuildPassData(EffectPass& pass, platform::Bitmap* src, platform::Bitmap* dst);
  void CaptureSource(bool from_screen);
  void CaptureDestination();
  void MakeIntermediatePicture();
  void ExecutePasses();

  int32_t milliseconds_ = 0;
  TTEPassSettingType pass_setting_ = TTEPassSettingType::teOnePass;
  TTEPass2OptionsType pass2_options_;
  bool reversed_ = false;
  TTEEffectDirection direction_ = TTEEffectDirection::tedNone;
  SDirections allowed_directions_;

  bool prepared_ = false;
  bool executing_ = false;
  bool second_pass_ = false;
  bool source_pending_ = false;  // the screen copy is made when Execute starts

  EffectControl* control_ = nullptr;
  TRect rect_{};
  std::unique_ptr<TTERenderWindow> surface_;
  std::unique_ptr<platform::Bitmap> source_;
  std::unique_ptr<platform::Bitmap> pass2_;
  std::unique_ptr<platform::Bitmap> destination_;
  TTEClock* clock_;
  RowPool* pool_ = nullptr;
};

// The cut: the new picture replaces the old one in one step.
class TFlickerFreeTransition : public TTransitionEffect {
 public:
  void RunPass(TTETransitionData& Data) override;
  bool NeedsSourcePicture() const override { return false; }
  std::string Description() const override;
};

class TTimedTransitionEffect : public TTransitionEffect {
 public:
  class FrameDriver;

  TTimedTransitionEffect();

  // The base pass: abort query, Initialize, the timed or untimed frames, the
  // closing destination picture, Finalize.
  void RunPass(TTETransitionData& Data) override;

  // --- virtual operations added here, in slot order ---
  // Prepares a pass; the base creates the dirty-rectangle list. Effects
  // call it first, then report their frame count.
  virtual void Initialize(TTETransitionData& Data, int& TotalFrames);
  virtual void Finalize(TTETransitionData& Data);
  // The timed loop.
  virtual void RunFrames(int StepUnit, int TotalFrames, TTETransitionData& Data);
  // Draws frame CurrentFrame; the frames after LastExecutedFrame up to it are
  // drawn in one go (Step = CurrentFrame - LastExecutedFrame).
  virtual void ExecuteFrame(TTETransitionData& Data, int CurrentFrame, int Step, int TotalFrames,
                            int LastExecutedFrame) = 0;
  virtual int StepUnit() const { return 1; }

  // The frame count Initialize reported for the pass now running or last
  // run (0 before any).
  int TotalFrames() const { return total_frames_; }

 protected:
  // Initialize, with the frame count it reports kept for TotalFrames().
  int InitializePass(TTETransitionData& Data);

  TTEChrono wait_chrono_;

 private:
  void RunUntimed(int TotalFrames, TTETransitionData& Data);
  int total_frames_ = 0;
};

// Drives a timed effect frame by frame outside its loop: the benchmarks
// measure single frames with it, and tools step through a pass or look at
// it. It prepares the effect on `control` (showing the outgoing picture),
// draws `incoming` into the control and begins and initializes the first
// pass, as Execute would; the destructor finalizes, ends the pass and
// unprepares. It goes through the same pass ends as Execute and touches
// nothing else of the effect's insides.
class TTimedTransitionEffect::FrameDriver {
 public:
  FrameDriver(TTimedTransitionEffect& effect, EffectControl& control, const platform::Bitmap& incoming);
  ~FrameDriver();
  FrameDriver(const FrameDriver&) = delete;
  FrameDriver& operator=(const FrameDriver&) = delete;

  // The effect could be prepared on the control.
  bool Prepared() const { return effect_.Prepared(); }
  // Prepared, and the pass has frames to draw.
  bool Ready() const { return ready_; }
  int TotalFrames() const { return total_frames_; }
  TTETransitionData& Data() { return pass_.Data; }
  // ExecuteFrame then Paint, as the frame loop does it.
  void Frame(int CurrentFrame, int Step, int LastExecutedFrame);
  // Finalize and Initialize again, for a fresh run over the same pictures.
  void Restart();

 private:
  TTimedTransitionEffect& effect_;
  EffectPass pass_;
  std::unique_ptr<platform::Bitmap> outgoing_;
  int total_frames_ = 0;
  bool ready_ = false;
  bool initialized_ = false;
};
using EffectFrameDriver = TTimedTransitionEffect::FrameDriver;

// Round to nearest with halves to even, as the frame loop and the effects'
// geometry do it.
int32_t RoundEven(double value);

}  // namespace diascope
