/*
 * Copies a background and reads its record, whose fields must be read in stored order.
 */
#include "document/background.h"

#include "common/paths.h"
#include "document/show_stream.h"

namespace diascope {

using namespace show_stream;

void TBackground::CopyFrom(const TBackground& s) {
  Color = s.Color;
  Brush_Style = s.Brush_Style;
  Texture = s.Texture;
  Use_Texture = s.Use_Texture;
  Texture_Tiled = s.Texture_Tiled;
}

void TBackground::LoadFromStream(ByteReader& r, const LoadContext& load) {
  ReadPlain(r, Color);
  ReadEnum(r, Brush_Style);
  Texture = ReadWrappedString(r);
  ReadBool(r, Use_Texture);
  ReadBool(r, Texture_Tiled);
  // An empty name stays empty; relocating it would leave the bare folder as the texture.
  if (load.RelocateMedia && !Texture.empty()) Texture = WithFilePathPart(Texture, load.LoadFolder);
}

}  // namespace diascope
