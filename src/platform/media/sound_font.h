#pragma once
// The General MIDI SoundFont that MIDI sounds are rendered with. A user may
// name another in <ConfigFolder()>diascope.conf:
//
//   [Sound]
//   SoundFont=/path/to/font.sf2
//
// Otherwise Debian's default GM SoundFont (the default-GM.sf2 alternative,
// which timgm6mb-soundfont or fluid-soundfont-gm provide).
#include <string>

namespace diascope::media {

inline constexpr const char* kSoundSection = "Sound";
inline constexpr const char* kSoundFontValue = "SoundFont";
inline constexpr const char* kDefaultSoundFont = "/usr/share/sounds/sf2/default-GM.sf2";

std::string SoundFontPath();

}  // namespace diascope::media
