#pragma once
#include <string>

#include "common/byte_reader.h"
#include "common/color.h"
#include "document/load_context.h"
#include "platform/graphics/font.h"

namespace diascope {

class TSlide;

// The background of a slide (or of the style sheet): colour, hatch and an
// optional texture picture.
class TBackground {
 public:
  explicit TBackground(TSlide* slide = nullptr) : Slide(slide) {}
  TBackground(const TBackground&) = delete;
  TBackground& operator=(const TBackground&) = delete;

  TColor Color = clBlack;
  platform::TBrushStyle Brush_Style = platform::TBrushStyle::bsClear;
  std::string Texture;
  bool Use_Texture = false;
  bool Texture_Tiled = true;
  TSlide* Slide;  // the owner slide, none for the style sheet's; not owned

  // Every field but the owner.
  void CopyFrom(const TBackground& source);
  // The background record; afterwards, when the load relocates media, a
  // texture is moved into the show file's folder.
  void LoadFromStream(ByteReader& reader, const LoadContext& load);
};

}  // namespace diascope
