#pragma once
// The extraction component: reads a ZIP archive's directory and extracts
// entries chosen by name or wildcard mask into a folder. It is driven by
// settings and read back through an error code, so the launcher and the
// presentation use it the same way: set FSpecArgs, call Extract, look at
// ErrCode (codes in zip_errors.h).
//
// There is no separate unzip library to load: entries are read with libzip
// (stored and deflated entries, traditional PKWARE encryption). DLLDirectory
// and MinUnzDllVers are kept as settings so callers can set them as they
// always have, but they have no effect, and the component never writes a
// library file of its own.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/bit_set.h"
#include "platform/zip/zip_errors.h"

namespace diascope::platform {

enum class TExtrOption : uint8_t { ExtrOverWrite };
using SExtrOptions = BitSet<TExtrOption>;

// What a progress event reports. TotalSize comes once per extraction, before
// the first entry, with the uncompressed size of all matched entries;
// NewEntry when an entry begins, with its name and size; BytesDone after each
// piece written, with the number of bytes in that piece.
enum class ZipProgressType : uint8_t { TotalSize, NewEntry, BytesDone };

struct ZipProgress {
  ZipProgressType type;
  std::string name;  // NewEntry only
  uint64_t size;
};

using ZipProgressHandler = std::function<void(const ZipProgress&)>;

class TZipMaster {
 public:
  TZipMaster();
  ~TZipMaster();
  TZipMaster(const TZipMaster&) = delete;
  TZipMaster& operator=(const TZipMaster&) = delete;

  // Settings.
  SExtrOptions ExtrOptions{TExtrOption::ExtrOverWrite};
  bool Unattended = true;  // we never show a message or dialog in any case
  int MinUnzDllVers = 170;
  std::string Password;  // used only for encrypted entries
  ZipProgressHandler OnProgress;
  std::string DLLDirectory;
  std::string ExtrBaseDir;
  std::vector<std::string> FSpecArgs;

  // Loading and unloading the unzip library: nothing to do here.
  void LoadUnzipLibrary() {}
  void UnloadUnzipLibrary() {}

  // Opens the archive at `path` and reads its directory; the empty string
  // closes the archive. ErrCode is kZipOk or kZipCannotOpen afterwards.
  void SetZipFileName(const std::string& path);
  const std::string& ZipFileName() const { return zip_file_name_; }

  // The directory of the open archive, in central-directory order: the stored
  // names, byte for byte.
  size_t Count() const { return names_.size(); }
  const std::vector<std::string>& EntryNames() const { return names_; }

  // Extracts every entry whose name matches a string of FSpecArgs into
  // ExtrBaseDir, replacing files of the same name (ExtrOverWrite; without it
  // existing files are kept). Returns the error code, which ErrCode() also
  // gives afterwards.
  int Extract();

  int ErrCode() const { return err_code_; }

 private:
  struct Archive;
  int extract_entry(int dir_fd, uint64_t index, const std::string& name);
  void progress(ZipProgressType type, const std::string& name, uint64_t size);

  std::unique_ptr<Archive> archive_;
  std::string zip_file_name_;
  std::vector<std::string> names_;
  int err_code_ = kZipOk;
};

}  // namespace diascope::platform
