/*
 * Builds edges, check squares, arrows and captions from solid rectangles and one text call,
 * keeping no state between calls. An edge is two nested one-pixel frames. The caption functions
 * read '&' in the same way, so the text measured, the text drawn and the underlined letter agree.
 */
#include "platform/ui/classic_look.h"

#include <cctype>

#include "platform/graphics/system_colors.h"
#include "platform/text/draw_text.h"

namespace diascope::ui {

using platform::Canvas;

namespace {

// The caller's brush is put back after the fill, so these helpers can change colours without
// disturbing later drawing.
void Fill(Canvas& canvas, const TRect& r, TColor color) {
  const platform::TBrush saved = canvas.Brush;
  canvas.Brush = {color, platform::TBrushStyle::bsSolid};
  canvas.FillRect(r);
  canvas.Brush = saved;
}

// The classic check mark, 7 x 7, a row a byte (bit 6 the leftmost pixel).
constexpr uint8_t kCheckMark[7] = {0b0000001, 0b0000011, 0b1000111, 0b1101110, 0b1111100, 0b0111000, 0b0010000};

}  // namespace

void DrawFrame(Canvas& canvas, const TRect& r, TColor light, TColor dark) {
  if (r.IsEmpty()) return;
  // The dark sides take the corners they share with the light ones, as the
  // system's edges do.
  Fill(canvas, {r.Left, r.Top, r.Right - 1, r.Top + 1}, light);
  Fill(canvas, {r.Left, r.Top, r.Left + 1, r.Bottom - 1}, light);
  Fill(canvas, {r.Left, r.Bottom - 1, r.Right, r.Bottom}, dark);
  Fill(canvas, {r.Right - 1, r.Top, r.Right, r.Bottom}, dark);
}

void DrawEdge(Canvas& canvas, const TRect& r, TColor outer_light, TColor outer_dark, TColor inner_light,
              TColor inner_dark) {
  DrawFrame(canvas, r, outer_light, outer_dark);
  DrawFrame(canvas, InflateRect(r, -1, -1), inner_light, inner_dark);
}

void DrawRaisedEdge(Canvas& canvas, const TRect& r) {
  DrawEdge(canvas, r, platform::clBtnHighlight, platform::cl3DDkShadow, platform::cl3DLight, platform::clBtnShadow);
}

void DrawSunkenEdge(Canvas& canvas, const TRect& r) {
  DrawEdge(canvas, r, platform::clBtnShadow, platform::clBtnHighlight, platform::cl3DDkShadow, platform::cl3DLight);
}

void DrawCheckSquare(Canvas& canvas, TPoint at, bool checked, bool held) {
  const TRect box = Bounds(at.X, at.Y, kCheckBoxSize, kCheckBoxSize);
  // The box less its two-pixel edge leaves 9 x 9; the 7 x 7 mark at offset 3 then has one free
  // pixel around it.
  Fill(canvas, InflateRect(box, -2, -2), held ? platform::clBtnFace : platform::clWindow);
  DrawSunkenEdge(canvas, box);
  if (!checked) return;
  for (int y = 0; y < 7; ++y) {
    for (int x = 0; x < 7; ++x) {
      // 0x40 is bit 6, so x = 0 tests the leftmost pixel: row 2, 1000111, paints x = 0, 4, 5 and
      // 6.
      if (kCheckMark[y] & (0x40 >> x)) Fill(canvas, Bounds(at.X + 3 + x, at.Y + 3 + y, 1, 1), platform::clWindowText);
    }
  }
}

void DrawArrow(Canvas& canvas, const TRect& r, bool left, TColor color) {
  // Four columns, 7, 5, 3 and 1 pixels tall, the point on the side it shows.
  const int cx = r.Left + (r.Width() - 4) / 2, cy = r.Top + r.Height() / 2;
  for (int i = 0; i < 4; ++i) {
    // i counts columns from the tip, each 2 * i + 1 pixels tall; the tip is at cx when pointing
    // left and at cx + 3 when pointing right.
    const int x = left ? cx + i : cx + 3 - i;
    Fill(canvas, {x, cy - i, x + 1, cy + i + 1}, color);
  }
}

std::string CaptionText(std::string_view caption) {
  std::string out;
  for (size_t i = 0; i < caption.size(); ++i) {
    // Skips the mark and copies what follows it: "&Open" gives "Open" and "A&&B" gives "A&B". An
    // '&' at the very end marks nothing and is kept.
    if (caption[i] == '&' && i + 1 < caption.size()) ++i;
    out += caption[i];
  }
  return out;
}

char AccessKey(std::string_view caption) {
  for (size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    if (caption[i + 1] == '&') {
      // Steps past the second '&' of a pair so that it is not taken for a mark: "A&&&B" yields
      // 'B'.
      ++i;
      continue;
    }
    // toupper is undefined for negative values other than EOF, hence the cast to unsigned char
    // first.
    return static_cast<char>(std::toupper(static_cast<unsigned char>(caption[i + 1])));
  }
  return 0;
}

int CaptionWidth(const platform::FontFace& font, std::string_view caption) {
  return static_cast<int>(font.text_width(CaptionText(caption)));
}

void DrawCaption(Canvas& canvas, const platform::FontFace& font, std::string_view caption, int32_t x, int32_t y) {
  const std::string text = CaptionText(caption);
  platform::TextOptions options;
  options.single_line = true;
  options.clip = false;
  const int w = static_cast<int>(font.text_width(text));
  platform::draw_text(canvas, font, text, {x, y, x + w, y + font.line_height(false)}, options);
  // The underline of the access key, one pixel below the baseline.
  int before = 0;
  // before is the position in text, which falls behind i once an '&' has been dropped: in "A&&B&C"
  // the mark is at i = 4 while before is 3, the index of 'C' in "A&BC".
  for (size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] == '&' && caption[i + 1] == '&') {
      ++i;
      ++before;
      continue;
    }
    if (caption[i] != '&') {
      ++before;
      continue;
    }
    const std::string_view head(text.data(), static_cast<size_t>(before));
    const int ux = x + static_cast<int>(font.text_width(head));
    const int uw = font.char_width(static_cast<unsigned char>(text[static_cast<size_t>(before)]));
    const int uy = y + font.metrics().ascent + 1;
    Fill(canvas, {ux, uy, ux + uw, uy + 1}, font.color());
    // Only the first mark is underlined, the same one that AccessKey reports.
    break;
  }
}

}  // namespace diascope::ui
