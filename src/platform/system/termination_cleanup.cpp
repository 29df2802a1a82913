#include "platform/system/termination_cleanup.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>

#include "platform/system/private_folder.h"

namespace diascope::platform {

struct CleanupState {
  int dir_fd = -1;
  std::string folder;
  std::vector<std::string> names;
  std::vector<const char*> c_names;  // what the handler reads
};

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
std::atomic<const CleanupState*> g_state{nullptr};
std::atomic<const char*> g_file{nullptr};
struct sigaction g_previous[3];
int g_guards = 0;  // the guards that need the handler (user-interface thread only)

void OnTerminate(int sig) {
  if (const char* file = g_file.load()) ::unlink(file);
  if (const auto* s = g_state.load()) {
    for (const char* name : s->c_names) ::unlinkat(s->dir_fd, name, 0);
    ::rmdir(s->folder.c_str());
  }
  // The handler was reset to the default on entry: ending by the same signal
  // gives the parent the usual exit status.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  ::sigaction(sig, &dfl, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(sig);
  ::_exit(128 + sig);
}

sigset_t SignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kSignals) sigaddset(&set, s);
  return set;
}

// The handler is installed while any guard lives; the handlers it
// replaced come back when the last one goes.
void InstallHandler() {
  if (g_guards++ > 0) return;
  struct sigaction sa {};
  sa.sa_handler = OnTerminate;
  sa.sa_mask = SignalSet();
  sa.sa_flags = SA_RESETHAND;
  for (int i = 0; i < 3; ++i) ::sigaction(kSignals[i], &sa, &g_previous[i]);
}

void RemoveHandler() {
  if (--g_guards > 0) return;
  for (int i = 0; i < 3; ++i) ::sigaction(kSignals[i], &g_previous[i], nullptr);
}

}  // namespace

TerminationCleanup::TerminationCleanup(const PrivateFolder& folder) {
  auto state = std::make_unique<CleanupState>();
  state->dir_fd = folder.fd();
  state->folder = folder.path();
  g_state.store(state.get());
  states_.push_back(std::move(state));
  InstallHandler();
}

TerminationCleanup::~TerminationCleanup() {
  RemoveHandler();
  g_state.store(nullptr);
}

TerminationFileGuard::TerminationFileGuard(std::string path) : path_(std::move(path)) {
  g_file.store(path_.c_str());
  InstallHandler();
}

TerminationFileGuard::~TerminationFileGuard() {
  RemoveHandler();
  g_file.store(nullptr);
}

void TerminationCleanup::SetNames(const std::vector<std::string>& names) {
  auto state = std::make_unique<CleanupState>();
  const CleanupState& old = *states_.back();
  state->dir_fd = old.dir_fd;
  state->folder = old.folder;
  // Only single names: the handler must never reach outside the folder.
  for (const std::string& n : names)
    if (!n.empty() && n != "." && n != ".." && n.find('/') == std::string::npos) state->names.push_back(n);
  for (const std::string& n : state->names) state->c_names.push_back(n.c_str());
  g_state.store(state.get());
  states_.push_back(std::move(state));
}

void TerminationCleanup::BlockSignals() {
  const sigset_t set = SignalSet();
  ::sigprocmask(SIG_BLOCK, &set, nullptr);
}

void TerminationCleanup::UnblockSignals() {
  const sigset_t set = SignalSet();
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

}  // namespace diascope::platform
