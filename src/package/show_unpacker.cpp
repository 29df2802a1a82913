#include "package/show_unpacker.h"


#include <cstdio>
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

  Result<platform::FileDescriptor> target = platform::open_or_make_folder(folder, 0755);
  if (!target) return Refused(UnpackOutcome::FolderRefused, target.error().text);

  // The private folder the entries come out into, beside their final place
  // (so that moving them is a rename).
  platform::PrivateFolder staging;
  const std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  if (!staging.Open(base + ".diascope-unpack-" + std::to_string(platform::process_id())))
    return Refused(UnpackOutcome::FolderRefused, folder + ": no private folder can be made in it");
  platform::TerminationCleanup on_signal(staging);
  struct Cleanup {
    platform::PrivateFolder& folder;
    std::vector<std::string> names;
    ~Cleanup() {
      platform::TerminationCleanup::BlockSignals();
      for (const std::string& name : names)
        if (platform::IsPlainEntryName(name)) folder.RemoveFile(name);
      // What cannot be removed stays in the private folder, which says so.
      (void)folder.RemoveFolder();
      platform::TerminationCleanup::UnblockSignals();
    }
  } cleanup{staging, {}};

  // The archive is read where it lies in the program file.
  platform::TZipMaster zip;
  zip.ExtrOptions = {platform::TExtrOption::ExtrOverWrite};
  zip.Password = platform::ArchivePassword();
  zip.Limits = platform::ReadResourceLimits();
  zip.SetZipFileRange(*program, layout.archive_offset, layout.archive_length, program_file);
  if (zip.ErrCode() != platform::kZipOk || zip.EntryNames().empty())
    return Refused(UnpackOutcome::DamagedArchive, program_file + ": the show package's archive is damaged");
  std::string bare = staging.path();
  bare.pop_back();
  zip.ExtrBaseDir = bare;
  cleanup.names = zip.EntryNames();
  on_signal.SetNames(cleanup.names);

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
        if (!overwrite && platform::entry_info(*target, name).kind != platform::FileKind::Missing)
          report.existing.push_back(name);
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

  const uint32_t permissions = platform::public_file_permissions();
  for (UnpackedEntry& entry : report.entries) {
    if (entry.as != UnpackedAs::Written) continue;
    // The name alone: the component matches it without regard to case, so
    // a clashing entry comes out beside it under its own name and goes
    // with the private folder.
    zip.FSpecArgs = {entry.name};
    const int code = zip.Extract();
    const platform::FileInfo written = platform::entry_info(staging.Folder(), entry.name);
    if (written.kind != platform::FileKind::Regular) {
      entry.as = FailureOf(code == platform::kZipOk ? platform::kZipReadError : code);
      continue;
    }
    entry.size = written.size;
    if (!platform::set_entry_permissions(staging.Folder(), entry.name, permissions) ||
        !platform::move_entry(staging.Folder(), *target, entry.name, overwrite))
      entry.as = UnpackedAs::NotWritten;
  }
  return report;
}

}  // namespace diascope
