/*
 * Turns text into a list of lines and paints their glyphs through coverage masks. Measuring and
 * drawing share the same layout and line spacing, so the height reported by one is the height used
 * by the other. Both hold the face's mutex from layout to the end, because looking up an advance
 * or a glyph may fill the caches of a face that several fonts share. Positions are summed in 64
 * bits and narrowed by clamping, so very long text saturates instead of wrapping round.
 */
#include "platform/text/draw_text.h"

#include <algorithm>
#include <climits>
#include <mutex>
#include <vector>

#include "platform/graphics/system_colors.h"
#include "platform/text/sized_face.h"

namespace diascope::platform {
namespace {

using text_detail::Glyph;
using text_detail::SizedFace;

// Offsets count from the start of the whole text, not of the paragraph, and the end is exclusive.
struct Line {
  size_t begin = 0, end = 0;  // the characters drawn
  int64_t width = 0;
};

bool is_break(const std::string_view t, size_t i) { return t[i] == '\r' || t[i] == '\n'; }

// Length of the line break at i (CR LF counts as one break).
size_t break_length(const std::string_view t, size_t i) {
  if (t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n') return 2;
  return 1;
}

// Fills lines greedily for the paragraph [p0, p1), remembering the last run of blanks as the place
// to break. With every advance 10 and a max_width of 50, "aaa bb" reaches 60 at the second b, so
// it gives "aaa" (width 30) and then "bb" (width 20).
void wrap_paragraph(SizedFace& face, std::string_view t, size_t p0, size_t p1, int64_t max_width,
                    std::vector<Line>& out) {
  size_t start = p0;
  for (;;) {
    int64_t w = 0;
    bool have_break = false;
    size_t break_end = 0, break_next = 0;
    int64_t break_width = 0;
    size_t j = start;
    bool broke = false;
    while (j < p1) {
      if (t[j] == ' ') {
        const size_t word_end = j;
        const int64_t width_at_word = w;
        while (j < p1 && t[j] == ' ') w += face.advance(static_cast<unsigned char>(t[j++]));
        // Blanks at the start of a line are part of it, not a break.
        if (word_end > start) {
          have_break = true;
          break_end = word_end;
          break_next = j;
          break_width = width_at_word;
        }
        continue;
      }
      w += face.advance(static_cast<unsigned char>(t[j]));
      // Tested only after a character that is no blank, so blanks may run past the edge without
      // causing a break. With no break remembered, the word simply goes on.
      if (w > max_width && have_break) {
        out.push_back({start, break_end, break_width});
        // The blanks at the break belong to neither line; the word that ran over is measured again
        // from zero.
        start = break_next;
        broke = true;
        break;
      }
      ++j;
    }
    if (broke) {
      if (start >= p1) return;
      continue;
    }
    // The last line of the paragraph; its trailing blanks do not count.
    size_t end = p1;
    // A paragraph of blanks alone shrinks to an empty line of width 0, which still takes up its
    // height.
    while (end > start && t[end - 1] == ' ') {
      --end;
      w -= face.advance(' ');
    }
    out.push_back({start, end, w});
    return;
  }
}

std::vector<Line> layout(SizedFace& face, std::string_view t, const TRect& box, const TextOptions& o) {
  std::vector<Line> lines;
  auto whole_line = [&](size_t a, size_t b) {
    int64_t w = 0;
    for (size_t i = a; i < b; ++i) w += face.advance(static_cast<unsigned char>(t[i]));
    lines.push_back({a, b, w});
  };
  if (o.single_line) {
    whole_line(0, t.size());
    return lines;
  }
  size_t p0 = 0;
  // Each pass adds at least one line, even for an empty paragraph: empty text gives one line, and
  // "a" followed by CR LF gives two.
  for (;;) {
    size_t p1 = p0;
    while (p1 < t.size() && !is_break(t, p1)) ++p1;
    if (o.word_wrap)
      wrap_paragraph(face, t, p0, p1, box.Width(), lines);
    else
      whole_line(p0, p1);
    if (p1 >= t.size()) break;
    p0 = p1 + break_length(t, p1);
  }
  return lines;
}

// At least 1, so that successive lines move down whatever the face reports.
int spacing(const SizedFace& face, const TextOptions& o) {
  const FontMetrics& m = face.metrics();
  return std::max(1, m.height + (o.external_leading ? m.external_leading : 0));
}

int clamp_int(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

// Rectangles that do not meet give a zero width or height, never a negative one, so the pixel
// loops do not run.
TRect intersect(const TRect& a, const TRect& b) {
  TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right), std::min(a.Bottom, b.Bottom)};
  if (r.Right < r.Left) r.Right = r.Left;
  if (r.Bottom < r.Top) r.Bottom = r.Top;
  return r;
}

// Paints coverage levels in one colour on a bitmap of any format: blended
// on 24- and 32-bit pixels and on gray levels; on 1-bit pixels a pixel is
// set where the coverage is at least half.
struct Painter {
  Bitmap& bm;
  TRect clip;
  uint8_t b, g, r, gray, bit;

  Painter(Bitmap& target, const TRect& area, TColor color)
      : bm(target),
        clip(area),
        b(GetBValue(color)),
        g(GetGValue(color)),
        r(GetRValue(color)),
        gray(color_to_gray(color)),
        bit(color_to_bit(color)) {}

  // Weighted mean of d and s, where adding 127 rounds to the nearest level: d 100, s 200 and a 128
  // give 38427 / 255 = 150.
  static uint8_t mix(uint8_t d, uint8_t s, unsigned a) {
    return static_cast<uint8_t>((d * (255u - a) + s * a + 127u) / 255u);
  }

  template <PixelFormat F>
  void put(uint8_t* row, int x, unsigned c) const {
    if constexpr (F == PixelFormat::pf32bit || F == PixelFormat::pf24bit) {
      uint8_t* p = row + static_cast<size_t>(x) * (F == PixelFormat::pf32bit ? 4 : 3);
      if (c == 255) {
        // Bytes lie in blue, green, red order; the fourth byte of a 32-bit pixel is left as it
        // was.
        p[0] = b, p[1] = g, p[2] = r;
      } else {
        p[0] = mix(p[0], b, c), p[1] = mix(p[1], g, c), p[2] = mix(p[2], r, c);
      }
    } else if constexpr (F == PixelFormat::pf8bit) {
      row[x] = c == 255 ? gray : mix(row[x], gray, c);
    } else {
      if (c < 128) return;
      // The leftmost pixel is the highest bit: x = 10 is mask 0x20 in byte 1.
      const uint8_t mask = static_cast<uint8_t>(0x80u >> (x & 7));
      row[x >> 3] = bit ? (row[x >> 3] | mask) : (row[x >> 3] & ~mask);
    }
  }

  template <PixelFormat F>
  void fill_t(const TRect& a) const {
    for (int y = a.Top; y < a.Bottom; ++y) {
      uint8_t* row = bm.row(y);
      for (int x = a.Left; x < a.Right; ++x) put<F>(row, x, 255);
    }
  }

  template <PixelFormat F>
  void glyph_t(const Glyph& gl, int gx, int gy, const TRect& a) const {
    for (int y = a.Top; y < a.Bottom; ++y) {
      // The coverage rows are gl.width bytes apart, whatever part is visible. For a glyph 10 wide
      // with 2 rows and 3 columns clipped off at the top left, reading starts at 2 * 10 + 3 = 23.
      const uint8_t* cov = gl.coverage.data() + static_cast<size_t>(y - gy) * gl.width + (a.Left - gx);
      uint8_t* row = bm.row(y);
      for (int x = a.Left; x < a.Right; ++x, ++cov)
        if (*cov) put<F>(row, x, *cov);
    }
  }

  void fill(int x0, int y0, int x1, int y1) const {
    const TRect a = intersect({x0, y0, x1, y1}, clip);
    // The format is chosen once per call, which keeps the choice out of the pixel loops.
    switch (bm.format()) {
      case PixelFormat::pf32bit: fill_t<PixelFormat::pf32bit>(a); break;
      case PixelFormat::pf24bit: fill_t<PixelFormat::pf24bit>(a); break;
      case PixelFormat::pf8bit: fill_t<PixelFormat::pf8bit>(a); break;
      case PixelFormat::pf1bit: fill_t<PixelFormat::pf1bit>(a); break;
    }
  }

  void glyph(const Glyph& gl, int pen_x, int baseline) const {
    // gl.top counts upwards from the baseline while y grows downwards: baseline 20 and top 12 put
    // the first row at 8.
    const int gx = pen_x + gl.left, gy = baseline - gl.top;
    const TRect a = intersect({gx, gy, gx + gl.width, gy + gl.height}, clip);
    switch (bm.format()) {
      case PixelFormat::pf32bit: glyph_t<PixelFormat::pf32bit>(gl, gx, gy, a); break;
      case PixelFormat::pf24bit: glyph_t<PixelFormat::pf24bit>(gl, gx, gy, a); break;
      case PixelFormat::pf8bit: glyph_t<PixelFormat::pf8bit>(gl, gx, gy, a); break;
      case PixelFormat::pf1bit: glyph_t<PixelFormat::pf1bit>(gl, gx, gy, a); break;
    }
  }
};

}  // namespace

TextLayoutResult measure_text(const FontFace& font, std::string_view text, const TRect& box,
                              const TextOptions& options) {
  SizedFace& face = font.face();
  std::lock_guard lock(face.mutex());
  const std::vector<Line> lines = layout(face, text, box, options);
  TextLayoutResult res;
  res.lines = static_cast<int>(std::min<size_t>(lines.size(), INT_MAX));
  res.height = clamp_int(static_cast<int64_t>(lines.size()) * spacing(face, options));
  int64_t widest = 0;
  for (const Line& l : lines) widest = std::max(widest, l.width);
  res.widest = clamp_int(widest);
  return res;
}

int draw_text(Bitmap& target, const FontFace& font, std::string_view text, const TRect& box, const TextOptions& options,
              const TRect* clip) {
  SizedFace& face = font.face();
  std::lock_guard lock(face.mutex());
  const std::vector<Line> lines = layout(face, text, box, options);
  const int line_step = spacing(face, options);
  const int height = clamp_int(static_cast<int64_t>(lines.size()) * line_step);
  TRect area{0, 0, target.width(), target.height()};
  // Without options.clip the text may leave the box, but never the bitmap or the caller's clip.
  if (options.clip) area = intersect(area, box);
  if (clip) area = intersect(area, *clip);
  const Painter painter(target, area, ColorToRGB(font.color()));
  if (options.background)
    Painter(target, area, ColorToRGB(*options.background)).fill(box.Left, box.Top, box.Right, box.Bottom);
  // Nothing can show, yet the caller still gets the full laid-out height.
  if (area.Width() <= 0 || area.Height() <= 0) return height;

  const FontMetrics& m = face.metrics();
  const TFontStyles style = font.description().Style;
  const bool underline = style.contains(TFontStyle::fsUnderline);
  const bool strike = style.contains(TFontStyle::fsStrikeOut);
  const int64_t reach = face.key().ppem + 2;  // how far a glyph may stray from its advance box
  for (size_t k = 0; k < lines.size(); ++k) {
    const int64_t top = static_cast<int64_t>(box.Top) + static_cast<int64_t>(k) * line_step;
    // Lines only go down, so the first one below the area ends the loop, while one above it is
    // just skipped.
    if (top >= area.Bottom) break;
    if (top + line_step <= area.Top) continue;
    const Line& l = lines[k];
    int64_t x = box.Left;
    // A line wider than the box gets a negative offset: 120 in a box of 100 starts 10 left of it
    // when centred, 20 when right-aligned.
    if (options.align == TextAlign::Center)
      x = box.Left + (static_cast<int64_t>(box.Width()) - l.width) / 2;
    else if (options.align == TextAlign::Right)
      x = static_cast<int64_t>(box.Right) - l.width;
    const int baseline = clamp_int(top + m.ascent);
    // x moves with the pen, so the start is kept for the underline and the strikeout.
    const int64_t line_x = x;
    for (size_t i = l.begin; i < l.end; ++i) {
      if (x - reach > area.Right) break;
      const unsigned char ch = static_cast<unsigned char>(text[i]);
      const int adv = face.advance(ch);
      // A glyph left of the area is not painted, but its advance still counts. glyph() may return
      // a scratch entry that a later call overwrites, so it is painted at once.
      if (x + adv + reach >= area.Left) painter.glyph(face.glyph(ch), clamp_int(x), baseline);
      x += adv;
    }
    const int x0 = clamp_int(line_x), x1 = clamp_int(line_x + l.width);
    if (underline) {
      // The underline offset goes down from the baseline, the strikeout offset up.
      const int y = baseline + m.underline_offset;
      painter.fill(x0, y, x1, y + m.underline_thickness);
    }
    if (strike) {
      const int y = baseline - m.strikeout_offset;
      painter.fill(x0, y, x1, y + m.strikeout_thickness);
    }
  }
  return height;
}

int draw_text(Canvas& canvas, const FontFace& font, std::string_view text, const TRect& box,
              const TextOptions& options) {
  const TRect clip = canvas.ClipRect();
  return draw_text(canvas.bitmap(), font, text, box, options, &clip);
}

}  // namespace diascope::platform
