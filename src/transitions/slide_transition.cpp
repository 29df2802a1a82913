/*
 * Draws the frames of a slide between two pictures, using rectangle arithmetic that depends only
 * on direction, size and frame number. At the start of a pass, Initialize fixes the effective
 * direction, flags and frame count; ExecuteFrame hands them to DrawSlideFrame, which picks one
 * case and stretches or copies pixels. The canvas carries state from frame to frame: several cases
 * draw just what changed since the last drawn frame, so frames may be skipped but must come in
 * rising order on an otherwise untouched canvas.
 */
#include "transitions/slide_transition.h"

#include <algorithm>
#include <span>

namespace diascope {

using platform::Bitmap;
using D = TTEEffectDirection;

namespace {

bool IsAxis(D d) { return d == D::tedRight || d == D::tedLeft || d == D::tedDown || d == D::tedUp; }

// Turns the edge being filled into the edge of the source picture to read. The diagonals come back
// unchanged, which is enough because the axis cases are its only callers.
D Opposite(D d) {
  switch (d) {
    case D::tedRight: return D::tedLeft;
    case D::tedLeft: return D::tedRight;
    case D::tedDown: return D::tedUp;
    case D::tedUp: return D::tedDown;
    default: return d;
  }
}

// The lines an axis slide has covered at extent `e`, on the incoming side.
TRect IncomingSide(D d, int w, int h, int e) {
  // The direction names the motion, so the side starts at the edge the motion comes from: tedDown
  // with e = 30 covers rows 0 to 29. The default branch serves tedLeft. Together with OutgoingSide
  // at the same extent it tiles the picture without gap or overlap.
  switch (d) {
    case D::tedDown: return {0, 0, w, e};
    case D::tedUp: return {0, h - e, w, h};
    case D::tedRight: return {0, 0, e, h};
    default: return {w - e, 0, w, h};
  }
}

// The rest of the picture at extent `e`.
TRect OutgoingSide(D d, int w, int h, int e) {
  switch (d) {
    case D::tedDown: return {0, e, w, h};
    case D::tedUp: return {0, 0, w, h - e};
    case D::tedRight: return {e, 0, w, h};
    default: return {0, 0, w - e, h};
  }
}

// How far the pictures move along the direction for a change of `e` lines.
void Movement(D d, int e, int& dx, int& dy) {
  // One switch sets the vertical part and the other the horizontal, so a diagonal matches in both
  // while an axis direction leaves the other part at 0.
  dx = dy = 0;
  switch (d) {
    case D::tedDown:
    case D::tedDownRight:
    case D::tedDownLeft: dy = e; break;
    case D::tedUp:
    case D::tedUpRight:
    case D::tedUpLeft: dy = -e; break;
    default: break;
  }
  switch (d) {
    case D::tedRight:
    case D::tedDownRight:
    case D::tedUpRight: dx = e; break;
    case D::tedLeft:
    case D::tedDownLeft:
    case D::tedUpLeft: dx = -e; break;
    default: break;
  }
}

void CopyRectFrom(Bitmap& canvas, const TRect& to, const Bitmap& from, int sx, int sy) {
  CopyArea(canvas, to.Left, to.Top, from, sx, sy, to.Width(), to.Height());
}

// Draws `dst` in place on `now` minus `before`.
void RevealInPlace(Bitmap& canvas, const Bitmap& dst, const TRect& now, const TRect& before) {
  // Pixels inside `before` are left alone because an earlier frame has already drawn them.
  TRect parts[4];
  const int n = Subtract(now, before, parts);
  for (int i = 0; i < n; ++i) CopyArea(canvas, dst, parts[i]);
}

// A rectangle of `w` by `h` anchored at the corner a direction enters from.
TRect AtEntryCorner(D d, int width, int height, int w, int h) {
  // tedDownLeft moves down and to the left, so it enters from the top right corner.
  const bool right = d == D::tedDownLeft || d == D::tedUpLeft;
  const bool bottom = d == D::tedUpRight || d == D::tedUpLeft;
  const int left = right ? width - w : 0, top = bottom ? height - h : 0;
  return {left, top, left + w, top + h};
}

TRect AtOppositeCorner(D d, int width, int height, int w, int h) {
  const bool right = !(d == D::tedDownLeft || d == D::tedUpLeft);
  const bool bottom = !(d == D::tedUpRight || d == D::tedUpLeft);
  const int left = right ? width - w : 0, top = bottom ? height - h : 0;
  return {left, top, left + w, top + h};
}

}  // namespace

SlideFlags SlideFlagsFor(bool elastic_src, bool elastic_dst, bool slide_out, bool reversed) {
  SlideFlags f;
  // A reversed run swaps the roles of the two pictures, so the elastic options swap and arriving
  // becomes leaving. A plain slide in, reversed, has slide_out = (false != true) = true.
  f.in = reversed ? elastic_src : elastic_dst;
  f.out = reversed ? elastic_dst : elastic_src;
  f.slide_out = slide_out != reversed;
  return f;
}

SlideCase SlideCaseFor(TTEEffectDirection direction, const SlideFlags& f) {
  // The order of the tests sets the precedence. The centre directions ignore the flags, two
  // elastic pictures make slide_out irrelevant on an axis, and on a diagonal an elastic incoming
  // picture wins over an elastic outgoing one.
  if (direction == D::tedOut) return SlideCase::Grow;
  if (direction == D::tedIn) return SlideCase::Shrink;
  if (IsAxis(direction)) {
    if (f.in && f.out) return SlideCase::BothElastic;
    return f.slide_out ? SlideCase::SlideOut : SlideCase::SlideIn;
  }
  if (f.in) return SlideCase::CornerIn;
  if (f.out) return SlideCase::CornerOut;
  if (f.slide_out) return SlideCase::CornerLeave;
  return SlideCase::CornerEnter;
}

int SlideFrameCount(TTEEffectDirection direction, int width, int height) {
  // An axis slide gets one frame per line, which lets DrawSlideFrame use the frame number directly
  // as the extent. The centre cases move two opposite edges at once, so half the longer side is
  // enough: 800 by 600 gives 400 frames.
  if (direction == D::tedDown || direction == D::tedUp) return height;
  if (direction == D::tedRight || direction == D::tedLeft) return width;
  if (direction == D::tedIn || direction == D::tedOut) return std::max(width, height) / 2;
  return std::max(width, height);
}

TRect CornerRect(TTEEffectDirection direction, int width, int height, int frame, int total) {
  // Both sides scale by the same fraction, keeping the picture's proportions: 800 by 600 at frame
  // 400 of 800 gives 400 by 300, and for tedDownLeft the rectangle {400, 0, 800, 300}.
  const int w = static_cast<int>(RoundedRatio(width, frame, total));
  const int h = static_cast<int>(RoundedRatio(height, frame, total));
  return AtEntryCorner(direction, width, height, w, h);
}

TRect OppositeCornerRect(TTEEffectDirection direction, int width, int height, int frame, int total) {
  // At frame 200 of 800 an 800 by 600 picture leaves 600 by 450, for tedDownRight {200, 150, 800,
  // 600}. What lies outside is an L shape, which the callers fill strip by strip.
  const int w = width - static_cast<int>(RoundedRatio(width, frame, total));
  const int h = height - static_cast<int>(RoundedRatio(height, frame, total));
  return AtOppositeCorner(direction, width, height, w, h);
}

TRect GrowingCentre(int width, int height, int frame, int total) {
  const int w = static_cast<int>(RoundedRatio(width, frame, total));
  const int h = static_cast<int>(RoundedRatio(height, frame, total));
  // An odd leftover pixel goes to the right or bottom margin: width 801 with w = 400 gives margins
  // of 200 and 201.
  const int left = (width - w) / 2, top = (height - h) / 2;
  return {left, top, left + w, top + h};
}

TRect ShrinkingCentre(int width, int height, int frame, int total) {
  // The ratio gives the total loss of width, half of it taken from each side. 800 by 600 at frame
  // 100 of 400 insets by 100 and 75.
  const int ix = static_cast<int>(RoundedRatio(width, frame, total) / 2);
  const int iy = static_cast<int>(RoundedRatio(height, frame, total) / 2);
  TRect r{ix, iy, width - ix, height - iy};
  if (r.IsEmpty()) return {};
  return r;
}

void DrawSlideFrame(Bitmap& canvas, const Bitmap* src, const Bitmap& dst, TTEEffectDirection d, const SlideFlags& flags,
                    int k, int last, int total, RowPool* pool) {
  const int w = canvas.width(), h = canvas.height();
  const TRect whole{0, 0, w, h};
  switch (SlideCaseFor(d, flags)) {
    // The axis cases draw both sides in one pass over the rows, so that
    // side by side each row of the frame is written in one sweep.
    case SlideCase::BothElastic: {
      // The old picture's part stands last so that a null `src` is dropped by shortening the span
      // to 1.
      const StretchPart parts[] = {{IncomingSide(d, w, h, k), &dst, whole}, {OutgoingSide(d, w, h, k), src, whole}};
      StretchPixels(canvas, std::span(parts, src ? 2 : 1), pool);
      break;
    }
    case SlideCase::SlideIn: {
      // A rigid new picture shows its far lines, entering first; a rigid old
      // picture is simply covered, an elastic one squeezed into the rest.
      const TRect from = flags.in ? whole : IncomingSide(Opposite(d), w, h, k);
      // Rigid example: tedDown, height 100, k = 30 puts the new picture's rows 70 to 99 on rows 0
      // to 29. Source and target have equal size, so nothing is scaled.
      const StretchPart parts[] = {{IncomingSide(d, w, h, k), &dst, from}, {OutgoingSide(d, w, h, k), src, whole}};
      StretchPixels(canvas, std::span(parts, flags.out && src ? 2 : 1), pool);
      break;
    }
    case SlideCase::SlideOut: {
      const TRect out = OutgoingSide(d, w, h, k);
      StretchPart parts[2];
      size_t n = 0;
      if (flags.out) {
        if (src) parts[n++] = {out, src, whole};
      } else if (src) {
        // The old picture's lines next to the entry edge stay in view.
        parts[n++] = {out, src, OutgoingSide(Opposite(d), w, h, k)};
      } else {
        int dx, dy;
        // Without a captured picture, the canvas's own pixels move on by the lines gained since
        // the last drawn frame. This must precede drawing the new picture, which would overwrite
        // lines still to be moved.
        Movement(d, k - last, dx, dy);
        CopyRectFrom(canvas, out, canvas, out.Left - dx, out.Top - dy);
      }
      if (flags.in) parts[n++] = {IncomingSide(d, w, h, k), &dst, whole};
      StretchPixels(canvas, std::span(parts, n), pool);
      // A rigid new picture lies still, so just the strip between the two extents is drawn. An
      // elastic one changes scale with the extent and was redrawn whole above.
      if (!flags.in) RevealInPlace(canvas, dst, IncomingSide(d, w, h, k), IncomingSide(d, w, h, last));
      break;
    }
    case SlideCase::CornerIn: StretchPixels(canvas, CornerRect(d, w, h, k, total), dst, whole, pool); break;
    case SlideCase::CornerOut: {
      const TRect now = OppositeCornerRect(d, w, h, k, total);
      if (src) StretchPixels(canvas, now, *src, whole, pool);
      // The strips the old picture has given up since the last drawn frame show the new one in
      // place; those given up earlier already do.
      TRect parts[4];
      const int n = Subtract(OppositeCornerRect(d, w, h, last, total), now, parts);
      for (int i = 0; i < n; ++i) CopyArea(canvas, dst, parts[i]);
      break;
    }
    case SlideCase::CornerLeave: {
      const TRect now = OppositeCornerRect(d, w, h, k, total);
      if (src) {
        // The old picture's part next to the entry corner, moved along.
        const TRect near = AtEntryCorner(d, w, h, now.Width(), now.Height());
        CopyRectFrom(canvas, now, *src, near.Left, near.Top);
      } else {
        const TRect before = OppositeCornerRect(d, w, h, last, total);
        // One vertical and one horizontal edge stay fixed, so adding both edges' changes yields
        // the signed shift for any corner. If Left goes from 200 to 240 and Right stays at 800, dx
        // is 40; if Right goes from 600 to 560 and Left stays at 0, it is -40.
        const int dx = now.Left - before.Left + (now.Right - before.Right);
        const int dy = now.Top - before.Top + (now.Bottom - before.Bottom);
        CopyRectFrom(canvas, now, canvas, now.Left - dx, now.Top - dy);
      }
      TRect parts[4];
      const int n = Subtract(OppositeCornerRect(d, w, h, last, total), now, parts);
      for (int i = 0; i < n; ++i) CopyArea(canvas, dst, parts[i]);
      break;
    }
    case SlideCase::CornerEnter: {
      const TRect now = CornerRect(d, w, h, k, total);
      // The new picture's far corner enters first and lands on the entry corner at its natural
      // size.
      const TRect far = AtOppositeCorner(d, w, h, now.Width(), now.Height());
      CopyRectFrom(canvas, now, dst, far.Left, far.Top);
      break;
    }
    case SlideCase::Grow: StretchPixels(canvas, GrowingCentre(w, h, k, total), dst, whole, pool); break;
    case SlideCase::Shrink: {
      const TRect now = ShrinkingCentre(w, h, k, total);
      if (src) StretchPixels(canvas, now, *src, whole, pool);
      // The rectangles go in the other way round from a growing reveal: the earlier, larger one
      // minus the current one is the ring just uncovered.
      RevealInPlace(canvas, dst, last == 0 ? whole : ShrinkingCentre(w, h, last, total), now);
      break;
    }
  }
}

// --- TSlideTransition ---

TSlideTransition::TSlideTransition() { SetAllowedDirections(kAllDirections, D::tedDown); }

std::string TSlideTransition::Description() const { return "Slide"; }

void TSlideTransition::ListSettings(EffectSettings& out) const {
  // The base settings come first, and the options are listed as set, before any swap for a
  // reversed run.
  TTimedTransitionEffect::ListSettings(out);
  out.push_back({"ElasticSrc", ElasticSrc});
  out.push_back({"ElasticDst", ElasticDst});
  out.push_back({"SlideOut", SlideOut});
}

void TSlideTransition::Initialize(TTETransitionData& Data, int& TotalFrames) {
  // The base call must come first because it resets TotalFrames to 0. Direction and flags are read
  // anew for each pass, since the effective reversal can differ between the passes of a two-pass
  // run.
  TTimedTransitionEffect::Initialize(Data, TotalFrames);
  run_direction_ = EffectiveDirection();
  flags_ = SlideFlagsFor(ElasticSrc, ElasticDst, SlideOut, EffectiveReversed());
  TotalFrames = SlideFrameCount(run_direction_, Data.Width, Data.Height);
}

void TSlideTransition::ExecuteFrame(TTETransitionData& Data, int CurrentFrame, int /*Step*/, int TotalFrames,
                                    int LastExecutedFrame) {
  // The step is not needed because the cases work from the last drawn frame, which is 0 at the
  // first call of a pass.
  DrawSlideFrame(Data.Canvas->bitmap(), Data.Src, *Data.Dst, run_direction_, flags_, CurrentFrame, LastExecutedFrame,
                 TotalFrames, Data.Pool);
}

}  // namespace diascope
