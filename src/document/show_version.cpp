/*
 * Looks up a header's length-prefixed version text in kShowVersions.
 */
#include "document/show_version.h"

#include <cstring>

namespace diascope {

uint8_t VersionFlags(std::span<const uint8_t> header) {
  if (header.empty()) return 0;
  const size_t length = header[0];
  // Keeps the memcmp below inside the header, which needs 1 + length bytes.
  if (length > kVersionTextField || header.size() < 1 + length) return 0;
  for (const ShowVersion& v : kShowVersions) {
    if (std::strlen(v.text) == length && std::memcmp(header.data() + 1, v.text, length) == 0) return v.flags;
  }
  return 0;
}

}  // namespace diascope
