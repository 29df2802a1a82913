// Fuzzes the extraction component on an archive made of the input bytes:
// open, list, and extract by several masks into a folder of its own. The
// harness checks that every file written is a plain entry name inside the
// extraction folder and that nothing is written anywhere else.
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

#include "platform/zip/entry_name.h"

namespace {

namespace fs = std::filesystem;

std::string g_dir;  // holds archive.zip and out/, nothing else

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
    case kZipReadError: break;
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
    char tmpl[] = "/tmp/diascope-fuzz-zip-XXXXXX";
    if (!::mkdtemp(tmpl)) Fail("mkdtemp");
    g_dir = tmpl;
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
  CheckFolders(entries, zip.Extract());
  // Again without overwriting: what is there stays.
  zip.ExtrOptions = {};
  CheckFolders(entries, zip.Extract());
  // The first entry by its name, without a password, overwriting.
  ClearOut();
  zip.ExtrOptions = {TExtrOption::ExtrOverWrite};
  zip.Password.clear();
  zip.FSpecArgs = {entries.empty() ? std::string("Show.bld") : entries.front(), "*.JPG", "?*.?*"};
  CheckFolders(entries, zip.Extract());
  // Closing and reopening gives the same directory.
  zip.SetZipFileName("");
  if (zip.Count() != 0) Fail("entries after closing");
  if (zip.Extract() != kZipCannotOpen) Fail("extracting with no archive open");
  zip.SetZipFileName(archive);
  if (zip.EntryNames() != entries) Fail("reopening changed the directory");
  (void)bytes_done;
  return 0;
}
