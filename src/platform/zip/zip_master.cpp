#include "platform/zip/zip_master.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/paths.h"
#include "platform/system/warnings.h"
#include "platform/zip/entry_name.h"

namespace diascope::platform {
namespace {

constexpr size_t kChunk = 64 * 1024;

// Maps a libzip failure while opening or reading an entry to our code.
int EntryErrorCode(int ze) {
  switch (ze) {
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD: return kZipWrongPassword;
    case ZIP_ER_CRC: return kZipCrcError;
    default: return kZipReadError;
  }
}

// Writes everything; false with errno set when the system refused.
bool WriteAll(int fd, const char* data, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, data, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// Whether the entry's compression and encryption methods can be read.
bool MethodsSupported(const zip_stat_t& st) {
  if ((st.valid & ZIP_STAT_COMP_METHOD) && !zip_compression_method_supported(st.comp_method, 0)) return false;
  if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE &&
      !zip_encryption_method_supported(st.encryption_method, 0))
    return false;
  return true;
}

std::string Quoted(const std::string& name) { return "\"" + PrintableEntryName(name) + "\""; }

void WarnNotExtracted(const std::string& name, const std::string& why) {
  warn("the archive entry " + Quoted(name) + " is not extracted: " + why);
}

// Why an entry of this size must not be written into `folder`, whose file
// system has `free_bytes` bytes free (when known); nothing when it may.
std::optional<std::string> SizeRefusal(const zip_stat_t& st, const ResourceLimits& limits,
                                       std::optional<uint64_t> free_bytes, const std::string& folder) {
  if (!(st.valid & ZIP_STAT_SIZE)) return std::string("its size is not known");
  const uint64_t size = st.size;
  const std::string would_be = "it would be " + std::to_string(size) + " bytes";
  if (size > limits.EntryBytes)
    return would_be + ", over the limit of " + std::to_string(limits.EntryBytes) + " bytes an entry ([Limits] " +
           kEntryBytesValue + ")";
  const uint64_t packed = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
  if (size > kRatioCheckedAbove && size / std::max<uint64_t>(packed, 1) > kMaxCompressionRatio)
    return would_be + " from " + std::to_string(packed) + " compressed bytes, more than " +
           std::to_string(kMaxCompressionRatio) + " to 1";
  if (free_bytes) {
    const uint64_t usable = *free_bytes > limits.FreeSpaceMargin ? *free_bytes - limits.FreeSpaceMargin : 0;
    if (size > usable)
      return would_be + ", and " + folder + " has " + std::to_string(*free_bytes) + " bytes free, of which " +
             std::to_string(limits.FreeSpaceMargin) + " are kept free ([Limits] " + kFreeSpaceMarginValue + ")";
  }
  return std::nullopt;
}

}  // namespace

struct TZipMaster::Archive {
  zip_t* za = nullptr;
  ~Archive() {
    if (za) zip_discard(za);
  }
};

TZipMaster::TZipMaster() : FreeSpace(free_space) {}
TZipMaster::~TZipMaster() = default;

void TZipMaster::SetZipFileName(const std::string& path) {
  archive_.reset();
  names_.clear();
  zip_file_name_ = path;
  err_code_ = kZipOk;
  if (path.empty()) return;

  int ze = 0;
  auto archive = std::make_unique<Archive>();
  archive->za = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &ze);
  adopt(std::move(archive));
}

void TZipMaster::SetZipFileRange(const FileDescriptor& file, uint64_t offset, uint64_t length,
                                 const std::string& name) {
  archive_.reset();
  names_.clear();
  zip_file_name_ = name;
  err_code_ = kZipCannotOpen;
  // libzip reads a length of 0 as "to the end of the file"; an empty block
  // holds no archive at all.
  if (length == 0 || length > static_cast<uint64_t>(INT64_MAX)) return;
  // A descriptor of our own, so the file stays readable after the caller
  // closes theirs. Only positioned reads are made on the caller's, so the
  // shared file position does not matter.
  const int fd = ::fcntl(file.native(), F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return;
  FILE* stream = ::fdopen(fd, "rb");
  if (!stream) {
    ::close(fd);
    return;
  }
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_filep_create(stream, offset, static_cast<zip_int64_t>(length), &error);
  if (!source) {
    std::fclose(stream);
    zip_error_fini(&error);
    return;
  }
  auto archive = std::make_unique<Archive>();
  archive->za = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  // On failure the source (and the stream with it) is still ours to free.
  if (!archive->za) zip_source_free(source);
  zip_error_fini(&error);
  err_code_ = kZipOk;
  adopt(std::move(archive));
}

void TZipMaster::adopt(std::unique_ptr<Archive> archive) {
  if (!archive->za) {
    err_code_ = kZipCannotOpen;
    return;
  }
  const zip_int64_t n = zip_get_num_entries(archive->za, 0);
  if (n < 0) {
    err_code_ = kZipCannotOpen;
    return;
  }
  names_.reserve(static_cast<size_t>(n));
  for (zip_int64_t i = 0; i < n; ++i) {
    const char* name = zip_get_name(archive->za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    names_.emplace_back(name ? name : "");
  }
  archive_ = std::move(archive);
}

void TZipMaster::progress(ZipProgressType type, const std::string& name, uint64_t size) {
  if (OnProgress) OnProgress(ZipProgress{type, name, size});
}

std::vector<uint64_t> TZipMaster::chosen(FSpecMatch match) const {
  std::vector<uint64_t> wanted;
  if (match == FSpecMatch::Masks) {
    for (size_t i = 0; i < names_.size(); ++i)
      if (std::any_of(FSpecArgs.begin(), FSpecArgs.end(),
                      [&](const std::string& mask) { return MatchesFileMask(names_[i], mask); }))
        wanted.push_back(i);
    return wanted;
  }
  // A name means one file: later entries of the same name are not taken.
  for (const std::string& name : FSpecArgs) {
    const auto at = std::find_if(names_.begin(), names_.end(),
                                 [&](const std::string& entry) { return SameTextIgnoringCase(entry, name); });
    if (at != names_.end()) wanted.push_back(static_cast<uint64_t>(at - names_.begin()));
  }
  std::sort(wanted.begin(), wanted.end());
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
  return wanted;
}

int TZipMaster::Extract(FSpecMatch match) {
  if (!archive_) return err_code_ = kZipCannotOpen;

  const std::vector<uint64_t> wanted = chosen(match);
  if (wanted.empty()) return err_code_ = kZipNothingMatched;
  uint64_t total = 0;
  for (uint64_t i : wanted) {
    zip_stat_t st;
    if (zip_stat_index(archive_->za, i, 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE)) total += st.size;
  }

  const int dir_fd = ::open(ExtrBaseDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) {
    warn("cannot extract into " + ExtrBaseDir + ": " + std::strerror(errno));
    return err_code_ = kZipWriteError;
  }

  zip_set_default_password(archive_->za, Password.empty() ? nullptr : Password.c_str());
  progress(ZipProgressType::TotalSize, {}, total);
  int first_error = kZipOk;
  for (uint64_t i : wanted) {
    const int code = extract_entry(dir_fd, i, names_[i]);
    if (code != kZipOk && first_error == kZipOk) first_error = code;
  }
  ::close(dir_fd);
  return err_code_ = first_error;
}

int TZipMaster::extract_entry(int dir_fd, uint64_t index, const std::string& name) {
  zip_stat_t st;
  if (zip_stat_index(archive_->za, index, 0, &st) != 0) return kZipReadError;
  const uint64_t declared = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
  progress(ZipProgressType::NewEntry, name, declared);
  if (!IsPlainEntryName(name)) return kZipUnsafeName;

  struct stat existing;
  if (::fstatat(dir_fd, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
    if (!ExtrOptions.contains(TExtrOption::ExtrOverWrite)) return kZipOk;
    if (S_ISDIR(existing.st_mode)) return kZipWriteError;
  }

  // A method without a decoder here is refused before the entry is opened:
  // libzip's own refusal, deep in opening, does not free what it had set up
  // by then, and an archive can name such methods in every entry.
  if (!MethodsSupported(st)) return kZipReadError;
  if (const std::optional<std::string> why =
          SizeRefusal(st, Limits, FreeSpace ? FreeSpace(dir_fd) : std::nullopt, ExtrBaseDir)) {
    WarnNotExtracted(name, *why);
    return kZipEntryRefused;
  }
  zip_file_t* zf = zip_fopen_index(archive_->za, index, 0);
  if (!zf) return EntryErrorCode(zip_error_code_zip(zip_get_error(archive_->za)));

  // The old file (or a symbolic link of that name) is removed first and the
  // new one created exclusively, so nothing is ever written through a link
  // or into a file that has another name elsewhere.
  auto cannot_write = [&](const char* what) {
    warn("the archive entry " + Quoted(name) + " cannot be " + what + " in " + ExtrBaseDir + ": " +
         std::strerror(errno));
    return kZipWriteError;
  };
  if (::unlinkat(dir_fd, name.c_str(), 0) != 0 && errno != ENOENT) {
    const int code = cannot_write("replaced");
    zip_fclose(zf);
    return code;
  }
  const int fd = ::openat(dir_fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    const int code = cannot_write("created");
    zip_fclose(zf);
    return code;
  }

  int code = kZipOk;
  std::vector<char> buffer(kChunk);
  uint64_t produced = 0;
  for (;;) {
    // At most one byte more than the entry has left to give, so that an
    // entry giving more than it declared is stopped right there.
    const uint64_t left = declared - produced;
    const size_t want = left < buffer.size() ? static_cast<size_t>(left) + 1 : buffer.size();
    const zip_int64_t got = zip_fread(zf, buffer.data(), want);
    if (got < 0) {
      code = EntryErrorCode(zip_error_code_zip(zip_file_get_error(zf)));
      break;
    }
    if (got == 0) break;
    produced += static_cast<uint64_t>(got);
    if (produced > declared) {
      WarnNotExtracted(name, "it gives more than the " + std::to_string(declared) + " bytes it declares");
      code = kZipReadError;
      break;
    }
    if (!WriteAll(fd, buffer.data(), static_cast<size_t>(got))) {
      code = cannot_write("written");
      break;
    }
    progress(ZipProgressType::BytesDone, {}, static_cast<uint64_t>(got));
  }
  zip_fclose(zf);
  if (::close(fd) != 0 && code == kZipOk) code = cannot_write("written");
  // A file that did not come out byte for byte as archived is not left behind.
  if (code != kZipOk) ::unlinkat(dir_fd, name.c_str(), 0);
  return code;
}

}  // namespace diascope::platform
