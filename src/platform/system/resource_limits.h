#pragma once
// How much a show may make the player use. A show package is untrusted, and
// a screen saver runs unattended, often on a shared temporary folder: every
// archive entry and show file is measured against these before it is
// written or read. The user may change them in <ConfigFolder()>diascope.conf:
//
//   [Limits]
//   EntryBytes=1G          largest archive entry extracted
//   ShowFileBytes=512M     largest show file read
//   FreeSpaceMargin=64M    free space an extraction leaves on the file system
//
// A value is a number of bytes, optionally followed by K, M or G (powers of
// 1024); a value that is missing or not such a number keeps its default.
#include <cstdint>
#include <optional>
#include <string_view>

namespace diascope::platform {

inline constexpr const char* kLimitsSection = "Limits";
inline constexpr const char* kEntryBytesValue = "EntryBytes";
inline constexpr const char* kShowFileBytesValue = "ShowFileBytes";
inline constexpr const char* kFreeSpaceMarginValue = "FreeSpaceMargin";

struct ResourceLimits {
  uint64_t EntryBytes = uint64_t{1} << 30;
  uint64_t ShowFileBytes = uint64_t{512} << 20;
  uint64_t FreeSpaceMargin = uint64_t{64} << 20;
};

// The user's limits, each one its default unless diascope.conf sets it.
ResourceLimits ReadResourceLimits();

// "1048576", "1024K", "1M" and "1 m" all give 1048576; nothing for text
// that is no such number or overflows 64 bits.
std::optional<uint64_t> ParseByteCount(std::string_view text);

}  // namespace diascope::platform
