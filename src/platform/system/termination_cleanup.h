#pragma once
// The clean-up of the extraction folder when the process is told to end.
// A screen-saver host ends its saver with SIGTERM (and a terminal sends
// SIGINT or SIGHUP); the run's files must not stay behind then. While a
// TerminationCleanup exists, each of those signals deletes the named files
// from the folder, removes the folder when that leaves it empty, and then
// ends the process by the same signal. The handler only makes
// async-signal-safe calls on data prepared beforehand. Fonts need no
// withdrawing then: application fonts end with the process.
//
// Only one may exist at a time.
//
// A file written under a temporary name until it is complete (an exported
// video) is guarded the same way by a TerminationFileGuard: while one
// exists the signals delete that file too, with or without an extraction
// folder to clean up.
#include <memory>
#include <string>
#include <vector>

namespace diascope::platform {

class PrivateFolder;
struct CleanupState;

class TerminationCleanup {
 public:
  // `folder` is the open folder; it must stay open while the guard lives.
  explicit TerminationCleanup(const PrivateFolder& folder);
  ~TerminationCleanup();  // restores the previous handlers
  TerminationCleanup(const TerminationCleanup&) = delete;
  TerminationCleanup& operator=(const TerminationCleanup&) = delete;

  // The files to delete, in order (replaces the previous list).
  void SetNames(const std::vector<std::string>& names);

  // Holds the three signals back (for a clean-up in progress) and lets them
  // through again; a signal that came meanwhile is delivered on release.
  static void BlockSignals();
  static void UnblockSignals();

 private:
  std::vector<std::unique_ptr<CleanupState>> states_;  // kept until the end: the handler may still read one
};

class TerminationFileGuard {
 public:
  // `path` is deleted if a termination signal comes while the guard lives.
  // Only one may exist at a time.
  explicit TerminationFileGuard(std::string path);
  ~TerminationFileGuard();
  TerminationFileGuard(const TerminationFileGuard&) = delete;
  TerminationFileGuard& operator=(const TerminationFileGuard&) = delete;

 private:
  std::string path_;
};

}  // namespace diascope::platform
