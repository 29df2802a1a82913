#include "package/play_free_standing_form.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>

#include "document/slide_show.h"
#include "package/package_layout.h"
#include "package/show_messages.h"
#include "platform/system/archive_password.h"
#include "platform/system/files.h"
#include "platform/system/font_registry.h"
#include "platform/system/message_box.h"
#include "platform/system/private_folder.h"
#include "platform/system/program_names.h"
#include "platform/system/resource_limits.h"
#include "platform/system/temp_folder.h"
#include "platform/system/termination_cleanup.h"
#include "platform/system/warnings.h"
#include "platform/zip/entry_name.h"

namespace diascope {
namespace {

// The show's TrueType fonts in the folder; names beginning with '.' are
// skipped, as the folder listing of the system the shows come from did.
std::vector<std::string> FontFiles(const platform::PrivateFolder& folder) {
  std::vector<std::string> fonts;
  for (const std::string& name : folder.RegularFiles())
    if (name[0] != '.' && platform::MatchesFileMask(name, kFontMask)) fonts.push_back(folder.path() + name);
  return fonts;
}

// Opens the program file for reading. Only a regular file counts: a folder
// would open here but can be read from no more than it can be opened as a
// file elsewhere, and a named pipe must not hold the run waiting for a
// writer (hence the non-blocking open, which changes nothing for a file).
std::optional<platform::FileDescriptor> OpenProgramFile(const std::string& path) {
  auto file = platform::FileDescriptor::open_for_reading(path, true);
  if (!file) return std::nullopt;
  const auto info = file->info();
  if (!info || info->kind != platform::FileKind::Regular) return std::nullopt;
  return std::move(*file);
}

}  // namespace

// What one run has written and must remove: the extraction folder, the
// archive's entry names, and the guard that removes the files when a
// termination signal ends the process first.
struct TPlayFreeStandingForm::RunFiles {
  platform::PrivateFolder folder;
  std::vector<std::string> entries;
  std::optional<platform::TerminationCleanup> on_signal;
};

// The clean-up of a run, armed as soon as the run has its folder: its
// destructor runs the steps in their order, whichever way the run ends
// (a runner's exception included), so no early return can skip one.
class TPlayFreeStandingForm::CleanupGuard {
 public:
  CleanupGuard(TPlayFreeStandingForm& launcher, RunFiles& run) : launcher_(launcher), run_(run) {}
  CleanupGuard(const CleanupGuard&) = delete;
  CleanupGuard& operator=(const CleanupGuard&) = delete;
  ~CleanupGuard() {
    // A termination signal now waits until the clean-up is done.
    platform::TerminationCleanup::BlockSignals();
    launcher_.StatusLine = kCleaningUpStatus;
    launcher_.ZipMaster1.SetZipFileName("");
    launcher_.ZipMaster1.UnloadUnzipLibrary();
    if (run_.folder.is_open()) RemoveRunFiles();
    run_.on_signal.reset();
    platform::TerminationCleanup::UnblockSignals();
  }

 private:
  void RemoveRunFiles() {
    for (const std::string& font : FontFiles(run_.folder)) platform::FontRegistry::Remove(font);
    // Every entry's name goes, so files extracted on demand go too. A name
    // that is not a plain file name was never written.
    for (const std::string& name : run_.entries)
      if (platform::IsPlainEntryName(name)) run_.folder.RemoveFile(name);
    run_.entries.clear();
    run_.folder.RemoveFile(kArchiveFileName);
    run_.folder.RemoveFile(kUnzipLibraryFileName);
    if (const Status removed = run_.folder.RemoveFolder(); !removed) {
      // Files the run does not know of keep the folder; the user should
      // hear of it rather than find it filling the temporary folder.
      std::string held;
      for (const std::string& name : run_.folder.RegularFiles())
        held += (held.empty() ? " (it holds " : ", ") + platform::PrintableEntryName(name);
      platform::warn("the extraction folder " + run_.folder.path() + " could not be removed: " + removed.error().text +
                     (held.empty() ? "" : held + ")"));
    }
  }

  TPlayFreeStandingForm& launcher_;
  RunFiles& run_;
};

TPlayFreeStandingForm::TPlayFreeStandingForm(ShowRunners runners) : runners_(std::move(runners)) {
  ZipMaster1.ExtrOptions = {platform::TExtrOption::ExtrOverWrite};
  ZipMaster1.Unattended = true;
  ZipMaster1.MinUnzDllVers = 170;
  ZipMaster1.Password = platform::ArchivePassword();
  ZipMaster1.Limits = platform::ReadResourceLimits();
  ZipMaster1.OnProgress = [this](const platform::ZipProgress& p) { OnProgress(p); };
}

TPlayFreeStandingForm::~TPlayFreeStandingForm() = default;

std::string TPlayFreeStandingForm::ExtractionFolderFor(const std::string& program_file, bool preview) {
  return platform::TempFolder() + platform::ProgramNameWithoutExtension(program_file) +
         (preview ? kPreviewFolderSuffix : kRunFolderSuffix);
}

void TPlayFreeStandingForm::OnProgress(const platform::ZipProgress& p) {
  switch (p.type) {
    case platform::ZipProgressType::TotalSize:
      ProgressMax = p.size;
      ProgressPosition = 0;
      break;
    case platform::ZipProgressType::NewEntry: StatusLine = kExtractingStatus + p.name; break;
    case platform::ZipProgressType::BytesDone: ProgressPosition += p.size; break;
  }
}

LaunchOutcome TPlayFreeStandingForm::PrepareAndRun(const std::string& program_file) {
  Caption = platform::ProgramBaseName(program_file);
  // The launcher would now let pending window messages run and post itself
  // a close request; without a window of its own there is nothing to do.
  return UnpackAndRun(program_file);
}

LaunchOutcome TPlayFreeStandingForm::UnpackAndRun(const std::string& program_file) {
  load_result_ = false;
  load_error_.clear();
  // The current folder is never changed here, so it needs no saving: the
  // extraction folder is always named by its full path.
  RunFiles run;
  if (!OpenRunFolder(program_file, run)) return LaunchOutcome::FolderNotSafe;
  const CleanupGuard cleanup(*this, run);

  std::optional<platform::FileDescriptor> program = OpenProgramFile(program_file);
  if (!program) {
    platform::message_box(kProgramFileErrorText, kErrorCaption, platform::MessageIcon::Error);
    return LaunchOutcome::ProgramFileError;
  }
  // Everything up to the extraction of the show file: any failure here
  // ends the run at once, without a word.
  if (!run.folder.is_open() || !OpenArchive(*program, program_file, run)) return LaunchOutcome::SilentFailure;
  const std::optional<int> code = ExtractAtStart(run);
  if (!code) return LaunchOutcome::SilentFailure;
  StatusLine.clear();
  ProgressPosition = ProgressMax;
  // The extraction component reads the archive through a descriptor of
  // its own from now on.
  program.reset();

  if (*code != platform::kZipOk) return LaunchOutcome::NotShown;
  for (const std::string& font : FontFiles(run.folder)) platform::FontRegistry::Add(font);
  return LoadAndRun(run.folder.path() + run.entries.front());
}

bool TPlayFreeStandingForm::OpenRunFolder(const std::string& program_file, RunFiles& run) {
  const std::string usual =
      FolderSuffix.empty() ? ExtractionFolderFor(program_file, Preview)
                           : platform::TempFolder() + platform::ProgramNameWithoutExtension(program_file) + FolderSuffix;
  const Status opened = run.folder.Open(usual);
  if (!opened && opened.error().code == platform::PrivateFolder::kNotSafe) {
    // Someone else's folder, a link or a folder others may write to: we
    // neither write into it nor remove it. Its name is only a convenience,
    // so a fresh private folder beside it does as well, and nobody can
    // keep the show from running by taking the name first.
    const Status fresh = run.folder.OpenNew(usual.substr(0, usual.size() - 1) + "-");
    if (!fresh) {
      platform::warn(usual + " is not a private folder of this user, and no folder could be made beside it: " +
                     fresh.error().text + "; the show is not run");
      return false;
    }
    platform::warn(usual + " is not a private folder of this user; the show is unpacked into " + run.folder.path());
  }
  // A folder that could not be made at all fails the run silently later,
  // once the program file has been found.
  if (run.folder.is_open()) run.on_signal.emplace(run.folder);
  return true;
}

bool TPlayFreeStandingForm::OpenArchive(const platform::FileDescriptor& program, const std::string& program_file,
                                        RunFiles& run) {
  PackageLayout layout;
  if (ReadPackageLayout(program, layout) != PackageRead::Ok) return false;
  // The unzip library block is read past (extraction needs no library
  // here), and the archive is read where it lies in the program file.
  std::string bare_folder = run.folder.path();
  bare_folder.pop_back();
  ZipMaster1.DLLDirectory = bare_folder;
  ZipMaster1.LoadUnzipLibrary();
  ZipMaster1.SetZipFileRange(program, layout.archive_offset, layout.archive_length, program_file);
  if (ZipMaster1.ErrCode() != platform::kZipOk) return false;
  ZipMaster1.ExtrBaseDir = bare_folder;
  run.entries = ZipMaster1.EntryNames();
  run.on_signal->SetNames(run.entries);
  return true;
}

std::optional<int> TPlayFreeStandingForm::ExtractAtStart(RunFiles& run) {
  ZipMaster1.FSpecArgs.clear();
  int code = platform::kZipOk;
  if (!Preview) {
    ZipMaster1.FSpecArgs.assign(std::begin(kRunModeMasks), std::end(kRunModeMasks));
    code = ZipMaster1.Extract(platform::FSpecMatch::Masks);
  }
  // Nothing to extract at once is fine; the show file itself must come out,
  // and only it, whatever characters its name holds.
  if (code == platform::kZipOk || code == platform::kZipNothingMatched) {
    // An archive without entries has no show file to name.
    if (run.entries.empty()) return std::nullopt;
    ZipMaster1.FSpecArgs = {run.entries.front()};
    code = ZipMaster1.Extract(platform::FSpecMatch::Names);
  }
  return code;
}

LaunchOutcome TPlayFreeStandingForm::LoadAndRun(const std::string& show_file) {
  TSlideShow show(nullptr, &thumbnails_);
  bool raised = false;
  try {
    load_result_ = LoadShowReporting(show, show_file).ok();
  } catch (const std::exception& e) {
    raised = true;
    load_error_ = e.what();
  }
  if (raised) {
    // A damaged show file: there is nothing sound to present, but the
    // run's files still have to go.
    if (runners_.OnLoadError) runners_.OnLoadError(show, load_error_);
    return LaunchOutcome::LoadRaised;
  }
  const ShowRunner& run = Preview ? runners_.RunPreview : runners_.RunShow;
  if (run) run(show, ZipMaster1);
  return LaunchOutcome::Shown;
}

}  // namespace diascope
