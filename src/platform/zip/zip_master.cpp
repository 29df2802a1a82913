#include "platform/zip/zip_master.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>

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
bool MethodsSupported(zip_t* za, zip_uint64_t index) {
  zip_stat_t st;
  if (zip_stat_index(za, index, 0, &st) != 0) return false;
  if ((st.valid & ZIP_STAT_COMP_METHOD) && !zip_compression_method_supported(st.comp_method, 0)) return false;
  if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE &&
      !zip_encryption_method_supported(st.encryption_method, 0))
    return false;
  return true;
}

}  // namespace

struct TZipMaster::Archive {
  zip_t* za = nullptr;
  ~Archive() {
    if (za) zip_discard(za);
  }
};

TZipMaster::TZipMaster() = default;
TZipMaster::~TZipMaster() = default;

void TZipMaster::SetZipFileName(const std::string& path) {
  archive_.reset();
  names_.clear();
  zip_file_name_ = path;
  err_code_ = kZipOk;
  if (path.empty()) return;

  int ze = 0;
  zip_t* za = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &ze);
  if (!za) {
    err_code_ = kZipCannotOpen;
    return;
  }
  auto archive = std::make_unique<Archive>();
  archive->za = za;
  const zip_int64_t n = zip_get_num_entries(za, 0);
  if (n < 0) {
    err_code_ = kZipCannotOpen;
    return;
  }
  names_.reserve(static_cast<size_t>(n));
  for (zip_int64_t i = 0; i < n; ++i) {
    const char* name = zip_get_name(za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    names_.emplace_back(name ? name : "");
  }
  archive_ = std::move(archive);
}

void TZipMaster::progress(ZipProgressType type, const std::string& name, uint64_t size) {
  if (OnProgress) OnProgress(ZipProgress{type, name, size});
}

int TZipMaster::Extract() {
  if (!archive_) return err_code_ = kZipCannotOpen;

  std::vector<uint64_t> wanted;
  uint64_t total = 0;
  for (size_t i = 0; i < names_.size(); ++i) {
    for (const std::string& mask : FSpecArgs) {
      if (MatchesFileMask(names_[i], mask)) {
        wanted.push_back(i);
        zip_stat_t st;
        if (zip_stat_index(archive_->za, i, 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE)) total += st.size;
        break;
      }
    }
  }
  if (wanted.empty()) return err_code_ = kZipNothingMatched;

  const int dir_fd = ::open(ExtrBaseDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return err_code_ = kZipWriteError;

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
  const uint64_t size = (zip_stat_index(archive_->za, index, 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE)) ? st.size : 0;
  progress(ZipProgressType::NewEntry, name, size);
  if (!IsPlainEntryName(name)) return kZipUnsafeName;

  struct stat existing;
  if (::fstatat(dir_fd, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
    if (!ExtrOptions.contains(TExtrOption::ExtrOverWrite)) return kZipOk;
    if (S_ISDIR(existing.st_mode)) return kZipWriteError;
  }

  // A method without a decoder here is refused before the entry is opened:
  // libzip's own refusal, deep in opening, does not free what it had set up
  // by then, and an archive can name such methods in every entry.
  if (!MethodsSupported(archive_->za, index)) return kZipReadError;
  zip_file_t* zf = zip_fopen_index(archive_->za, index, 0);
  if (!zf) return EntryErrorCode(zip_error_code_zip(zip_get_error(archive_->za)));

  // The old file (or a symbolic link of that name) is removed first and the
  // new one created exclusively, so nothing is ever written through a link
  // or into a file that has another name elsewhere.
  if (::unlinkat(dir_fd, name.c_str(), 0) != 0 && errno != ENOENT) {
    zip_fclose(zf);
    return kZipWriteError;
  }
  const int fd = ::openat(dir_fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    zip_fclose(zf);
    return kZipWriteError;
  }

  int code = kZipOk;
  std::vector<char> buffer(kChunk);
  for (;;) {
    const zip_int64_t got = zip_fread(zf, buffer.data(), buffer.size());
    if (got < 0) {
      code = EntryErrorCode(zip_error_code_zip(zip_file_get_error(zf)));
      break;
    }
    if (got == 0) break;
    if (!WriteAll(fd, buffer.data(), static_cast<size_t>(got))) {
      code = kZipWriteError;
      break;
    }
    progress(ZipProgressType::BytesDone, {}, static_cast<uint64_t>(got));
  }
  zip_fclose(zf);
  if (::close(fd) != 0 && code == kZipOk) code = kZipWriteError;
  // A file that did not come out byte for byte as archived is not left behind.
  if (code != kZipOk) ::unlinkat(dir_fd, name.c_str(), 0);
  return code;
}

}  // namespace diascope::platform
