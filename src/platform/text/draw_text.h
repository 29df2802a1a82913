#pragma once
// Laying out and drawing text in a box: our stand-in for the system's
// DrawText. Lines break at CR LF (a lone CR or LF breaks too); with word
// wrap, a line also breaks at the blanks before a word that would run past
// the box's right edge (a word wider than the box stays whole on its own
// line). The ampersand is an ordinary character: there is no prefix
// processing at all. Glyphs are drawn anti-aliased in the font colour.
#include <cstdint>
#include <optional>
#include <string_view>

#include "common/color.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/rect.h"
#include "platform/text/font_face.h"

namespace diascope::platform {

enum class TextAlign : uint8_t { Left, Center, Right };

struct TextOptions {
  TextAlign align = TextAlign::Left;
  bool word_wrap = false;
  // One line: CR and LF do not break (and have no width), no wrapping.
  bool single_line = false;
  // Lines are spaced by the height plus the face's external leading.
  bool external_leading = false;
  // Nothing is drawn outside the box.
  bool clip = true;
  // When set, the box is filled with this colour before the text is drawn;
  // otherwise the text is drawn over what is there.
  std::optional<TColor> background;
};

struct TextLayoutResult {
  int height = 0;  // the laid-out height: lines times the line spacing
  int lines = 0;
  int widest = 0;  // the widest line, trailing blanks not counted
};

// Lays the text out in the box and reports its size; draws nothing (the
// calculate-only mode).
TextLayoutResult measure_text(const FontFace& font, std::string_view cp1252, const TRect& box,
                              const TextOptions& options);

// Draws the text into the bitmap and returns the laid-out height. Glyph
// edges blend on colour and gray bitmaps; on 1-bit bitmaps a pixel takes
// the colour's bit where a glyph covers at least half of it. `clip`, when given, further
// limits what is drawn (the canvas's clip rectangle).
int draw_text(Bitmap& target, const FontFace& font, std::string_view cp1252, const TRect& box,
              const TextOptions& options, const TRect* clip = nullptr);
// The same on a canvas's bitmap, kept to the canvas's clip rectangle (its
// exclusion rectangle is not consulted).
int draw_text(Canvas& canvas, const FontFace& font, std::string_view cp1252, const TRect& box,
              const TextOptions& options);

}  // namespace diascope::platform
