#pragma once
// A ZIP writer for hostile test archives: each entry's bytes are made and
// deflated a piece at a time, so an entry of gigabytes costs a small buffer
// and a few seconds, and an entry may declare another size than it holds.
// Sizes stay below 4 GiB (no ZIP64 records).
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace diascope::fixtures {

struct StreamedEntry {
  // `size` bytes of `fill`, or the bytes given.
  StreamedEntry(std::string entry_name, uint64_t size, uint8_t fill = 0)
      : name(std::move(entry_name)), size(size), fill(fill) {}
  StreamedEntry(std::string entry_name, std::vector<uint8_t> bytes)
      : name(std::move(entry_name)), size(bytes.size()), data(std::move(bytes)) {}
  StreamedEntry Stored() const {
    StreamedEntry e = *this;
    e.deflate = false;
    return e;
  }
  // The headers give this uncompressed size, whatever the entry holds.
  StreamedEntry Declaring(uint32_t size) const {
    StreamedEntry e = *this;
    e.declared_size = size;
    return e;
  }

  std::string name;
  uint64_t size = 0;
  uint8_t fill = 0;
  std::vector<uint8_t> data;  // when not empty, the bytes (else `size` of `fill`)
  bool deflate = true;
  std::optional<uint32_t> declared_size;
};

// Writes the archive; false when the file could not be written.
bool WriteStreamedZip(const std::string& path, const std::vector<StreamedEntry>& entries);

}  // namespace diascope::fixtures
