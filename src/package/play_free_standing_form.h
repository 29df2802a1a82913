#pragma once
// The launcher: opens the show package appended to a program file, reads
// its archive where it lies, extracts what the run needs into a per-run
// extraction folder, loads the show, hands it to the presentation (or the
// preview) and removes everything it wrote, however the run ends. It is a
// plain object here: it never had a visible window, and its status line
// and progress bar are kept only as values.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/image_list.h"
#include "platform/system/files.h"
#include "platform/zip/zip_master.h"

namespace diascope {

class TSlideShow;

// Texts and names of the launcher.
inline constexpr const char* kProgramFileErrorText = "Unable to open the program file for input.";
inline constexpr const char* kErrorCaption = "Error";
// The archive and unzip library copies older players wrote into the
// folder; a folder left by an interrupted run of one may still hold them.
inline constexpr const char* kArchiveFileName = "QORVARC.ZIP";
inline constexpr const char* kUnzipLibraryFileName = "UnzDLL.dll";
inline constexpr const char* kExtractingStatus = "Extracting ";
inline constexpr const char* kCleaningUpStatus = "Cleaning up...";
inline constexpr const char* kRunFolderSuffix = "~s/";
inline constexpr const char* kPreviewFolderSuffix = "~p/";
// What run mode extracts at once: the sound library, fonts, MP3 and WAV
// sounds. Pictures and everything else wait until a slide needs them. These
// are the only masks used: every other file is extracted by its name.
inline constexpr const char* kRunModeMasks[] = {"*.dll", "*.ttf", "*.mp3", "*.wav"};
inline constexpr const char* kFontMask = "*.ttf";

// Runs a loaded show: the presentation in run mode, the preview in preview
// mode. It returns when the show is over.
using ShowRunner = std::function<void(TSlideShow& show, platform::TZipMaster& zip)>;

struct ShowRunners {
  ShowRunner RunShow;
  ShowRunner RunPreview;
  // Called instead of the runner when loading the show raised an error,
  // with the show as far as it was read and the error's text. Without it
  // the run simply ends (and cleans up).
  std::function<void(TSlideShow& show, const std::string& error)> OnLoadError;
};

// However a run ends, what it wrote is removed: the extracted files and the
// extraction folder.
enum class LaunchOutcome : uint8_t {
  Shown,             // the show was loaded and run
  NotShown,          // an extraction error code: nothing shown
  LoadRaised,        // the show file raised an error while loading
  SilentFailure,     // no package, or its archive could not be opened
  ProgramFileError,  // the program file could not be opened (a message box said so)
  FolderNotSafe,     // no private extraction folder could be had (a warning said so)
};

class TPlayFreeStandingForm {
 public:
  explicit TPlayFreeStandingForm(ShowRunners runners);
  ~TPlayFreeStandingForm();
  TPlayFreeStandingForm(const TPlayFreeStandingForm&) = delete;
  TPlayFreeStandingForm& operator=(const TPlayFreeStandingForm&) = delete;

  // The extraction folder of a program file: the temporary folder, the
  // program's name without folder and extension, then "~p/" or "~s/". When
  // that name is taken by something that is not a private folder of ours,
  // the run uses a fresh folder beside it, named after it.
  static std::string ExtractionFolderFor(const std::string& program_file, bool preview);

  // Unpacks and runs the show of `program_file`, then closes the launcher.
  // Returns once the show and its clean-up are over.
  LaunchOutcome PrepareAndRun(const std::string& program_file);

  bool Preview = false;
  // The end of the extraction folder's name in place of "~s/" or "~p/"
  // (empty: by the mode). Copies of one show that run side by side without
  // the lock, one for each monitor of a screen-saver host, each need a
  // folder of their own.
  std::string FolderSuffix;
  platform::TZipMaster ZipMaster1;
  std::string Caption;  // the program's name without its last four characters

  // The hidden status line and progress bar.
  std::string StatusLine;
  uint64_t ProgressMax = 0;
  uint64_t ProgressPosition = 0;

  platform::ImageList& Thumbnails() { return thumbnails_; }
  // What LoadFromFile returned in the last run (false when it raised).
  bool LoadResult() const { return load_result_; }
  // The error text when loading raised.
  const std::string& LoadErrorText() const { return load_error_; }

 private:
  struct RunFiles;
  class CleanupGuard;

  // A run, phase by phase. OpenRunFolder is false only when no private
  // folder could be had (it says so). Once it has one, the clean-up guard
  // removes everything the run wrote however the run ends; the phases
  // after it fail without a word.
  LaunchOutcome UnpackAndRun(const std::string& program_file);
  bool OpenRunFolder(const std::string& program_file, RunFiles& run);
  bool OpenArchive(const platform::FileDescriptor& program, const std::string& program_file, RunFiles& run);
  // The error code of the extraction, or nothing when there is no show file.
  std::optional<int> ExtractAtStart(RunFiles& run);
  LaunchOutcome LoadAndRun(const std::string& show_file);
  void OnProgress(const platform::ZipProgress& progress);

  ShowRunners runners_;
  platform::ImageList thumbnails_;
  bool load_result_ = false;
  std::string load_error_;
};

}  // namespace diascope
