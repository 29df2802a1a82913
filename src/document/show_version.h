#pragma once
// The header of a show file names the product and version that wrote it;
// the version decides which parts the file holds.
#include <array>
#include <cstdint>
#include <span>

namespace diascope {

inline constexpr size_t kShowHeaderSize = 43;
inline constexpr size_t kVersionTextField = 40;

struct ShowVersion {
  const char* text;
  uint8_t flags;
};

// The seven versions, newest first.
inline constexpr std::array<ShowVersion, 7> kShowVersions = {{
    {"Vorantellisquade 7.0", 0x7F},
    {"Vorantellisquade 6.0", 0x7E},
    {"Vorantellisquade 5.2", 0x7C},
    {"Vorantellisquade 5.0", 0x78},
    {"Vorantellisquade 4.0", 0x70},
    {"Draventhollowquimbersalte 3.0", 0x60},
    {"Draventhollowquimbersalte 2.0", 0x40},
}};

// The flags of a header (its first 41 bytes: length byte and text field),
// 0 when the text is none of the versions, case included.
uint8_t VersionFlags(std::span<const uint8_t> header);

}  // namespace diascope
