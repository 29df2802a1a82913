#pragma once
// A font ready to measure and draw Windows-1252 text: our stand-in for a
// GDI font. It is made from the framework's font description (family name,
// height in pixels at 96 pixels per inch, colour, styles). fontconfig picks
// the face by family name with its usual substitutes, so fonts a show brings
// along are found by their family once the launcher has registered them as
// application fonts. Bold and italic are synthesised when the family has no
// such face.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/color.h"
#include "platform/graphics/font.h"

namespace diascope::platform {

namespace text_detail {
class SizedFace;
}

// Line metrics in pixels, as a text-metric query reports them.
struct FontMetrics {
  int ascent = 0;            // baseline to the top of the cell
  int descent = 0;           // baseline to the bottom of the cell
  int height = 0;            // ascent + descent: one line without leading
  int internal_leading = 0;  // height less the character height
  int external_leading = 0;  // extra space the face asks for between lines
  int underline_offset = 0;  // below the baseline, to the line's top
  int underline_thickness = 1;
  int strikeout_offset = 0;  // above the baseline, to the line's top
  int strikeout_thickness = 1;
};

// The largest character height we rasterise. Larger requests (a 30000-point
// caption) are drawn at this size: a glyph bitmap of this height is already
// taller than any screen, and glyph memory stays bounded.
inline constexpr int kMaxPixelHeight = 2048;
// The character height used when a font asks for height 0 ("any size").
inline constexpr int kDefaultPixelHeight = 16;

class FontFace {
 public:
  explicit FontFace(const TFont& font);
  ~FontFace();
  FontFace(const FontFace&);
  FontFace& operator=(const FontFace&);

  const TFont& description() const { return desc_; }
  TColor color() const { return desc_.Color; }
  const FontMetrics& metrics() const;
  // The height of one line, with or without the external leading.
  int line_height(bool with_external_leading) const;
  // The width of the text on one line, in pixels. CR and LF have no width.
  int64_t text_width(std::string_view cp1252) const;
  // The advance of one character.
  int char_width(unsigned char c) const;

  // The file and family fontconfig chose, for diagnostics.
  const std::string& face_file() const;
  const std::string& face_family() const;
  bool synthetic_bold() const;
  bool synthetic_italic() const;

  text_detail::SizedFace& face() const { return *face_; }

 private:
  TFont desc_;
  std::shared_ptr<text_detail::SizedFace> face_;
};

}  // namespace diascope::platform
