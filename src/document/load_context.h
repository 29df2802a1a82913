#pragma once
// The state of one show-file load, handed to every record reader.
#include <cstdint>
#include <string>

namespace diascope {

// Version flag bits of the show file header.
inline constexpr uint8_t kFlag70 = 0x01;           // 7.0 extensions
inline constexpr uint8_t kFlagStyleSheet = 0x02;   // 6.0: style sheet, variable slide records
inline constexpr uint8_t kFlagSpareByte = 0x04;    // 5.2: spare byte after old slide records
inline constexpr uint8_t kFlagDesignSize = 0x08;   // 5.0
inline constexpr uint8_t kFlagUnusedBlock = 0x10;  // 4.0

// What every record reader of one load needs, set before the first record
// is read: the file's version flags, the folder of the show file exactly as
// the caller named it (up to its last '\\', ':' or '/'), and the header's
// relocate-media byte.
struct LoadContext {
  uint8_t Flags = 0;
  std::string LoadFolder;
  bool RelocateMedia = false;

  bool Is70() const { return (Flags & kFlag70) != 0; }
};

}  // namespace diascope
