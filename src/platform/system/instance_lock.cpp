/*
 * Takes the single-instance lock by opening a lock file in a folder private to this user and
 * holding flock on it without waiting. The folder is chosen afresh on each call, so LockFileFor
 * names the same path Acquire uses as long as the environment and the folders stay the same. The
 * open descriptor is the lock: Acquire stores it only once flock has succeeded, and Release closes
 * it.
 */
#include "platform/system/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/system/files.h"
#include "platform/system/settings_store.h"

namespace diascope::platform {
namespace {

// The runtime folder when it is ours alone, else the cache folder.
std::string LockFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/' && is_private_folder(runtime)) {
    std::string folder = runtime;
    if (folder.back() != '/') folder += '/';
    return folder;
  }
  return CacheFolder();
}

std::string LockFileIn(const std::string& folder, std::string_view base_name) {
  return folder + "diascope-" + std::string(base_name) + ".lock";
}

}  // namespace

std::string InstanceLock::LockFileFor(std::string_view base_name) { return LockFileIn(LockFolder(), base_name); }

Status InstanceLock::Acquire(std::string_view base_name) {
  // The lock belongs to the open file, not the process, so a lock this object still held would
  // make the new flock fail.
  Release();
  const std::string folder = LockFolder();
  if (!make_private_folders(folder) || !is_private_folder(folder))
    return Error{kUnavailable, folder + " is not a private folder of this user"};
  const std::string path = LockFileIn(folder, base_name);
  // Never through a symbolic link, even in a folder of our own.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return Error{kUnavailable, std::strerror(errno)};
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    // The error is built before close, which may change errno.
    const Error error = errno == EWOULDBLOCK ? Error{kAlreadyHeld, "the lock is held"}
                                             : Error{kUnavailable, std::strerror(errno)};
    ::close(fd);
    return error;
  }
  fd_ = fd;
  return {};
}

void InstanceLock::Release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace diascope::platform
