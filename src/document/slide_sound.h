#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "common/byte_reader.h"
#include "document/document_types.h"
#include "document/load_context.h"

namespace diascope {

class TSlide;

// The foreground or background sound of a slide.
class TSlideSound {
 public:
  // The owner slide is not kept.
  TSlideSound(TSlide* slide, uint8_t sound_kind);
  TSlideSound(const TSlideSound&) = delete;
  TSlideSound& operator=(const TSlideSound&) = delete;

  std::string FileName;
  bool Play_Sound = false;
  TFadeOption FadeOption = TFadeOption::foNone;
  int32_t FadeTime = 0;   // milliseconds
  uint16_t Volume = 255;  // 0..255
  bool Loop = false;
  uint8_t SoundKind;  // 0 foreground, 1 background

  std::string FilePathPart() const;
  std::string FileNamePart() const;
  void SetFilePathPart(std::string_view path);
  void SetFileNamePart(std::string_view name);

  // Every field but SoundKind.
  void CopyFrom(const TSlideSound& source);
  // The 7.0 sound record.
  void LoadFromStream(ByteReader& reader, const LoadContext& load);
};

}  // namespace diascope
