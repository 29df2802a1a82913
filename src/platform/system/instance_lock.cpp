#include "platform/system/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <cstdlib>

#include "platform/system/temp_folder.h"

namespace diascope::platform {

std::string InstanceLock::LockFileFor(std::string_view base_name) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string folder = (runtime && *runtime) ? runtime : TempFolder();
  if (folder.back() != '/') folder += '/';
  return folder + "diascope-" + std::string(base_name) + ".lock";
}

Status InstanceLock::Acquire(std::string_view base_name) {
  Release();
  const std::string path = LockFileFor(base_name);
  // Never through a symbolic link: in a shared temporary folder one could
  // point anywhere.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return Error{kUnavailable, std::strerror(errno)};
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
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
