#pragma once
// The single-instance lock of run mode, our stand-in for a named mutex: an
// flock(2) lock on the file diascope-<base name>.lock in a folder of this
// user's own: $XDG_RUNTIME_DIR when that is a private folder of ours, else
// the cache folder (CacheFolder(), made when missing). Never a folder others
// may write to: there anyone could take the lock first and keep every show
// from starting. The lock goes with the open file, so it is released
// however the process ends, and a lock file left behind does not block the
// next start. The file itself is never removed: removing it while another
// process waits on it would let two processes hold "the" lock at once.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/result.h"

namespace diascope::platform {

class InstanceLock {
 public:
  // Error codes of Acquire; success means this process holds the lock now.
  static constexpr int kAlreadyHeld = 1;  // another holder has it: the new instance ends
  static constexpr int kUnavailable = 2;  // the lock file could not be used (the run goes on unlocked)

  InstanceLock() = default;
  ~InstanceLock() { Release(); }
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  static std::string LockFileFor(std::string_view base_name);

  Status Acquire(std::string_view base_name);
  void Release();
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace diascope::platform
