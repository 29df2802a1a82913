// Fuzzes the launcher in preview mode on a program file made from the
// input. Each input runs with its own temporary folder (TMPDIR); afterwards
// the harness checks that nothing was written outside the extraction
// folder, that the program file is untouched, and that however the run
// ended the extraction folder is gone.
//
// Input: the first byte picks the form of the program file.
//   even: the rest of the input is the whole program file;
//   odd:  the rest is a ZIP archive, packed behind a 128-byte Windows stub
//         with a library block of (second byte % 32) bytes, as a real
//         program file carries it.
// The preview runner extracts every entry on demand, as a preview that
// shows all slides would, under a small entry cap.
#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "document/slide_show.h"
#include "fuzz_support.h"
#include "package/play_free_standing_form.h"

namespace {

namespace fs = std::filesystem;

std::string g_root;  // the harness's own tree, made once
uint64_t g_run = 0;

void Fail(const std::string& what) {
  std::fprintf(stderr, "launcher check failed: %s\n", what.c_str());
  std::abort();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) Fail("cannot write " + path);
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) Fail("short write");
  std::fclose(f);
}

std::string ReadFile(const std::string& path) {
  std::string out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return out;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  std::fclose(f);
  return out;
}

// Every path below `folder`, relative, as "name" or "dir/name".
std::vector<std::string> Tree(const std::string& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, fs::directory_options::none, ec), end; !ec && it != end;
       it.increment(ec))
    out.push_back(fs::relative(it->path(), folder).string());
  return out;
}

void PutU32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
}

std::string PackagedProgram(const std::string& library, const std::string& archive) {
  std::string p(128, '\0');
  p[0] = 'M';
  p[1] = 'Z';
  PutU32(p, 48, static_cast<uint32_t>(p.size()));
  p += std::string(8, '\0');
  std::string len(4, '\0');
  PutU32(len, 0, static_cast<uint32_t>(library.size()));
  p += len + library;
  PutU32(len, 0, static_cast<uint32_t>(archive.size()));
  p += len + archive;
  return p;
}

void Setup() {
  g_root = diascope::fuzz::ScratchDir();
  g_root.pop_back();
  for (const char* d : {"/config", "/runtime", "/cwd"})
    if (::mkdir((g_root + d).c_str(), 0700) != 0) Fail("mkdir");
  ::setenv("XDG_CONFIG_HOME", (g_root + "/config").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", (g_root + "/runtime").c_str(), 1);
  if (::chdir((g_root + "/cwd").c_str()) != 0) Fail("chdir");
  // Boxes and warnings go nowhere: the launcher shows a box only for an
  // unreadable program.
  diascope::fuzz::SilenceMessageBoxes();
}

constexpr uint64_t kCap = 1 << 20;  // the entry cap of the run

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace diascope;
  if (g_root.empty()) Setup();
  if (size < 1) return 0;

  const std::string run = g_root + "/run" + std::to_string(g_run++);
  const std::string tmp = run + "/tmp/";
  const std::string prog_dir = run + "/prog/";
  if (::mkdir(run.c_str(), 0700) != 0 || ::mkdir(tmp.c_str(), 0700) != 0 || ::mkdir(prog_dir.c_str(), 0700) != 0)
    Fail("mkdir run");
  ::setenv("TMPDIR", tmp.c_str(), 1);

  std::string program;
  if (data[0] % 2 == 0) {
    program.assign(reinterpret_cast<const char*>(data + 1), size - 1);
  } else {
    const size_t library = size > 1 ? data[1] % 32 : 0;
    const size_t skip = size > 1 ? 2 : 1;
    program = PackagedProgram(std::string(library, 'L'),
                              std::string(reinterpret_cast<const char*>(data + skip), size - skip));
  }
  const std::string program_file = prog_dir + "Show.scr";
  WriteFile(program_file, program);

  bool preview_ran = false;
  ShowRunners runners;
  runners.RunPreview = [&](TSlideShow&, platform::TZipMaster& zip) {
    preview_ran = true;
    zip.FSpecArgs = {"*"};
    (void)zip.Extract(platform::FSpecMatch::Masks);
    for (const std::string& name : Tree(tmp + "Show~p")) {
      std::error_code ec;
      const uintmax_t bytes = fs::file_size(tmp + "Show~p/" + name, ec);
      if (!ec && bytes > kCap) Fail("larger than the entry cap: " + name);
    }
  };
  runners.RunShow = [](TSlideShow&, platform::TZipMaster&) { Fail("run mode in a preview"); };

  LaunchOutcome outcome;
  {
    TPlayFreeStandingForm launcher(runners);
    launcher.Preview = true;
    launcher.ZipMaster1.Limits.EntryBytes = kCap;
    outcome = launcher.PrepareAndRun(program_file);
  }

  // DIASCOPE_FUZZ_TRACE=1 shows how each input ended, to see what a
  // corpus reaches.
  if (std::getenv("DIASCOPE_FUZZ_TRACE"))
    std::fprintf(stderr, "outcome %d, preview %s\n", static_cast<int>(outcome), preview_ran ? "ran" : "not run");
  if (ReadFile(program_file) != program) Fail("the program file changed");
  if (Tree(prog_dir) != std::vector<std::string>{"Show.scr"}) Fail("something was written beside the program");
  if (!Tree(g_root + "/cwd").empty()) Fail("something was written into the current folder");
  if (!Tree(g_root + "/config").empty() || !Tree(g_root + "/runtime").empty())
    Fail("something was written into the settings or runtime folder");
  const std::vector<std::string> left = Tree(tmp);
  switch (outcome) {
    case LaunchOutcome::Shown:
    case LaunchOutcome::NotShown:
    case LaunchOutcome::LoadRaised:
    case LaunchOutcome::SilentFailure:
      if (!left.empty()) Fail("the extraction folder is left behind: " + left.front());
      if (outcome == LaunchOutcome::Shown && !preview_ran) Fail("shown without the preview");
      break;
    case LaunchOutcome::ProgramFileError:
    case LaunchOutcome::FolderNotSafe: Fail("the program or its folder was refused"); break;
  }
  std::error_code ec;
  fs::remove_all(run, ec);
  return 0;
}
