#pragma once
// Writes a new ZIP archive: the authoring side of a show archive, and the
// builder of test archives. Names are stored byte for byte as given, so it
// can also write names that the extraction component must refuse.
#include <cstdint>
#include <string>
#include <vector>

#include "common/result.h"

namespace diascope::platform {

struct ZipWriterEntry {
  std::string name;
  // The entry's bytes come from `source_file` when it is not empty, else
  // from `data`.
  std::string source_file;
  std::vector<uint8_t> data;
};

// The code of WriteZipArchive's Error.
inline constexpr int kArchiveNotWritten = 1;

enum class ZipCompression : uint8_t { Deflate, Store };

struct ZipWriteOptions {
  ZipCompression compression = ZipCompression::Deflate;
  // Traditional PKWARE encryption with this password; empty for none.
  std::string password;
};

// Creates the archive at `path` (which must not exist) with the entries in
// the order given. On failure an Error (kArchiveNotWritten) saying what
// went wrong, and no file at `path`.
Status WriteZipArchive(const std::string& path, const std::vector<ZipWriterEntry>& entries,
                       const ZipWriteOptions& options = {});

}  // namespace diascope::platform
