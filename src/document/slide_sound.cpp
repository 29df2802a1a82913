/*
 * Holds one sound's settings and fills them from another sound or from a show file's record.
 * Folder and file name are not stored apart: both are worked out from FileName, and setting either
 * one rewrites that string.
 */
#include "document/slide_sound.h"

#include "common/paths.h"
#include "document/show_stream.h"

namespace diascope {

using namespace show_stream;

TSlideSound::TSlideSound(TSlide*, uint8_t sound_kind) : SoundKind(sound_kind) {}

std::string TSlideSound::FilePathPart() const { return diascope::FilePathPart(FileName); }
std::string TSlideSound::FileNamePart() const { return diascope::FileNamePart(FileName); }
void TSlideSound::SetFilePathPart(std::string_view path) { FileName = WithFilePathPart(FileName, path); }
void TSlideSound::SetFileNamePart(std::string_view name) { FileName = WithFileNamePart(FileName, name); }

void TSlideSound::CopyFrom(const TSlideSound& s) {
  Play_Sound = s.Play_Sound;
  FileName = s.FileName;
  FadeOption = s.FadeOption;
  FadeTime = s.FadeTime;
  Volume = s.Volume;
  Loop = s.Loop;
}

// The fields are read in the order the record stores them, so reordering these calls would misread
// the file.
void TSlideSound::LoadFromStream(ByteReader& r, const LoadContext& load) {
  ReadBool(r, Play_Sound);
  FileName = ReadWrappedString(r);
  // A stored folder without a file names no sound.
  if (FileNamePart().empty()) FileName.clear();
  // This comes after the clearing above; an empty name must stay empty rather than become a bare
  // folder.
  if (!FileName.empty() && load.RelocateMedia) SetFilePathPart(load.LoadFolder);
  ReadEnum(r, FadeOption);
  ReadPlain(r, FadeTime);
  ReadPlain(r, Volume);
  ReadBool(r, Loop);
}

}  // namespace diascope
