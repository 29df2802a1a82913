/*
 * Wraps POSIX file calls so that callers get results or plain success flags instead of raw return
 * codes. A FileDescriptor owns one descriptor, with -1 meaning none, and moving it hands over the
 * duty to close. Reads take an explicit offset and leave the file position alone, while write_all
 * advances it, which is what lets copy_range append piece by piece. ReplacingFile expects
 * create(), then writing through file(), then commit(); its destructor cleans up whatever was not
 * committed.
 */
#include "platform/system/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace diascope::platform {
namespace {

FileKind kind_of(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::Regular;
  if (S_ISDIR(mode)) return FileKind::Directory;
  return FileKind::Other;
}

// Must be called right after the failing call, since a later one may overwrite errno.
Error system_error() { return Error{errno, std::strerror(errno)}; }

bool private_to_us(const struct stat& st) {
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

FileKind file_kind(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return FileKind::Missing;
  return kind_of(st.st_mode);
}

// The source is left at -1, so its destructor closes nothing and the descriptor has one owner.
FileDescriptor::FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  // Without this test, moving an object onto itself would close the descriptor it is meant to
  // keep.
  if (this != &other) {
    reset();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

Result<FileDescriptor> FileDescriptor::open_for_reading(const std::string& path, bool non_blocking) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (non_blocking ? O_NONBLOCK : 0));
  if (fd < 0) return system_error();
  return FileDescriptor(fd);
}

Result<FileInfo> FileDescriptor::info() const {
  struct stat st;
  if (::fstat(fd_, &st) != 0) return system_error();
  return FileInfo{kind_of(st.st_mode), static_cast<uint64_t>(st.st_size), static_cast<uint32_t>(st.st_mode & 07777)};
}

// A short count means the file ended first, which fails here; `dst` may then be partly filled.
bool FileDescriptor::read_at(uint64_t offset, void* dst, size_t n) const {
  const std::optional<size_t> got = read_some_at(offset, dst, n);
  return got && *got == n;
}

// One pread may deliver less than asked, so the loop goes on from `done` until `n` bytes are in,
// or until a read of 0 marks the end. Asking for 100 bytes at offset 950 of a 1000-byte file gives
// 50. An interrupted call is simply repeated.
std::optional<size_t> FileDescriptor::read_some_at(uint64_t offset, void* dst, size_t n) const {
  char* p = static_cast<char*>(dst);
  size_t done = 0;
  while (done < n) {
    const ssize_t r = ::pread(fd_, p + done, n - done, static_cast<off_t>(offset + done));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return std::nullopt;
    if (r == 0) break;
    done += static_cast<size_t>(r);
  }
  return done;
}

// A write may take only part of the data, so the rest is offered again. After a failure, the part
// already written stays in the file.
bool FileDescriptor::write_all(const void* data, size_t n) const {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    const ssize_t w = ::write(fd_, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

bool FileDescriptor::write_at(uint64_t offset, const void* data, size_t n) const {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    const ssize_t w = ::pwrite(fd_, p, n, static_cast<off_t>(offset));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
    offset += static_cast<uint64_t>(w);
  }
  return true;
}

// The member is cleared before the system call, so the descriptor is given up even when closing
// reports an error. A second attempt could hit a number already reused for another file. Closing
// twice is harmless and returns true.
bool FileDescriptor::close() {
  if (fd_ < 0) return true;
  const int fd = fd_;
  fd_ = -1;
  return ::close(fd) == 0;
}

void FileDescriptor::reset() { (void)close(); }

// A length of 150000 goes in pieces of 65536, 65536 and 18928 bytes. A source that ends early
// makes the copy fail, with the earlier pieces already in `to`.
bool copy_range(const FileDescriptor& from, uint64_t offset, uint64_t length, const FileDescriptor& to) {
  std::vector<char> buffer(64 * 1024);
  while (length > 0) {
    const size_t n = length < buffer.size() ? static_cast<size_t>(length) : buffer.size();
    if (!from.read_at(offset, buffer.data(), n) || !to.write_all(buffer.data(), n)) return false;
    offset += n;
    length -= n;
  }
  return true;
}

std::optional<uint64_t> free_space(int fd) {
  struct statvfs st;
  if (::fstatvfs(fd, &st) != 0) return std::nullopt;
  // f_bavail counts blocks available to unprivileged users, in units of f_frsize; widening first
  // keeps the product in 64 bits.
  return static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
}

bool remove_file(const std::string& path) { return ::unlink(path.c_str()) == 0; }

ReplacingFile::~ReplacingFile() {
  file_.reset();
  if (!temporary_.empty() && !committed_) ::unlink(temporary_.c_str());
}

// The temporary file sits in the same folder as the final one because rename cannot cross file
// systems. Its name is stored only once mkstemp has created it, so the destructor has nothing to
// delete after a failure.
Status ReplacingFile::create() {
  std::string name = path_ + ".XXXXXX";
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return system_error();
  temporary_ = std::move(name);
  file_ = FileDescriptor(fd);
  return {};
}

// Permissions and data are settled before the rename, so the final name never shows a file whose
// flush failed. On either error `committed_` stays false and the destructor removes the temporary
// file.
Status ReplacingFile::commit(uint32_t permissions) {
  if (::fchmod(file_.native(), permissions & 07777 & ~S_ISUID & ~S_ISGID) != 0 || ::fsync(file_.native()) != 0)
    return Error{kWriteFailed, std::strerror(errno)};
  if (::rename(temporary_.c_str(), path_.c_str()) != 0) return Error{kRenameFailed, std::strerror(errno)};
  committed_ = true;
  return {};
}

Result<std::string> make_unique_folder(const std::string& prefix) {
  std::string path = prefix + "XXXXXX";
  if (!::mkdtemp(path.data())) return system_error();
  return path;
}

// Starts at 1 so that a leading slash does not yield an empty name: "/a/b" makes "/a", then
// "/a/b". EEXIST is also reported for a plain file, hence the check at the end. An empty path
// gives false.
bool make_private_folders(const std::string& folder) {
  for (size_t pos = 1; pos <= folder.size(); ++pos) {
    if (pos == folder.size() || folder[pos] == '/') {
      const std::string part = folder.substr(0, pos);
      if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
  }
  return file_kind(folder) == FileKind::Directory;
}

bool is_private_folder(const std::string& folder) {
  struct stat st;
  return ::stat(folder.c_str(), &st) == 0 && private_to_us(st);
}

bool is_private_folder(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 && private_to_us(st);
}

void remove_tree(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

// lstat looks at the link itself, so a link can be refused by name.
Result<FileDescriptor> open_or_make_folder(const std::string& folder, uint32_t mode) {
  struct stat st;
  if (::lstat(folder.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) return Error{1, folder + " is a symbolic link; name the folder itself"};
    if (!S_ISDIR(st.st_mode)) return Error{1, folder + " is not a folder"};
  } else if (errno != ENOENT || ::mkdir(folder.c_str(), static_cast<mode_t>(mode)) != 0) {
    return Error{1, folder + ": " + std::strerror(errno)};
  }
  // The path may have changed since lstat; O_NOFOLLOW and O_DIRECTORY make the open fail if it now
  // ends in a link or a non-folder.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return Error{1, folder + ": " + std::strerror(errno)};
  return FileDescriptor(fd);
}

// Any failure yields the default FileInfo, whose kind is Missing.
FileInfo entry_info(const FileDescriptor& folder, const std::string& name) {
  struct stat st;
  if (::fstatat(folder.native(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return {};
  return FileInfo{kind_of(st.st_mode), static_cast<uint64_t>(st.st_size), static_cast<uint32_t>(st.st_mode & 07777)};
}

bool set_entry_permissions(const FileDescriptor& folder, const std::string& name, uint32_t permissions) {
  return ::fchmodat(folder.native(), name.c_str(), static_cast<mode_t>(permissions), 0) == 0;
}

bool move_entry(const FileDescriptor& from, const FileDescriptor& to, const std::string& name, bool replace) {
  if (replace) return ::renameat(from.native(), name.c_str(), to.native(), name.c_str()) == 0;
  // RENAME_NOREPLACE lets the kernel test and rename in one step; only EINVAL leads on to the
  // separate check below.
  if (::renameat2(from.native(), name.c_str(), to.native(), name.c_str(), RENAME_NOREPLACE) == 0) return true;
  // A file system that cannot refuse a replacement by itself.
  if (errno != EINVAL || entry_info(to, name).kind != FileKind::Missing) return false;
  return ::renameat(from.native(), name.c_str(), to.native(), name.c_str()) == 0;
}

uint32_t public_file_permissions() {
  // The mask can be read only by setting it, so the second call puts it back. A mask of 027 gives
  // 0640.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0644 & ~static_cast<uint32_t>(mask);
}

long process_id() { return static_cast<long>(::getpid()); }

}  // namespace diascope::platform
