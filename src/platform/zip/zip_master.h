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
//
// The archive is untrusted. Each entry's declared size is measured before
// anything is written (Extract says against what), and no entry is written
// beyond the size it declares. What is refused or cannot be written is
// named by a warning (platform/system/warnings.h) and gives its error code;
// the caller then carries on as for any entry that cannot be extracted.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/bit_set.h"
#include "platform/system/files.h"
#include "platform/system/resource_limits.h"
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

// How the strings of FSpecArgs choose the entries an extraction takes.
enum class FSpecMatch : uint8_t {
  // Each string is the name of one file: the first entry of that name in
  // directory order, letters compared without regard to case. A '*' or '?'
  // is a character of the name like any other.
  Names,
  // Each string is a wildcard mask: every entry whose name matches it.
  Masks,
};

// The entries above this size whose compression ratio is checked, and the
// ratio (uncompressed to compressed size) beyond which they are refused: no
// picture, sound or font comes near it, a made-up stream of one repeated
// byte does.
inline constexpr uint64_t kRatioCheckedAbove = uint64_t{16} << 20;
inline constexpr uint64_t kMaxCompressionRatio = 1000;

// The free space of the file system that holds the open folder `dir_fd`;
// nothing when it cannot be told.
using FreeSpaceQuery = std::function<std::optional<uint64_t>(int dir_fd)>;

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
  // The size cap of one entry and the free space an extraction leaves.
  ResourceLimits Limits;
  // Asked before each entry is written; the file system's own figure
  // unless replaced (tests stand in a small disk this way).
  FreeSpaceQuery FreeSpace;

  // Loading and unloading the unzip library: nothing to do here.
  void LoadUnzipLibrary() {}
  void UnloadUnzipLibrary() {}

  // Opens the archive at `path` and reads its directory; the empty string
  // closes the archive. ErrCode is kZipOk or kZipCannotOpen afterwards.
  void SetZipFileName(const std::string& path);
  // Opens the archive that fills `length` bytes at `offset` of the open
  // file, and reads it there: nothing is copied out. The component keeps
  // its own descriptor of the file, so `file` may be closed afterwards.
  // `name` is what ZipFileName() gives. ErrCode as for SetZipFileName.
  void SetZipFileRange(const FileDescriptor& file, uint64_t offset, uint64_t length, const std::string& name);
  const std::string& ZipFileName() const { return zip_file_name_; }

  // The directory of the open archive, in central-directory order: the stored
  // names, byte for byte.
  size_t Count() const { return names_.size(); }
  const std::vector<std::string>& EntryNames() const { return names_; }

  // Extracts the entries FSpecArgs chooses (by name unless told otherwise)
  // into ExtrBaseDir, replacing files of the same name (ExtrOverWrite;
  // without it existing files are kept). Returns the error code, which
  // ErrCode() also gives afterwards.
  //
  // An entry is refused (kZipEntryRefused) before it is written when it
  // declares more than Limits.EntryBytes, more than the free space less
  // Limits.FreeSpaceMargin, or more than kRatioCheckedAbove bytes at over
  // kMaxCompressionRatio times its compressed size. Reading stops as soon
  // as an entry gives more than it declared (kZipReadError), and what was
  // written of it is removed.
  int Extract(FSpecMatch match = FSpecMatch::Names);

  int ErrCode() const { return err_code_; }

 private:
  struct Archive;
  void adopt(std::unique_ptr<Archive> archive);
  std::vector<uint64_t> chosen(FSpecMatch match) const;
  int extract_entry(int dir_fd, uint64_t index, const std::string& name);
  void progress(ZipProgressType type, const std::string& name, uint64_t size);

  std::unique_ptr<Archive> archive_;
  std::string zip_file_name_;
  std::vector<std::string> names_;
  int err_code_ = kZipOk;
};

}  // namespace diascope::platform
