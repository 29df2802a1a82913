/*
 * Holds a checked folder open and does its file work relative to that descriptor, so later changes
 * to the path do not redirect it. Open creates or accepts the folder and OpenNew makes a unique
 * one first; both drop the folder held before. The file methods fail or return nothing while no
 * folder is open, and RemoveFolder alone goes by path.
 */
#include "platform/system/private_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace diascope::platform {
namespace {
constexpr const char* kNotPrivate = "not a private folder of this user";

Error failed() { return Error{PrivateFolder::kFailed, std::strerror(errno)}; }

bool SingleName(std::string_view name) {
  // An embedded NUL is refused because c_str() would end there and the call would act on a shorter
  // name.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}
}  // namespace

Status PrivateFolder::Open(const std::string& path) {
  Close();
  // Trailing slashes go first, since with one left the system would follow a symbolic link in
  // spite of O_NOFOLLOW.
  std::string bare = path;
  while (bare.size() > 1 && bare.back() == '/') bare.pop_back();
  if (::mkdir(bare.c_str(), 0700) != 0 && errno != EEXIST) return failed();

  // Checked on the opened descriptor, so the folder cannot be swapped
  // between the check and its use.
  const int fd = ::open(bare.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    // The open error is saved before lstat can overwrite errno. If the name exists after all, for
    // example as a link or a plain file, the answer is kNotSafe instead of kFailed.
    const Error error = failed();
    struct stat st;
    if (::lstat(bare.c_str(), &st) == 0) return Error{kNotSafe, kNotPrivate};
    return error;
  }
  if (!is_private_folder(fd)) {
    ::close(fd);
    return Error{kNotSafe, kNotPrivate};
  }
  folder_ = FileDescriptor(fd);
  path_ = bare + "/";
  return {};
}

Status PrivateFolder::OpenNew(const std::string& prefix) {
  Close();
  const Result<std::string> made = make_unique_folder(prefix);
  if (!made) return Error{kFailed, made.error().text};
  const Status opened = Open(*made);
  // The folder was made just above, so it is not left behind when it cannot be opened.
  if (!opened) ::rmdir(made->c_str());
  return opened;
}

void PrivateFolder::Close() {
  folder_.reset();
  path_.clear();
}

FileDescriptor PrivateFolder::CreateFile(std::string_view name) const {
  if (!folder_.is_open() || !SingleName(name)) return FileDescriptor();
  const std::string n(name);
  // Removing the old entry first lets O_EXCL insist on a brand-new file. If another entry takes
  // the name in between, creation fails instead of reusing it.
  if (::unlinkat(folder_.native(), n.c_str(), 0) != 0 && errno != ENOENT) return FileDescriptor();
  return FileDescriptor(::openat(folder_.native(), n.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
}

bool PrivateFolder::RemoveFile(std::string_view name) const {
  if (!folder_.is_open() || !SingleName(name)) return false;
  return ::unlinkat(folder_.native(), std::string(name).c_str(), 0) == 0;
}

std::vector<std::string> PrivateFolder::RegularFiles() const {
  std::vector<std::string> names;
  if (!folder_.is_open()) return names;
  // A fresh open of "." gives the listing its own read position and a descriptor closedir may
  // close, leaving folder_ open for later calls.
  const int dup_fd = ::openat(folder_.native(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dup_fd < 0) return names;
  DIR* dir = ::fdopendir(dup_fd);
  if (!dir) {
    ::close(dup_fd);
    return names;
  }
  while (const dirent* e = ::readdir(dir)) {
    struct stat st;
    if (::fstatat(folder_.native(), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) names.emplace_back(e->d_name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

Status PrivateFolder::RemoveFolder() const {
  if (path_.empty()) return Error{kFailed, "no folder is open"};
  // A folder someone else removed already is gone all the same.
  if (::rmdir(path_.c_str()) != 0 && errno != ENOENT) return failed();
  return {};
}

}  // namespace diascope::platform
