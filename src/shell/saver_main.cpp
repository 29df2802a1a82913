/*
 * Carries out one run of the screen saver. SaverMain fills the shared command-line state, takes
 * the instance lock in run mode only, and then starts either the settings dialog or the launcher.
 * The mode in that state also steers the flow: a step that settles the run sets it to Finished,
 * and the later branches then fall through to kExitDone.
 */
#include "shell/saver_main.h"

#include <cstdio>

#include "platform/system/instance_lock.h"
#include "platform/system/program_names.h"
#include "platform/system/warnings.h"
#include "shell/run_mode.h"

namespace diascope {
namespace {

int NotBuilt(const char* what) {
  std::fprintf(stderr, "diascope: %s is not part of this build yet\n", what);
  return kExitNotShown;
}

}  // namespace

int SaverMain(const std::vector<std::string>& args, const std::string& program_file, const SaverParts& parts) {
  // (The start-up steps of the old window system are in platform_steps.h.)
  platform::SetProgramFile(program_file);
  // Filled in before any of the parts is called, because they may read the mode and the second
  // argument from this shared state.
  CommandLineState& cl = TheCommandLine();
  cl.FirstArgument = AsciiUpper(args.empty() ? std::string() : args[0]);
  cl.SecondArgument = args.size() > 1 ? args[1] : std::string();
  cl.Mode = SelectRunMode(cl.FirstArgument);

  // Password mode: there is no password service to call here.
  if (cl.Mode == RunMode::Password) cl.Mode = RunMode::Finished;

  // Declared outside the branch so that the lock is held for the whole presentation and not just
  // while the mode is checked.
  platform::InstanceLock lock;
  if (cl.Mode == RunMode::Run) {
    const std::string base = platform::ProgramBaseName(program_file);
    const Status locked = lock.Acquire(base);
    if (!locked && locked.error().code == platform::InstanceLock::kAlreadyHeld) {
      platform::warn("the show " + base + " is running already (it holds " + platform::InstanceLock::LockFileFor(base) +
                     "); this start ends");
      cl.Mode = RunMode::Finished;
    } else if (!locked) {
      // Better a show without the lock than no show at all.
      platform::warn("cannot use the lock file " + platform::InstanceLock::LockFileFor(base) + ": " +
                     locked.error().text + "; running without it");
    }
  }

  if (cl.Mode == RunMode::Configure) {
    cl.Mode = RunMode::Finished;
    return parts.RunSetup ? parts.RunSetup() : NotBuilt("the settings dialog");
  }
  if (cl.Mode == RunMode::Preview || cl.Mode == RunMode::Run) {
    const bool preview = cl.Mode == RunMode::Preview;
    if (preview ? !parts.runners.RunPreview : !parts.runners.RunShow)
      return NotBuilt(preview ? "the preview" : "the presentation");
    // PrepareRun may be left empty, which counts as success. It has to come before the launcher,
    // which loads the show for the screen opened here.
    if (parts.PrepareRun && !parts.PrepareRun()) {
      lock.Release();
      cl.Mode = RunMode::Finished;
      return kExitNotShown;
    }
    TPlayFreeStandingForm launcher(parts.runners);
    launcher.Preview = preview;
    const LaunchOutcome outcome = launcher.PrepareAndRun(program_file);
    lock.Release();
    cl.Mode = RunMode::Finished;
    return outcome == LaunchOutcome::Shown ? kExitDone : kExitNotShown;
  }
  return kExitDone;
}

}  // namespace diascope
