#include "transitions/transition_effect.h"

#include <algorithm>
#include <cmath>

#include "common/numeric.h"
#include "platform/graphics/display_settings.h"
#include "platform/graphics/system_colors.h"

namespace diascope {
using platform::Bitmap;
using platform::IntersectRect;
using platform::PixelFormat;

namespace {
// Only one effect can be prepared in the whole program at a time.
bool g_effect_prepared = false;

// Restores Milliseconds after a run with distributed time, also on an
// exception.
class MillisecondsRestorer {
 public:
  MillisecondsRestorer(TTransitionEffect& effect) : effect_(effect), saved_(effect.Milliseconds()) {}
  ~MillisecondsRestorer() { effect_.SetMilliseconds(saved_); }

 private:
  TTransitionEffect& effect_;
  int32_t saved_;
};

// A show may name a system colour (the high bit set); it fills with that
// colour's value, as any brush of the colour would.
void FillPicture(Bitmap& picture, TColor color) {
  // Blue sits in the low byte, then green, then red: 0x112233 is written to a 24-bit row as 0x33,
  // 0x22, 0x11.
  const uint32_t pixel = platform::color_to_bgrx(color);
  const uint8_t b = static_cast<uint8_t>(pixel), g = static_cast<uint8_t>(pixel >> 8),
                r = static_cast<uint8_t>(pixel >> 16);
  for (int y = 0; y < picture.height(); ++y) {
    uint8_t* p = picture.row(y);
    if (picture.format() == PixelFormat::pf32bit) {
      uint32_t* q = picture.row32(y);
      std::fill(q, q + picture.width(), pixel);
    } else {
      for (int x = 0; x < picture.width(); ++x, p += 3) {
        p[0] = b;
        p[1] = g;
        p[2] = r;
      }
    }
  }
}
}  // namespace

int32_t RoundEven(double value) { return static_cast<int32_t>(Round(value)); }

// --- TFCDirtyRects ---

void TFCDirtyRects::Add(const TRect& rect) {
  if (ClipToBounds) {
    // With bounds from 0 to 100, a rectangle reaching from 90 to 120 is stored as 90 to 100.
    const TRect r = IntersectRect(rect, bounds_);
    if (r.IsEmpty()) return;
    rects_.push_back(r);
  } else {
    rects_.push_back(rect);
  }
}

// --- TTransitionEffect ---

TTransitionEffect::TTransitionEffect() : allowed_directions_{TTEEffectDirection::tedNone}, clock_(&ProcessClock()) {
  abort_chrono_.SetClock(clock_);
}

TTransitionEffect::~TTransitionEffect() { UnPrepare(); }

TTEEffectDirection TTransitionEffect::ReversedDirection() const {
  using D = TTEEffectDirection;
  switch (direction_) {
    case D::tedRight: return D::tedLeft;
    case D::tedLeft: return D::tedRight;
    case D::tedDown: return D::tedUp;
    case D::tedUp: return D::tedDown;
    case D::tedDownRight: return D::tedUpLeft;
    case D::tedUpLeft: return D::tedDownRight;
    case D::tedDownLeft: return D::tedUpRight;
    case D::tedUpRight: return D::tedDownLeft;
    case D::tedIn: return D::tedOut;
    case D::tedOut: return D::tedIn;
    case D::tedNone: return D::tedNone;
  }
  // Reached only by a value outside the enumeration, which therefore has no opposite.
  return D::tedNone;
}

PixelFormat TTransitionEffect::WorkPixelFormat() const {
  // Pixel memory is 32-bit on every display depth except a true 24-bit one.
  return platform::display_bits_per_pixel() == 24 ? PixelFormat::pf24bit : PixelFormat::pf32bit;
}

void TTransitionEffect::ListSettings(EffectSettings& out) const {
  out.push_back({"Milliseconds", int64_t{milliseconds_}});
  out.push_back({"PassSetting", pass_setting_});
  out.push_back({"Pass2DistributedTime", pass2_options_.DistributedTime});
  out.push_back({"Pass2Reversed", pass2_options_.Reversed});
  out.push_back({"Pass2UseSolidColor", pass2_options_.UseSolidColor});
  out.push_back({"Pass2SolidColor", SettingColor{pass2_options_.SolidColor}});
  out.push_back({"Reversed", reversed_});
  out.push_back({"Direction", direction_});
}

void TTransitionEffect::SetDirection(TTEEffectDirection value) {
  // A refused value leaves the earlier direction in place and gives the caller no sign of it.
  if (allowed_directions_.contains(value)) direction_ = value;
}

void TTransitionEffect::SetAllowedDirections(SDirections directions, TTEEffectDirection default_direction) {
  allowed_directions_ = directions;
  // The default is stored as given, without the membership test that SetDirection makes.
  direction_ = default_direction;
}

int TTransitionEffect::PassCount() const {
  switch (pass_setting_) {
    case TTEPassSettingType::teOnePass: return 1;
    case TTEPassSettingType::teTwoPasses: return 2;
    case TTEPassSettingType::tePaletteDependent: return platform::display_bits_per_pixel() == 8 ? 2 : 1;
  }
  return 1;
}

bool TTransitionEffect::EffectiveReversed() const {
  // Inverts the setting rather than forcing it on: with Reversed off the first pass runs reversed
  // and the second does not, with Reversed on it is the other way round. A one-pass run ignores
  // the option.
  if (pass2_options_.Reversed && TwoPasses() && !second_pass_) return !reversed_;
  return reversed_;
}

TTEEffectDirection TTransitionEffect::EffectiveDirection() const {
  if (!EffectiveReversed()) return direction_;
  return ReversedDirection();
}

bool TTransitionEffect::AnyPrepared() { return g_effect_prepared; }

void TTransitionEffect::SetClock(TTEClock* clock) {
  clock_ = clock ? clock : &ProcessClock();
  // The stopwatch holds its own clock pointer, so it has to follow each change of clock_.
  abort_chrono_.SetClock(clock_);
}

Bitmap TTransitionEffect::NewPicture() const {
  return Bitmap(AdjustWidth(rect_.Right - rect_.Left), rect_.Bottom - rect_.Top, WorkPixelFormat());
}

void TTransitionEffect::CaptureSource(bool from_screen) {
  source_ = std::make_unique<Bitmap>(NewPicture());
  if (from_screen) {
    // What the screen shows in the rectangle: the surface has not been
    // painted, so it still shows the control's pixels under it.
    CopyPixels(surface_->Pixels(), surface_->ClientRect(), *source_, 0, 0);
  } else {
    control_->PaintTo(*source_, rect_);
  }
}

void TTransitionEffect::CaptureDestination() {
  // Takes what the control paints at this moment, so the new content must be in the control before
  // the last pass begins.
  destination_ = std::make_unique<Bitmap>(NewPicture());
  control_->PaintTo(*destination_, rect_);
}

bool TTransitionEffect::Prepare(EffectControl& control, const TRect& rect) {
  if (prepared_) UnPrepare();
  if (g_effect_prepared) return false;
  if (!control.Visible()) return false;
  const TRect r = IntersectRect(rect, control.ClientRect());
  if (r.IsEmpty()) return false;
  try {
    control_ = &control;
    rect_ = r;
    surface_ = control.CreateRenderWindow(r);
    surface_->SetRowPool(pool_);
    surface_->Show();
    prepared_ = true;
    g_effect_prepared = true;
    if (NeedsSourcePicture()) {
      const bool from_screen = !CanCaptureFromControl();
      if (from_screen && platform::display_bits_per_pixel() == 8 && PassCount() == 1) {
        // On a 256-colour display the screen copy waits for Execute; the
        // surface, never painted, still shows the old pixels then.
        source_pending_ = true;
      } else {
        CaptureSource(from_screen);
      }
    }
  } catch (...) {
    UnPrepare();
    throw;
  }
  return true;
}

void TTransitionEffect::UnPrepare() {
  source_.reset();
  pass2_.reset();
  destination_.reset();
  surface_.reset();
  source_pending_ = false;
  second_pass_ = false;
  // Only the effect that set the shared flag may clear it. Unpreparing an idle effect must not
  // release the claim of another one.
  if (prepared_) {
    prepared_ = false;
    g_effect_prepared = false;
  }
  control_ = nullptr;
}

void TTransitionEffect::BuildPassData(EffectPass& pass, Bitmap* src, Bitmap* dst) {
  TTETransitionData& data = pass.Data;
  data.Width = rect_.Right - rect_.Left;
  data.Height = rect_.Bottom - rect_.Top;
  data.PixelFormat = WorkPixelFormat();
  data.Canvas = &surface_->Canvas();
  data.Surface = surface_.get();
  data.Pool = pool_;
  data.Src = src;
  data.Dst = dst;
  data.HighColour = platform::display_bits_per_pixel() > 8;
  data.Bitmap = nullptr;
  data.WorkCanvas.reset();
  pass.Work.reset();
  if (NeedsWorkPicture()) {
    if (WorkIsSourcePicture() && src) {
      data.Bitmap = src;
    } else {
      pass.Work = std::make_unique<Bitmap>(NewPicture());
      data.Bitmap = pass.Work.get();
    }
    data.WorkCanvas = std::make_unique<platform::Canvas>(*data.Bitmap);
  }
}

void TTransitionEffect::MakeIntermediatePicture() {
  // The intermediate picture is the destination of one pass and the source
  // of the other, so it takes the adjusted width of the pictures it meets
  // there (the surface's own width for every effect that adjusts nothing).
  pass2_ = std::make_unique<Bitmap>(NewPicture());
  if (pass2_options_.UseSolidColor) {
    FillPicture(*pass2_, pass2_options_.SolidColor == clNone ? control_->Color() : pass2_options_.SolidColor);
  } else {
    control_->PaintTo(*pass2_, rect_);
  }
}

void TTransitionEffect::BeginPass(EffectPass& pass) {
  // Has to happen before BuildPassData, which hands source_ to the pass.
  if (source_pending_) {
    CaptureSource(true);
    source_pending_ = false;
  }
  Bitmap* dst;
  if (LastPass()) {
    CaptureDestination();
    dst = destination_.get();
  } else {
    MakeIntermediatePicture();
    dst = pass2_.get();
  }
  // For an effect that needs no source picture, the first pass gets a null source here.
  BuildPassData(pass, second_pass_ ? pass2_.get() : source_.get(), dst);
  abort_chrono_.SetClock(clock_);
  // Start does nothing on a running stopwatch, so Reset comes first. Throttled queries then count
  // from the start of the pass.
  abort_chrono_.Reset();
  abort_chrono_.Start();
}

void TTransitionEffect::EndPass(EffectPass& pass) {
  abort_chrono_.Reset();
  const bool first_of_two = !LastPass();
  // Between the passes the frame's canvas receives the whole intermediate
  // picture.
  if (first_of_two && pass.Data.Bitmap) {
    CopyPixels(*pass2_, TRect{0, 0, pass2_->width(), pass2_->height()}, *pass.Data.Bitmap, 0, 0);
  } else if (first_of_two) {
    surface_->PaintRect(*pass2_, surface_->ClientRect());
  }
  // The pass's canvas and work picture go before the pictures they draw on.
  pass.Data.WorkCanvas.reset();
  pass.Work.reset();
  if (!first_of_two) return;
  // pass2_ stays alive because the second pass reads from it. Setting second_pass_ makes LastPass
  // true and ends the inversion in EffectiveReversed.
  source_.reset();
  second_pass_ = true;
}

void TTransitionEffect::ExecutePasses() {
  // Must be built before the halving, since it saves the value it finds. The halving is integer
  // division: 1001 gives each pass 500, and 1001 is put back afterwards.
  MillisecondsRestorer restore(*this);
  if (TwoPasses() && pass2_options_.DistributedTime) milliseconds_ /= 2;
  const int passes = TwoPasses() ? 2 : 1;
  for (int i = 0; i < passes; ++i) {
    EffectPass pass;
    BeginPass(pass);
    // If this throws, EndPass is skipped: the pass object frees its own work picture, and Execute
    // unprepares the rest.
    RunPass(pass.Data);
    EndPass(pass);
  }
}

void TTransitionEffect::Execute() {
  if (!prepared_) return;
  try {
    aborted_ = false;
    executing_ = true;
    UpdateRect = ExcludedRect = TRect{};
    // Our platform has no text caret to hide while the effect runs.
    if (surface_->Visible()) {
      ExecutePasses();
      // Paint requests that came in during the run: the surface must show the
      // exact new picture.
      if (surface_->TakePaintRequest() && destination_) surface_->PaintRect(*destination_, surface_->ClientRect());
      // The surface is hidden before the control repaints, so that it no longer covers the
      // control.
      surface_->Hide();
      control_->Repaint();
    }
  } catch (...) {
    executing_ = false;
    UnPrepare();
    // TTESilentAbort takes this path as well and reaches the caller after the clean-up.
    throw;
  }
  executing_ = false;
  UnPrepare();
}

void TTransitionEffect::QueryAbort(bool forced) {
  if (aborted_ || !OnAbortQuery) return;
  if (!forced && abort_chrono_.Elapsed() <= kAbortQueryInterval) return;
  OnAbortQuery(this, this, aborted_);
  // Restarted after the callback returns, so time spent inside it does not count towards the next
  // interval.
  abort_chrono_.Reset();
  abort_chrono_.Start();
}

void TTransitionEffect::Paint(TTETransitionData& Data) {
  if (Data.Bitmap || FramesOnSurface) {
    auto paint = [&](const TRect& r) {
      if (FramesOnSurface) {
        Data.Surface->MarkPainted(r, ExcludedRect);
      } else {
        Data.Surface->PaintRect(*Data.Bitmap, r, ExcludedRect);
      }
    };
    if (DirtyRects && DirtyRects->Count() > 1) {
      for (int i = 0; i < DirtyRects->Count(); ++i) paint(DirtyRects->Get(i));
    } else {
      paint(UpdateRect.IsEmpty() ? Data.Surface->ClientRect() : UpdateRect);
    }
  }
  PrevUpdateRect = UpdateRect;
  PrevExcludedRect = ExcludedRect;
  UpdateRect = ExcludedRect = TRect{};
  if (DirtyRects && DirtyRects->ClearAfterPaint) DirtyRects->Clear();
  Data.Surface->EndFrame();
}

void TTransitionEffect::ShowWholePicture(TTETransitionData& Data, const Bitmap& picture) {
  Data.Surface->PaintRect(picture, Data.Surface->ClientRect());
  Data.Surface->EndFrame();
}

// --- TFlickerFreeTransition ---

void TFlickerFreeTransition::RunPass(TTETransitionData& Data) { ShowWholePicture(Data, *Data.Dst); }

std::string TFlickerFreeTransition::Description() const { return "Flicker free cut"; }

// --- TTimedTransitionEffect ---

TTimedTransitionEffect::TTimedTransitionEffect() { wait_chrono_.SetClock(Clock()); }

void TTimedTransitionEffect::Initialize(TTETransitionData& Data, int& TotalFrames) {
  FramesOnSurface = false;
  DirtyRects = std::make_unique<TFCDirtyRects>(TRect{0, 0, Data.Width, Data.Height});
  DirtyRects->ClipToBounds = false;
  TotalFrames = 0;
}

void TTimedTransitionEffect::Finalize(TTETransitionData& /*Data*/) { DirtyRects.reset(); }

void TTimedTransitionEffect::RunPass(TTETransitionData& Data) {
  QueryAbort(true);
  if (aborted_) return;
  try {
    // Inside the try block, so Finalize also runs when Initialize throws halfway. Overrides of
    // Finalize must cope with a partly initialized pass.
    const int frames = InitializePass(Data);
    QueryAbort(true);
    // An abort seen here skips the frames and the closing picture. One seen inside a frame loop
    // ends only the loop, and the destination picture is still shown.
    if (!aborted_) {
      if (frames <= 0) throw TTESilentAbort();
      if (Milliseconds() > 0) {
        RunFrames(StepUnit(), frames, Data);
      } else {
        RunUntimed(frames, Data);
      }
      // The last frame is always the exact destination picture.
      ShowWholePicture(Data, *Data.Dst);
    }
  } catch (...) {
    Finalize(Data);
    throw;
  }
  Finalize(Data);
}

int TTimedTransitionEffect::InitializePass(TTETransitionData& Data) {
  int frames = 0;
  // Cleared first, so an Initialize that throws does not leave the previous pass's count behind.
  total_frames_ = 0;
  Initialize(Data, frames);
  total_frames_ = frames;
  return frames;
}

void TTimedTransitionEffect::RunUntimed(int TotalFrames, TTETransitionData& Data) {
  // Stops one short of the total, as RunPass shows the destination picture for the last frame: a
  // total of 4 draws frames 1, 2 and 3.
  for (int frame = 1; frame < TotalFrames; ++frame) {
    QueryAbort(false);
    ExecuteFrame(Data, frame, 1, TotalFrames, frame - 1);
    // An abort from the query above takes effect here, after the frame is drawn but before it is
    // painted.
    if (aborted_) break;
    Paint(Data);
  }
}

namespace {

// A timed pass hands its frames to the pool only while they need it. Waking
// the threads costs tens of microseconds of processor time a frame; a frame
// that takes a small part of its time on one thread is drawn no sooner for
// the loop's purposes (the step cannot go below its unit), so a paced pass
// of quick frames would spend that for nothing. The pixels are the same
// either way. The pool is given back when the pass ends.
class PoolWhileNeeded {
 public:
  explicit PoolWhileNeeded(TTETransitionData& data) : data_(data), pool_(data.Pool) {}
  ~PoolWhileNeeded() { Use(pool_); }
  PoolWhileNeeded(const PoolWhileNeeded&) = delete;
  PoolWhileNeeded& operator=(const PoolWhileNeeded&) = delete;

  // After a frame that worked `work` ms: the next frames use the pool when
  // one thread would take at least half the time a frame of the smallest
  // step has (a frame worked on the pool counts as its threads' work).
  void Decide(float work, float remaining, float remaining_frames, float unit) {
    if (!pool_) return;
    const float alone = data_.Pool ? work * static_cast<float>(pool_->Threads()) : work;
    Use(remaining <= 0 || alone * remaining_frames >= 0.5f * unit * remaining ? pool_ : nullptr);
  }

 private:
  void Use(RowPool* pool) {
    data_.Pool = pool;
    if (data_.Surface) data_.Surface->SetRowPool(pool);
  }
  TTETransitionData& data_;
  RowPool* const pool_;
};

}  // namespace

void TTimedTransitionEffect::RunFrames(int StepUnit, int TotalFrames, TTETransitionData& Data) {
  // The loop's arithmetic is single precision on purpose: its rounding
  // decides which frames are drawn.
  const float M = static_cast<float>(Milliseconds());
  const float T = static_cast<float>(TotalFrames);
  const float U = static_cast<float>(StepUnit);
  const float FrameTime = M / T;
  float Budget = FrameTime;
  float Step = T / (M / FrameTime);
  if (Step < U) {
    Step = U;
  } else if (Step > T) {
    Step = T;
  }
  int Frame = RoundEven(Step);
  int Last = 0;
  float PaintTime = 0;
  float LastMark = 0;
  PoolWhileNeeded pool(Data);
  TTEChrono chrono(Clock());
  wait_chrono_.SetClock(Clock());
  chrono.Start();
  while (Frame < TotalFrames) {
    QueryAbort(false);
    ExecuteFrame(Data, Frame, Frame - Last, TotalFrames, Last);
    if (aborted_) break;
    Last = Frame;

    const float PaintStart = static_cast<float>(chrono.Elapsed());
    Paint(Data);
    const float NewPaintTime = static_cast<float>(chrono.Elapsed()) - PaintStart;
    const float Now = static_cast<float>(chrono.Elapsed());

    const float Wait = Budget - PaintTime - (Now - LastMark);
    float WaitTime = 0;
    if (Wait > 0) {
      // Until the frame's time; no window messages meanwhile.
      wait_chrono_.Reset();
      wait_chrono_.Start();
      wait_chrono_.WaitUntilElapsed(Wait);
      WaitTime = static_cast<float>(wait_chrono_.Elapsed());
      wait_chrono_.Reset();
    }
    PaintTime = NewPaintTime;
    const float PreviousMark = LastMark;
    LastMark = static_cast<float>(chrono.Elapsed());

    // Re-plan the rest of the pass from the time this frame took without
    // its wait.
    const float Work = static_cast<float>(chrono.Elapsed()) - PreviousMark - WaitTime;
    const float Remaining = M - static_cast<float>(chrono.Elapsed());
    const float RemainingFrames = T - static_cast<float>(Frame);
    pool.Decide(Work, Remaining, RemainingFrames, U);
    if (Remaining <= 0) {
      Step = RemainingFrames;
    } else {
      Step = RemainingFrames * Work / Remaining;
      if (Step < U) {
        Step = U;
      } else if (StepUnit > 1 && RoundEven(Step) % StepUnit != 0) {
        Step = static_cast<float>((RoundEven(Step) / StepUnit + 1) * StepUnit);
      }
      if (Step > RemainingFrames) Step = RemainingFrames;
    }
    Budget = Remaining / (RemainingFrames / Step);
    Frame = RoundEven(static_cast<float>(Frame) + Step);
  }
}

// --- TTimedTransitionEffect::FrameDriver ---

TTimedTransitionEffect::FrameDriver::FrameDriver(TTimedTransitionEffect& effect, EffectControl& control,
                                                 const Bitmap& incoming)
    : effect_(effect) {
  // Must come before the drawing below, because it captures the control while that still shows the
  // outgoing picture. On failure the driver stays unready and the control is left undrawn.
  if (!effect.Prepare(control, control.ClientRect())) return;
  control.Canvas().Draw(0, 0, incoming);
  effect.BeginPass(pass_);
  // A private copy, since an in-place effect overwrites the pass's source picture while it draws.
  if (pass_.Data.Src) outgoing_ = std::make_unique<Bitmap>(*pass_.Data.Src);
  Restart();
}

TTimedTransitionEffect::FrameDriver::~FrameDriver() {
  // Finalize comes before EndPass, the order Execute follows too, because EndPass frees the work
  // picture.
  if (initialized_) {
    effect_.Finalize(pass_.Data);
    effect_.EndPass(pass_);
  }
  effect_.UnPrepare();
}

void TTimedTransitionEffect::FrameDriver::Restart() {
  if (!effect_.Prepared()) return;
  if (initialized_) effect_.Finalize(pass_.Data);
  // Effects that draw into the source picture start again from the
  // outgoing picture.
  if (outgoing_) {
    const Bitmap& from = *outgoing_;
    CopyPixels(from, TRect{0, 0, from.width(), from.height()}, *pass_.Data.Src, 0, 0);
  }
  // The surface shows the outgoing picture again, as when the pass began:
  // effects that draw straight onto it build on what it shows.
  if (pass_.Data.Src) pass_.Data.Surface->PaintRect(*pass_.Data.Src, pass_.Data.Surface->ClientRect());
  total_frames_ = effect_.InitializePass(pass_.Data);
  initialized_ = true;
  ready_ = total_frames_ > 0;
}

void TTimedTransitionEffect::FrameDriver::Frame(int CurrentFrame, int Step, int LastExecutedFrame) {
  // Nothing here waits or queries for an abort. The caller picks the frames and must pass a Step
  // equal to CurrentFrame minus LastExecutedFrame.
  effect_.ExecuteFrame(pass_.Data, CurrentFrame, Step, total_frames_, LastExecutedFrame);
  effect_.Paint(pass_.Data);
}

}  // namespace diascope
