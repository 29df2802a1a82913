#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "common/byte_reader.h"
#include "common/color.h"
#include "document/load_context.h"
#include "platform/graphics/font.h"

namespace diascope {

// A caption box: its text lines, font, colours, border and placement, all
// positions in design pixels.
class TCaption {
 public:
  TCaption();
  TCaption(const TCaption&) = delete;
  TCaption& operator=(const TCaption&) = delete;

  std::vector<std::string> Lines;
  platform::TFont Font;  // "MS Sans Serif", 10 points, black, no style
  TColor BackColor = clWhite;
  bool Transparent = false;
  int16_t Top = 0;
  int16_t Left = 0;
  int16_t Width;  // the screen width at creation, divided by 4
  int16_t BorderWidth = 0;
  TColor BorderColor = clBlack;
  uint8_t Justification = 0;  // 0 left, 1 centre, 2 right
  uint8_t HorzPlacement = 0;  // 0 at Left, 1 centred, 2 left edge, 3 right edge
  uint8_t VertPlacement = 0;  // 0 at Top, 1 centred, 2 top edge, 3 bottom edge
  uint8_t FontFlag = 0;

  void CopyFrom(const TCaption& source);
  void LoadFromStream(ByteReader& reader, const LoadContext& load);
};

}  // namespace diascope
