#include "render/picture_extension.h"

#include <string>

#include "common/paths.h"

namespace diascope {

std::optional<uint8_t> ClassifyPictureExtension(std::string_view name) {
  // The extension is the text from the last dot after the last folder
  // delimiter; without one the whole argument stands for the extension.
  const size_t start = SplitPoint(name);
  const size_t dot = name.rfind('.');
  std::string ext = AsciiLower(dot != std::string_view::npos && dot >= start ? name.substr(dot) : name);
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
  if (ext == "jpeg")
    ext = "jpg";
  else if (ext == "tiff")
    ext = "tif";
  for (size_t kind = 0; kind < kPictureExtensions.size(); ++kind) {
    if (kPictureExtensions[kind] != ext) continue;
    if (kind == kPictureKindExe || kind == kPictureKindDll || kind == kPictureKindScr) return std::nullopt;
    return static_cast<uint8_t>(kind);
  }
  return std::nullopt;
}

PictureClass ClassOfPictureKind(uint8_t kind) {
  if (kind == kPictureKindAvi) return PictureClass::Movie;
  switch (kind) {
    case 4:   // jif
    case 10:  // wpg
    case 11:  // art
    case 12:  // cur
    case 14:  // emf
    case 15:  // gem
    case 16:  // hrz
    case 17:  // iff
    case 18:  // img
    case 19:  // lbm
    case 20:  // mac
    case 21:  // msp
    case 26:  // pnm
    case 28:  // ras
    case 31:  // mov
    case 32:  // ani
      return PictureClass::Unsupported;
    default: return PictureClass::StillImage;
  }
}

}  // namespace diascope
