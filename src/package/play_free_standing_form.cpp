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
#include "platform/system/temp_folder.h"
#include "platform/system/termination_cleanup.h"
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

// The clean-up of a run, armed once the show file has come out: its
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
    for (const std::string& font : FontFiles(run_.folder)) platform::FontRegistry::Remove(font);
    // Every entry's name goes, so files extracted on demand go too. A name
    // that is not a plain file name was never written.
    for (const std::string& name : run_.entries)
      if (platform::IsPlainEntryName(name)) run_.folder.RemoveFile(name);
    run_.entries.clear();
    run_.folder.RemoveFile(kArchiveFileName);
    run_.folder.RemoveFile(kUnzipLibraryFileName);
    run_.folder.RemoveFolder();
    run_.on_signal.reset();
    platform::TerminationCleanup::UnblockSignals();
  }

 private:
  TPlayFreeStandingForm& launcher_;
  RunFiles& run_;
};

TPlayFreeStandingForm::TPlayFreeStandingForm(ShowRunners runners) : runners_(std::move(runners)) {
  ZipMaster1.ExtrOptions = {platform::TExtrOption::ExtrOverWrite};
  ZipMaster1.Unattended = true;
  ZipMaster1.MinUnzDllVers = 170;
  ZipMaster1.Password = platform::ArchivePassword();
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

  std::optional<platform::FileDescriptor> program = OpenProgramFile(program_file);
  if (!program) {
    platform::message_box(kProgramFileErrorText, kErrorCaption, platform::MessageIcon::Error);
    return LaunchOutcome::ProgramFileError;
  }
  // Everything up to the extraction of the show file: any failure here
  // ends the run at once, without clean-up and without a word.
  if (!run.folder.is_open() || !WriteArchive(*program, run) || !OpenArchive(run))
    return LaunchOutcome::SilentFailure;
  const std::optional<int> code = ExtractAtStart(run);
  if (!code) return LaunchOutcome::SilentFailure;
  StatusLine.clear();
  ProgressPosition = ProgressMax;
  program.reset();

  const CleanupGuard cleanup(*this, run);
  if (*code != platform::kZipOk) return LaunchOutcome::NotShown;
  for (const std::string& font : FontFiles(run.folder)) platform::FontRegistry::Add(font);
  return LoadAndRun(run.folder.path() + run.entries.front());
}

bool TPlayFreeStandingForm::OpenRunFolder(const std::string& program_file, RunFiles& run) {
  const std::string folder_path =
      FolderSuffix.empty() ? ExtractionFolderFor(program_file, Preview)
                           : platform::TempFolder() + platform::ProgramNameWithoutExtension(program_file) + FolderSuffix;
  const Status opened = run.folder.Open(folder_path);
  if (!opened && opened.error().code == platform::PrivateFolder::kNotSafe) {
    // Someone else's folder, a link or a folder others may write to: we do
    // not write into it, and we do not remove it either.
    std::fprintf(stderr, "diascope: %s is not a private folder of this user; the show is not run\n",
                 folder_path.c_str());
    return false;
  }
  // A folder that could not be made at all fails the run silently later,
  // once the program file has been found.
  if (run.folder.is_open()) {
    run.on_signal.emplace(run.folder);
    run.on_signal->SetNames({kArchiveFileName, kUnzipLibraryFileName});
  }
  return true;
}

bool TPlayFreeStandingForm::WriteArchive(const platform::FileDescriptor& program, RunFiles& run) {
  PackageLayout layout;
  if (ReadPackageLayout(program, layout) != PackageRead::Ok) return false;
  // The unzip library block is read past and never written: extraction
  // needs no library here.
  platform::FileDescriptor zip = run.folder.CreateFile(kArchiveFileName);
  if (!zip.is_open()) return false;
  const bool copied = platform::copy_range(program, layout.archive_offset, layout.archive_length, zip);
  return zip.close() && copied;
}

bool TPlayFreeStandingForm::OpenArchive(RunFiles& run) {
  std::string bare_folder = run.folder.path();
  bare_folder.pop_back();
  ZipMaster1.DLLDirectory = bare_folder;
  ZipMaster1.LoadUnzipLibrary();
  ZipMaster1.SetZipFileName(run.folder.path() + kArchiveFileName);
  if (ZipMaster1.ErrCode() != platform::kZipOk) return false;
  ZipMaster1.ExtrBaseDir = bare_folder;
  run.entries = ZipMaster1.EntryNames();
  std::vector<std::string> names = run.entries;
  names.push_back(kArchiveFileName);
  names.push_back(kUnzipLibraryFileName);
  run.on_signal->SetNames(names);
  return true;
}

std::optional<int> TPlayFreeStandingForm::ExtractAtStart(RunFiles& run) {
  ZipMaster1.FSpecArgs.clear();
  int code = platform::kZipOk;
  if (!Preview) {
    ZipMaster1.FSpecArgs.assign(std::begin(kRunModeMasks), std::end(kRunModeMasks));
    code = ZipMaster1.Extract();
  }
  // Nothing to extract at once is fine; the show file itself must come out.
  if (code == platform::kZipOk || code == platform::kZipNothingMatched) {
    // An archive without entries has no show file to name.
    if (run.entries.empty()) return std::nullopt;
    ZipMaster1.FSpecArgs = {run.entries.front()};
    code = ZipMaster1.Extract();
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
