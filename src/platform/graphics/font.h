#pragma once
// Framework types shared by the document and the drawing code: brush styles
// and the font description (name, size, colour, styles). Drawing text with a
// font is platform/text's job; this is only the description.
#include <cstdint>
#include <string>

#include "common/bit_set.h"
#include "common/color.h"

namespace diascope::platform {

enum class TBrushStyle : uint8_t {
  bsSolid = 0,
  bsClear = 1,
  bsHorizontal = 2,
  bsVertical = 3,
  bsFDiagonal = 4,
  bsBDiagonal = 5,
  bsCross = 6,
  bsDiagCross = 7,
};

enum class TFontStyle : uint8_t { fsBold = 0, fsItalic = 1, fsUnderline = 2, fsStrikeOut = 3 };
using TFontStyles = BitSet<TFontStyle>;

// Screen resolution the framework relates points and pixels by.
inline constexpr int kPixelsPerInch = 96;

// nNumber * nNumerator / nDenominator rounded to nearest (halves away from
// zero), -1 when nDenominator is 0 or the result does not fit, as the
// system's MulDiv does.
int32_t MulDiv(int32_t nNumber, int32_t nNumerator, int32_t nDenominator);

// -v in 32 bits. A size read from a file can scale to -2^31, which has no
// positive counterpart: it stays -2^31, as the system's 32-bit arithmetic
// leaves it, rather than overflowing.
inline int32_t negated(int32_t v) { return static_cast<int32_t>(-static_cast<int64_t>(v)); }

// A font as the framework keeps it: the height in pixels is what is stored
// (negative: the character height without internal leading), the size in
// points is derived from it at kPixelsPerInch.
struct TFont {
  std::string Name = "MS Sans Serif";  // Windows-1252 bytes
  TColor Color = clBlack;
  TFontStyles Style;
  int32_t Height = -13;  // 10 points

  int32_t Size() const { return negated(MulDiv(Height, 72, kPixelsPerInch)); }
  void SetSize(int32_t points) { Height = negated(MulDiv(points, kPixelsPerInch, 72)); }
  bool operator==(const TFont&) const = default;
};

}  // namespace diascope::platform
