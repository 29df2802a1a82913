#pragma once
// One character that Windows-1252 text cannot name (a pictograph such as a
// loudspeaker), drawn in whichever installed face has it. The old system
// drew such marks from a symbol font of its own ("Webdings"); here
// fontconfig finds a face that covers the code point.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "common/color.h"
#include "platform/graphics/canvas.h"

namespace diascope::platform {

namespace text_detail {
struct SymbolFaceData;
}

class SymbolGlyph {
 public:
  // `height` as a font's height: negative for the character height in
  // pixels (a 12-point font is -16), positive for the cell height.
  SymbolGlyph(char32_t code_point, int32_t height, TColor color);
  ~SymbolGlyph();
  SymbolGlyph(const SymbolGlyph&) = delete;
  SymbolGlyph& operator=(const SymbolGlyph&) = delete;

  // Whether an installed face has the character; without one nothing is
  // drawn and the width is 0.
  bool found() const;
  const std::string& face_family() const;
  // The advance of the character and the height of its cell (ascent plus
  // descent of the face at this size).
  int width() const;
  int height() const;
  // Draws the character with the top left of its cell at (x, y), kept to
  // the canvas's clip rectangle. With `background`, the cell (width x
  // height) is filled with it first, as text drawn on an opaque brush is.
  void draw(Canvas& canvas, int32_t x, int32_t y, std::optional<TColor> background = std::nullopt) const;

 private:
  std::shared_ptr<text_detail::SymbolFaceData> data_;
  TColor color_;
};

}  // namespace diascope::platform
