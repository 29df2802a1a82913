#include "package/show_unpacker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "common/paths.h"
#include "package/package_layout.h"
#include "package/play_free_standing_form.h"
#include "platform/system/archive_password.h"
#include "platform/system/files.h"
#include "platform/system/private_folder.h"
#include "platform/system/termination_cleanup.h"
#include "platform/zip/entry_name.h"
#include "platform/zip/zip_master.h"

namespace diascope {
namespace {

UnpackReport Refused(UnpackOutcome outcome, std::string problem) {
  UnpackReport report;
  report.outcome = outcome;
  report.problem = std::move(problem);
  return report;
}

// Wildcards have no place in a file name of the system the shows come
// from; as a name handed to the extraction component they would be masks.
bool Unpackable(const std::string& name) {
  return platform::IsPlainEntryName(name) && name.find_first_of("*?") == std::string::npos;
}

UnpackedAs FailureOf(int code) {
  switch (code) {
    case platform::kZipWrongPassword: return UnpackedAs::WrongPassword;
    case platform::kZipWriteError: return UnpackedAs::NotWritten;
    default: return UnpackedAs::Damaged;
  }
}

// The permissions a file made by the user gets: rw-r--r-- less the umask.
mode_t PublicFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0644 & ~mask;
}

// Opens (making it when missing) the folder the files go to; never through
// a symbolic link.
Result<platform::FileDescriptor> OpenTargetFolder(const std::string& folder) {
  struct stat st;
  if (::lstat(folder.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) return Error{1, folder + " is a symbolic link; name the folder itself"};
    if (!S_ISDIR(st.st_mode)) return Error{1, folder + " is not a folder"};
  } else if (errno != ENOENT || ::mkdir(folder.c_str(), 0755) != 0) {
    return Error{1, folder + ": " + std::strerror(errno)};
  }
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return Error{1, folder + ": " + std::strerror(errno)};
  return platform::FileDescriptor(fd);
}

bool Exists(int dir_fd, const std::string& name) {
  struct stat st;
  return ::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// Moves a finished file from the private folder into the target folder;
// without `overwrite` a file that has come there meanwhile stays.
bool MoveInto(int from_fd, int to_fd, const std::string& name, bool overwrite) {
  if (overwrite) return ::renameat(from_fd, name.c_str(), to_fd, name.c_str()) == 0;
  if (::renameat2(from_fd, name.c_str(), to_fd, name.c_str(), RENAME_NOREPLACE) == 0) return true;
  // A file system that cannot refuse a replacement by itself.
  if (errno != EINVAL || Exists(to_fd, name)) return false;
  return ::renameat(from_fd, name.c_str(), to_fd, name.c_str()) == 0;
}

}  // namespace

const char* UnpackedAsText(UnpackedAs as) {
  switch (as) {
    case UnpackedAs::Written: return "written";
    case UnpackedAs::UnsafeName: return "not a plain file name";
    case UnpackedAs::NameClash: return "the name of an earlier file";
    case UnpackedAs::WrongPassword: return "wrong archive password";
    case UnpackedAs::Damaged: return "damaged";
    case UnpackedAs::NotWritten: return "cannot be written";
  }
  return "";
}

UnpackReport UnpackShow(const std::string& program_file, const std::string& folder, bool overwrite) {
  auto program = platform::FileDescriptor::open_for_reading(program_file, true);
  PackageLayout layout;
  if (!program || !program->info() || program->info()->kind != platform::FileKind::Regular ||
      ReadPackageLayout(*program, layout) != PackageRead::Ok)
    return Refused(UnpackOutcome::NoPackage, program_file + " carries no show package");

  Result<platform::FileDescriptor> target = OpenTargetFolder(folder);
  if (!target) return Refused(UnpackOutcome::FolderRefused, target.error().text);
  const int target_fd = target->native();

  // The private folder the entries come out into, beside their final place
  // (so that moving them is a rename).
  platform::PrivateFolder staging;
  const std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  if (!staging.Open(base + ".diascope-unpack-" + std::to_string(::getpid())))
    return Refused(UnpackOutcome::FolderRefused, folder + ": no private folder can be made in it");
  platform::TerminationCleanup on_signal(staging);
  on_signal.SetNames({kArchiveFileName});
  struct Cleanup {
    platform::PrivateFolder& folder;
    std::vector<std::string> names;
    ~Cleanup() {
      platform::TerminationCleanup::BlockSignals();
      for (const std::string& name : names)
        if (platform::IsPlainEntryName(name)) folder.RemoveFile(name);
      folder.RemoveFile(kArchiveFileName);
      folder.RemoveFolder();
      platform::TerminationCleanup::UnblockSignals();
    }
  } cleanup{staging, {}};

  {
    platform::FileDescriptor zip = staging.CreateFile(kArchiveFileName);
    const bool copied =
        zip.is_open() && platform::copy_range(*program, layout.archive_offset, layout.archive_length, zip);
    if (!zip.close() || !copied)
      return Refused(UnpackOutcome::FolderRefused, folder + ": the archive cannot be written there");
  }
  platform::TZipMaster zip;
  zip.ExtrOptions = {platform::TExtrOption::ExtrOverWrite};
  zip.Password = platform::ArchivePassword();
  zip.SetZipFileName(staging.path() + kArchiveFileName);
  if (zip.ErrCode() != platform::kZipOk || zip.EntryNames().empty())
    return Refused(UnpackOutcome::DamagedArchive, program_file + ": the show package's archive is damaged");
  std::string bare = staging.path();
  bare.pop_back();
  zip.ExtrBaseDir = bare;
  cleanup.names = zip.EntryNames();
  std::vector<std::string> names = cleanup.names;
  names.push_back(kArchiveFileName);
  on_signal.SetNames(names);

  UnpackReport report;
  std::vector<std::string> taken;  // the names written so far, as compared
  for (const std::string& name : zip.EntryNames()) {
    UnpackedEntry entry{name, UnpackedAs::Written, 0};
    if (!Unpackable(name)) {
      entry.as = UnpackedAs::UnsafeName;
    } else {
      const std::string folded = AsciiLower(name);
      bool clash = false;
      for (const std::string& t : taken) clash = clash || t == folded;
      if (clash) {
        entry.as = UnpackedAs::NameClash;
      } else {
        taken.push_back(folded);
        if (!overwrite && Exists(target_fd, name)) report.existing.push_back(name);
      }
    }
    report.entries.push_back(entry);
  }
  if (!report.existing.empty()) {
    report.outcome = UnpackOutcome::WouldOverwrite;
    report.problem = folder + " already holds files of these names (--force replaces them)";
    report.entries.clear();
    return report;
  }

  const mode_t mode = PublicFileMode();
  for (UnpackedEntry& entry : report.entries) {
    if (entry.as != UnpackedAs::Written) continue;
    // The name alone: the component matches it without regard to case, so
    // a clashing entry comes out beside it under its own name and goes
    // with the private folder.
    zip.FSpecArgs = {entry.name};
    const int code = zip.Extract();
    struct stat st;
    if (::fstatat(staging.fd(), entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) {
      entry.as = FailureOf(code == platform::kZipOk ? platform::kZipReadError : code);
      continue;
    }
    entry.size = static_cast<uint64_t>(st.st_size);
    if (::fchmodat(staging.fd(), entry.name.c_str(), mode, 0) != 0 ||
        !MoveInto(staging.fd(), target_fd, entry.name, overwrite))
      entry.as = UnpackedAs::NotWritten;
  }
  return report;
}

}  // namespace diascope
