#include "package/play_free_standing_form.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>

#include "document/slide_show.h"
#include "package/package_layout.h"
#include "platform/system/archive_password.h"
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
int OpenProgramFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

struct ProgramFile {
  int fd = -1;
  ~ProgramFile() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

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
  const std::string folder_path = ExtractionFolderFor(program_file, Preview);
  platform::PrivateFolder folder;
  const platform::PrivateFolder::Status status = folder.Open(folder_path);
  if (status == platform::PrivateFolder::Status::NotSafe) {
    // Someone else's folder, a link or a folder others may write to: we do
    // not write into it, and we do not remove it either.
    std::fprintf(stderr, "diascope: %s is not a private folder of this user; the show is not run\n",
                 folder_path.c_str());
    return LaunchOutcome::FolderNotSafe;
  }
  std::optional<platform::TerminationCleanup> guard;
  if (folder.is_open()) {
    guard.emplace(folder.fd(), folder.path());
    guard->SetNames({kArchiveFileName, kUnzipLibraryFileName});
  }
  std::vector<std::string> entries;

  ProgramFile program;
  program.fd = OpenProgramFile(program_file);
  if (program.fd < 0) {
    platform::message_box(kProgramFileErrorText, kErrorCaption, platform::MessageIcon::Error);
    return LaunchOutcome::ProgramFileError;
  }

  // Everything up to the extraction of the show file: any failure here
  // ends the run at once, without clean-up and without a word.
  PackageLayout layout;
  if (!folder.is_open() || ReadPackageLayout(program.fd, layout) != PackageRead::Ok)
    return LaunchOutcome::SilentFailure;
  {
    // The unzip library block is read past and never written: extraction
    // needs no library here.
    const int zip_fd = folder.CreateFile(kArchiveFileName);
    if (zip_fd < 0) return LaunchOutcome::SilentFailure;
    const bool copied = CopyFileRange(program.fd, layout.archive_offset, layout.archive_length, zip_fd);
    if (::close(zip_fd) != 0 || !copied) return LaunchOutcome::SilentFailure;
  }
  std::string bare_folder = folder.path();
  bare_folder.pop_back();
  ZipMaster1.DLLDirectory = bare_folder;
  ZipMaster1.LoadUnzipLibrary();
  ZipMaster1.SetZipFileName(folder.path() + kArchiveFileName);
  if (ZipMaster1.ErrCode() != platform::kZipOk) return LaunchOutcome::SilentFailure;
  ZipMaster1.ExtrBaseDir = bare_folder;

  entries = ZipMaster1.EntryNames();
  {
    std::vector<std::string> names = entries;
    names.push_back(kArchiveFileName);
    names.push_back(kUnzipLibraryFileName);
    guard->SetNames(names);
  }
  ZipMaster1.FSpecArgs.clear();
  int code = platform::kZipOk;
  if (!Preview) {
    ZipMaster1.FSpecArgs.assign(std::begin(kRunModeMasks), std::end(kRunModeMasks));
    code = ZipMaster1.Extract();
  }
  // Nothing to extract at once is fine; the show file itself must come out.
  if (code == platform::kZipOk || code == platform::kZipNothingMatched) {
    // An archive without entries has no show file to name.
    if (entries.empty()) return LaunchOutcome::SilentFailure;
    ZipMaster1.FSpecArgs = {entries.front()};
    code = ZipMaster1.Extract();
  }
  StatusLine.clear();
  ProgressPosition = ProgressMax;
  ::close(program.fd);
  program.fd = -1;

  LaunchOutcome outcome = LaunchOutcome::NotShown;
  std::exception_ptr runner_error;
  if (code == platform::kZipOk) {
    for (const std::string& font : FontFiles(folder)) platform::FontRegistry::Add(font);
    try {
      TSlideShow show(nullptr, &thumbnails_);
      bool raised = false;
      try {
        load_result_ = show.LoadFromFile(folder.path() + entries.front());
      } catch (const std::exception& e) {
        raised = true;
        load_error_ = e.what();
      }
      if (raised) {
        // A damaged show file: there is nothing sound to present, but the
        // run's files still have to go.
        outcome = LaunchOutcome::LoadRaised;
        if (runners_.OnLoadError) runners_.OnLoadError(show, load_error_);
      } else {
        const ShowRunner& run = Preview ? runners_.RunPreview : runners_.RunShow;
        if (run) run(show, ZipMaster1);
        outcome = LaunchOutcome::Shown;
      }
    } catch (...) {
      runner_error = std::current_exception();
    }
  }

  // Clean-up. A termination signal now waits until it is done.
  platform::TerminationCleanup::BlockSignals();
  StatusLine = kCleaningUpStatus;
  ZipMaster1.SetZipFileName("");
  ZipMaster1.UnloadUnzipLibrary();
  for (const std::string& font : FontFiles(folder)) platform::FontRegistry::Remove(font);
  // Every entry's name goes, so files extracted on demand go too. A name
  // that is not a plain file name was never written.
  for (const std::string& name : entries)
    if (platform::IsPlainEntryName(name)) folder.RemoveFile(name);
  entries.clear();
  folder.RemoveFile(kArchiveFileName);
  folder.RemoveFile(kUnzipLibraryFileName);
  folder.RemoveFolder();
  guard.reset();
  platform::TerminationCleanup::UnblockSignals();

  if (runner_error) std::rethrow_exception(runner_error);
  return outcome;
}

}  // namespace diascope
