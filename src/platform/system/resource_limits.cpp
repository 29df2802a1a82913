/*
 * Reads each limit as text from the shared settings file and parses it into a byte count. The
 * defaults are in place beforehand and each field is overwritten only by a value that parses, so
 * one bad entry does not affect the others.
 */
#include "platform/system/resource_limits.h"

#include <charconv>

#include "platform/system/archive_password.h"
#include "platform/system/settings_store.h"

namespace diascope::platform {

std::optional<uint64_t> ParseByteCount(std::string_view text) {
  const char* first = text.data();
  const char* last = first + text.size();
  uint64_t value = 0;
  const auto [end, ec] = std::from_chars(first, last, value);
  // from_chars takes neither leading spaces nor a sign here, so " 1" and "-1" give nothing.
  if (ec != std::errc() || end == first) return std::nullopt;
  std::string_view unit(end, static_cast<size_t>(last - end));
  while (!unit.empty() && unit.front() == ' ') unit.remove_prefix(1);
  int shift = 0;
  // Exactly one unit letter may follow the spaces, so "1KB" is refused.
  if (unit.size() == 1) {
    switch (unit[0]) {
      case 'k':
      case 'K': shift = 10; break;
      case 'm':
      case 'M': shift = 20; break;
      case 'g':
      case 'G': shift = 30; break;
      default: return std::nullopt;
    }
  } else if (!unit.empty()) {
    return std::nullopt;
  }
  // Checked before shifting, which would silently drop high bits. For G the largest number
  // accepted is 17179869183, as one more would make 2 to the power 64.
  if (shift > 0 && value > (UINT64_MAX >> shift)) return std::nullopt;
  return value << shift;
}

ResourceLimits ReadResourceLimits() {
  const SettingsStore store(ConfigFolder() + kSharedSettingsFile);
  ResourceLimits limits;
  const std::pair<const char*, uint64_t*> values[] = {{kEntryBytesValue, &limits.EntryBytes},
                                                      {kShowFileBytesValue, &limits.ShowFileBytes},
                                                      {kFreeSpaceMarginValue, &limits.FreeSpaceMargin}};
  for (const auto& [name, field] : values)
    if (const std::optional<std::string> text = store.Read(kLimitsSection, name))
      if (const std::optional<uint64_t> bytes = ParseByteCount(*text)) *field = *bytes;
  return limits;
}

}  // namespace diascope::platform
