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
      if (w > max_width && have_break) {
        out.push_back({start, break_end, break_width});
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

int spacing(const SizedFace& face, const TextOptions& o) {
  const FontMetrics& m = face.metrics();
  return std::max(1, m.height + (o.external_leading ? m.external_leading : 0));
}

int clamp_int(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

TRect intersect(const TRect& a, const TRect& b) {
  TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right), std::min(a.Bottom, b.Bottom)};
  if (r.Right < r.Left) r.Right = r.Left;
  if (r.Bottom < r.Top) r.Bottom = r.Top;
  return r;
}

struct Painter {
  Bitmap& bm;
  TRect clip;
  uint8_t b, g, r;
  int bpp;  // bytes per pixel

  void fill(int x0, int y0, int x1, int y1) {
    const TRect a = intersect({x0, y0, x1, y1}, clip);
    for (int y = a.Top; y < a.Bottom; ++y) {
      uint8_t* p = bm.row(y) + static_cast<size_t>(a.Left) * bpp;
      for (int x = a.Left; x < a.Right; ++x, p += bpp) {
        p[0] = b;
        p[1] = g;
        p[2] = r;
      }
    }
  }

  static uint8_t mix(uint8_t d, uint8_t s, unsigned a) {
    return static_cast<uint8_t>((d * (255u - a) + s * a + 127u) / 255u);
  }

  void glyph(const Glyph& gl, int pen_x, int baseline) {
    const int gx = pen_x + gl.left, gy = baseline - gl.top;
    const TRect a = intersect({gx, gy, gx + gl.width, gy + gl.height}, clip);
    for (int y = a.Top; y < a.Bottom; ++y) {
      const uint8_t* cov = gl.coverage.data() + static_cast<size_t>(y - gy) * gl.width + (a.Left - gx);
      uint8_t* p = bm.row(y) + static_cast<size_t>(a.Left) * bpp;
      for (int x = a.Left; x < a.Right; ++x, p += bpp, ++cov) {
        const unsigned c = *cov;
        if (c == 0) continue;
        if (c == 255) {
          p[0] = b;
          p[1] = g;
          p[2] = r;
        } else {
          p[0] = mix(p[0], b, c);
          p[1] = mix(p[1], g, c);
          p[2] = mix(p[2], r, c);
        }
      }
    }
  }
};

}  // namespace

TextLayoutResult measure_text(const Font& font, std::string_view text, const TRect& box, const TextOptions& options) {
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

int draw_text(Bitmap& target, const Font& font, std::string_view text, const TRect& box, const TextOptions& options,
              const TRect* clip) {
  SizedFace& face = font.face();
  std::lock_guard lock(face.mutex());
  const std::vector<Line> lines = layout(face, text, box, options);
  const int line_step = spacing(face, options);
  const int height = clamp_int(static_cast<int64_t>(lines.size()) * line_step);
  if (target.format() != PixelFormat::pf32bit && target.format() != PixelFormat::pf24bit) return height;

  TRect area{0, 0, target.width(), target.height()};
  if (options.clip) area = intersect(area, box);
  if (clip) area = intersect(area, *clip);
  const TColor c = ColorToRGB(font.color());
  Painter painter{target,       area,         GetBValue(c),
                  GetGValue(c), GetRValue(c), target.format() == PixelFormat::pf32bit ? 4 : 3};
  if (options.background) {
    const TColor bg = ColorToRGB(*options.background);
    Painter fill{target, area, GetBValue(bg), GetGValue(bg), GetRValue(bg), painter.bpp};
    fill.fill(box.Left, box.Top, box.Right, box.Bottom);
  }
  if (area.Width() <= 0 || area.Height() <= 0) return height;

  const FontMetrics& m = face.metrics();
  const TFontStyles style = font.description().Style;
  const bool underline = style.contains(TFontStyle::fsUnderline);
  const bool strike = style.contains(TFontStyle::fsStrikeOut);
  const int64_t reach = face.key().ppem + 2;  // how far a glyph may stray from its advance box
  for (size_t k = 0; k < lines.size(); ++k) {
    const int64_t top = static_cast<int64_t>(box.Top) + static_cast<int64_t>(k) * line_step;
    if (top >= area.Bottom) break;
    if (top + line_step <= area.Top) continue;
    const Line& l = lines[k];
    int64_t x = box.Left;
    if (options.align == TextAlign::Center)
      x = box.Left + (static_cast<int64_t>(box.Width()) - l.width) / 2;
    else if (options.align == TextAlign::Right)
      x = static_cast<int64_t>(box.Right) - l.width;
    const int baseline = clamp_int(top + m.ascent);
    const int64_t line_x = x;
    for (size_t i = l.begin; i < l.end; ++i) {
      if (x - reach > area.Right) break;
      const unsigned char ch = static_cast<unsigned char>(text[i]);
      const int adv = face.advance(ch);
      if (x + adv + reach >= area.Left) painter.glyph(face.glyph(ch), clamp_int(x), baseline);
      x += adv;
    }
    const int x0 = clamp_int(line_x), x1 = clamp_int(line_x + l.width);
    if (underline) {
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

int draw_text(Canvas& canvas, const Font& font, std::string_view text, const TRect& box, const TextOptions& options) {
  const TRect clip = canvas.ClipRect();
  return draw_text(canvas.bitmap(), font, text, box, options, &clip);
}

}  // namespace diascope::platform
