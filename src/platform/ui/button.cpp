/*
 * Lays out, paints and activates a push button with an optional glyph. Paint() takes the resting
 * positions from GlyphAt() and CaptionAt() and adds the pressed shift itself. Both must be given
 * the same font, since each position depends on the caption's measured width. Click() runs the
 * callback before it passes a result to the dialog.
 */
#include "platform/ui/button.h"

#include "platform/graphics/system_colors.h"
#include "platform/text/font_face.h"
#include "platform/ui/classic_look.h"

namespace diascope::ui {

namespace {

constexpr TColor kOkGreen = RGB(0, 128, 0);
constexpr TColor kCancelRed = RGB(128, 0, 0);

// Needs at least one point, and leaves the canvas's pen changed; DrawButtonGlyph puts the old one
// back.
void Stroke(platform::Canvas& canvas, TColor color, std::initializer_list<TPoint> points, int dx, int dy) {
  canvas.Pen = {color, 1, platform::TPenStyle::psSolid};
  bool first = true;
  for (TPoint p : points) {
    if (first) {
      canvas.MoveTo(p.X + dx, p.Y + dy);
      first = false;
    } else {
      canvas.LineTo(p.X + dx, p.Y + dy);
    }
  }
  // LineTo leaves out the last point.
  const TPoint last = *(points.end() - 1);
  canvas.SetPixel(last.X + dx, last.Y + dy, color);
}

}  // namespace

void DrawButtonGlyph(platform::Canvas& canvas, TBitBtnKind kind, int32_t x, int32_t y) {
  const platform::TPen pen = canvas.Pen;
  switch (kind) {
    case TBitBtnKind::bkOK:
      // A check mark three pixels thick.
      for (int k = 0; k < 3; ++k) Stroke(canvas, kOkGreen, {{3, 8}, {7, 12}, {15, 4}}, x, y + k);
      break;
    case TBitBtnKind::bkCancel:
      // A cross, each bar two pixels thick.
      for (int k = 0; k < 2; ++k) {
        Stroke(canvas, kCancelRed, {{4, 4}, {13, 13}}, x + k, y);
        Stroke(canvas, kCancelRed, {{13, 4}, {4, 13}}, x + k, y);
      }
      break;
    case TBitBtnKind::bkCustom:
      break;
  }
  canvas.Pen = pen;
}

TBitBtn::TBitBtn(Dialog& owner, const TRect& bounds, std::string caption, TBitBtnKind kind)
    : PressableControl(owner, bounds), Caption(std::move(caption)), Kind(kind) {}

char TBitBtn::AccessKeyChar() const { return AccessKey(Caption); }

void TBitBtn::Click() {
  // ModalResult is read after the handler returns, so a handler can still change it, for example
  // to mrNone to keep the dialog open.
  if (OnClick) OnClick();
  if (ModalResult != TModalResult::mrNone) Owner().SetModalResult(ModalResult);
}

TPoint TBitBtn::GlyphAt(const platform::FontFace& font) const {
  const int glyph = Kind == TBitBtnKind::bkCustom ? 0 : kGlyphSize + kGlyphSpacing;
  // A button 75 wide with a 35-pixel caption has a total of 18 + 4 + 35 = 57, so the glyph starts
  // at 9 and the caption at 31. A total wider than the button gives a negative start.
  const int total = glyph + CaptionWidth(font, Caption);
  return {(Width() - total) / 2, (Height() - kGlyphSize) / 2};
}

TPoint TBitBtn::CaptionAt(const platform::FontFace& font) const {
  const int glyph = Kind == TBitBtnKind::bkCustom ? 0 : kGlyphSize + kGlyphSpacing;
  return {GlyphAt(font).X + glyph, (Height() - font.line_height(false)) / 2};
}

void TBitBtn::Paint(platform::Canvas& canvas) {
  const TRect all{0, 0, Width(), Height()};
  canvas.Brush = {platform::clBtnFace, platform::TBrushStyle::bsSolid};
  canvas.FillRect(all);
  TRect edge = all;
  if (Owner().ShowsDefaultFrame(this)) {
    DrawFrame(canvas, edge, platform::clWindowFrame, platform::clWindowFrame);
    // The black frame takes the outermost pixel, so the edge and the clip rectangle derived from
    // it move in by one.
    edge = InflateRect(edge, -1, -1);
  }
  const bool pressed = Held();
  if (pressed) {
    DrawFrame(canvas, edge, platform::clBtnShadow, platform::clBtnShadow);
  } else {
    DrawRaisedEdge(canvas, edge);
  }
  platform::TFont f = canvas.Font;
  f.Color = platform::clBtnText;
  const platform::FontFace font(f);
  const int shift = pressed ? 1 : 0;
  // Keeps an overlong caption from painting over the edge.
  canvas.SetClipRect(InflateRect(edge, -2, -2));
  if (Kind != TBitBtnKind::bkCustom) {
    const TPoint g = GlyphAt(font);
    DrawButtonGlyph(canvas, Kind, g.X + shift, g.Y + shift);
  }
  const TPoint c = CaptionAt(font);
  DrawCaption(canvas, font, Caption, c.X + shift, c.Y + shift);
  canvas.ResetClip();
  // Measured from the whole button, not from `edge`, so the focus frame stays put when the default
  // frame or the pressed look changes.
  if (Focused()) canvas.DrawFocusRect(InflateRect(all, -4, -4));
}

}  // namespace diascope::ui
