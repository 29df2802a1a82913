// Fuzzes the extraction component on an archive made of the input bytes:
// open, list, and extract by names and by masks into a folder of its own,
// with a small entry cap and a small free space now and then. The harness
// checks that every file written is a plain entry name inside the
// extraction folder, no larger than the cap, and that nothing is written
// anywhere else.
#include "platform/zip/zip_master.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/zip/entry_name.h"

namespace {

namespace fs = std::filesystem;

std::string g_dir;  // holds archive.zip and out/, nothing else
constexpr uint64_t kCap = 1 << 20;  // the entry cap of the extractions that have one

void Fail(const std::string& what) {
  std::fprintf(stderr, "zip check failed: %s\n", what.c_str());
  std::abort();
}

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, fs::directory_options::none, ec), end; !ec && it != end;
       it.increment(ec))
    out.push_back(fs::relative(it->path(), folder).string());
  std::sort(out.begin(), out.end());
  return out;
}

void CheckFolders(const std::vector<std::string>& entries, int code) {
  for (const std::string& n : Names(g_dir)) {
    if (n == "archive.zip" || n == "out") continue;
    if (n.rfind("out/", 0) != 0) Fail("written outside the extraction folder: " + n);
    const std::string name = n.substr(4);
    if (!diascope::platform::IsPlainEntryName(name)) Fail("not a plain name: " + name);
    if (std::find(entries.begin(), entries.end(), name) == entries.end()) Fail("not an entry: " + name);
    struct stat st;
    if (::lstat((g_dir + "/" + n).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) Fail("not a regular file: " + name);
    if (static_cast<uint64_t>(st.st_size) > kCap) Fail("larger than the entry cap: " + name);
  }
  using namespace diascope::platform;
  switch (code) {
    case kZipOk:
    case kZipNothingMatched:
    case kZipCannotOpen:
    case kZipWrongPassword:
    case kZipCrcError:
    case kZipWriteError:
    case kZipUnsafeName:
    case kZipReadError:
    case kZipEntryRefused: break;
    default: Fail("unknown error code " + std::to_string(code));
  }
}

void ClearOut() {
  const std::string out = g_dir + "/out";
  std::error_code ec;
  fs::remove_all(out, ec);
  if (::mkdir(out.c_str(), 0700) != 0) Fail("mkdir out");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace diascope::platform;
  if (g_dir.empty()) {
    diascope::fuzz::SilenceMessageBoxes();
    g_dir = diascope::fuzz::ScratchDir();
    g_dir.pop_back();
  }
  ClearOut();
  const std::string archive = g_dir + "/archive.zip";
  {
    FILE* f = std::fopen(archive.c_str(), "wb");
    if (!f) Fail("cannot write the archive");
    if (size && std::fwrite(data, 1, size, f) != size) Fail("short write");
    std::fclose(f);
  }

  TZipMaster zip;
  zip.Limits.EntryBytes = kCap;
  // Now and then a file system with room for a few kilobytes only.
  const uint64_t room = size % 3 == 0 ? zip.Limits.FreeSpaceMargin + 4096 : UINT64_MAX;
  zip.FreeSpace = [room](int) { return std::optional<uint64_t>(room); };
  uint64_t bytes_done = 0;
  zip.OnProgress = [&](const ZipProgress& p) {
    if (p.type == ZipProgressType::BytesDone) bytes_done += p.size;
  };
  zip.ExtrBaseDir = g_dir + "/out";
  zip.Password = "diaz";
  zip.SetZipFileName(archive);
  if (zip.ErrCode() != kZipOk && zip.ErrCode() != kZipCannotOpen) Fail("odd open code");
  const std::vector<std::string> entries = zip.EntryNames();
  if (zip.Count() != entries.size()) Fail("count");
  if (zip.ErrCode() == kZipCannotOpen && !entries.empty()) Fail("entries of an archive that did not open");

  // Everything, with the password.
  zip.FSpecArgs = {"*"};
  CheckFolders(entries, zip.Extract(FSpecMatch::Masks));
  // Again without overwriting: what is there stays.
  zip.ExtrOptions = {};
  CheckFolders(entries, zip.Extract(FSpecMatch::Masks));
  // The first entry and a few others by name, without a password,
  // overwriting; then a few masks.
  ClearOut();
  zip.ExtrOptions = {TExtrOption::ExtrOverWrite};
  zip.Password.clear();
  zip.FSpecArgs = {entries.empty() ? std::string("Show.bld") : entries.front(), "*", "PIC.BMP"};
  if (entries.size() > 1) zip.FSpecArgs.push_back(entries.back());
  CheckFolders(entries, zip.Extract(FSpecMatch::Names));
  zip.FSpecArgs = {"*.JPG", "?*.?*"};
  CheckFolders(entries, zip.Extract(FSpecMatch::Masks));
  // Closing and reopening gives the same directory.
  zip.SetZipFileName("");
  if (zip.Count() != 0) Fail("entries after closing");
  if (zip.Extract() != kZipCannotOpen) Fail("extracting with no archive open");
  zip.SetZipFileName(archive);
  if (zip.EntryNames() != entries) Fail("reopening changed the directory");
  (void)bytes_done;
  return 0;
}
