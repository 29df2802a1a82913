/*
 * Gives each test a private folder tree and environment, and builds the files that the tests feed
 * to the code under test. SetUp makes the tree and points four environment variables into it;
 * TearDown first puts the saved values back and then deletes the tree. MakeZip goes through
 * RunCommand, which collects the captured output with ReadFile, and Quote guards the paths put
 * into a command line. PackagedProgram uses PutU32 for its lengths and offset.
 */
#include "package_fixture.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace diascope::testing {

void PackageTest::SetUp() {
  const char* base = std::getenv("TMPDIR");
  std::string templ = std::string(base && *base ? base : "/tmp") + "/diascope-pkg-test-XXXXXX";
  ASSERT_NE(::mkdtemp(templ.data()), nullptr);
  // mkdtemp has replaced the Xs in place. root_ is set only once that worked, so after a failure
  // TearDown, which gtest still runs, finds it empty and deletes nothing.
  root_ = templ;
  tmp_ = root_ + "/tmp/";
  config_ = root_ + "/config/";
  run_ = root_ + "/run/";
  cache_ = root_ + "/cache/";
  work_ = root_ + "/work/";
  for (const std::string& d : {tmp_, config_, run_, cache_, work_}) ASSERT_EQ(::mkdir(d.c_str(), 0700), 0) << d;
  for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
           {"TMPDIR", tmp_}, {"XDG_CONFIG_HOME", config_}, {"XDG_RUNTIME_DIR", run_}, {"XDG_CACHE_HOME", cache_}}) {
    const char* old = std::getenv(name.c_str());
    // was_set keeps an unset variable apart from an empty one, so that TearDown can unset it
    // again.
    saved_.push_back({name, old != nullptr, old ? old : ""});
    ::setenv(name.c_str(), value.c_str(), 1);
  }
}

void PackageTest::TearDown() {
  for (const SavedEnv& s : saved_) {
    if (s.was_set)
      ::setenv(s.name.c_str(), s.value.c_str(), 1);
    else
      ::unsetenv(s.name.c_str());
  }
  if (!root_.empty()) {
    // Folders left read-only by a test must not stop the removal.
    std::error_code ec;
    // The iterator enters a folder on increment, so the chmod comes in time for the folder to be
    // read. Links are left out because chmod follows them and could change a folder outside the
    // tree.
    for (auto it = std::filesystem::recursive_directory_iterator(root_, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
      if (!it->is_symlink() && it->is_directory()) ::chmod(it->path().c_str(), 0700);
    std::filesystem::remove_all(root_, ec);
  }
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

// A missing file gives an empty string, just as an empty file does.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

int CodeOf(const Status& status) { return status ? 0 : status.error().code; }

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> ListFolder(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> ListTree(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    names.push_back(std::filesystem::relative(it->path(), folder).string());
  std::sort(names.begin(), names.end());
  return names;
}

// it's becomes 'it'\''s': close the quotes, add an escaped quote, open them again.
std::string Quote(const std::string& arg) {
  std::string q = "'";
  for (char c : arg) {
    if (c == '\'')
      q += "'\\''";
    else
      q += c;
  }
  return q + "'";
}

CommandResult RunCommand(const std::string& command_line, const std::string& capture_folder) {
  std::string out_name = capture_folder + "/command-out-XXXXXX";
  std::string err_name = capture_folder + "/command-err-XXXXXX";
  const int out_fd = ::mkstemp(out_name.data());
  const int err_fd = ::mkstemp(err_name.data());
  CommandResult r;
  if (out_fd < 0 || err_fd < 0) return r;
  ::close(out_fd);
  ::close(err_fd);
  // The parentheses make a subshell, so the redirections cover a whole line such as "cd x && zip
  // y" and not just its last command.
  const std::string full = "(" + command_line + ") >" + Quote(out_name) + " 2>" + Quote(err_name);
  const int st = std::system(full.c_str());
  if (WIFEXITED(st))
    r.status = WEXITSTATUS(st);
  else if (WIFSIGNALED(st))
    r.status = 128 + WTERMSIG(st);
  r.out = ReadFile(out_name);
  r.err = ReadFile(err_name);
  ::unlink(out_name.c_str());
  ::unlink(err_name.c_str());
  return r;
}

void MakeZip(const std::string& folder, const std::string& archive, const std::vector<std::string>& names,
             const std::string& options) {
  // options stays unquoted so that the shell splits it into words. After the cd, a relative
  // archive path is taken from folder. zip adds to an archive that already exists.
  std::string cmd = "cd " + Quote(folder) + " && zip -q -X -D " + options + " " + Quote(archive);
  for (const std::string& n : names) cmd += " " + Quote(n);
  const CommandResult r = RunCommand(cmd, folder);
  ASSERT_EQ(r.status, 0) << cmd << "\n" << r.err;
}

// Little-endian and in place, so s must already hold at + 4 bytes. 300 is stored as 2C 01 00 00.
void PutU32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
}

// stub_size must be at least 52, so that the offset in bytes 48 to 51 falls inside the stub. With
// 128 and an empty library, L1 is at 136, L2 at 140 and the archive at 144.
std::string PackagedProgram(const std::string& library, const std::string& archive, size_t stub_size) {
  std::string file(stub_size, '\0');
  file[0] = 'M';
  file[1] = 'Z';
  std::string len(4, '\0');
  file += std::string(8, 'z');
  PutU32(len, 0, static_cast<uint32_t>(library.size()));
  file += len + library;
  PutU32(len, 0, static_cast<uint32_t>(archive.size()));
  file += len + archive;
  PutU32(file, 48, static_cast<uint32_t>(stub_size));
  return file;
}

}  // namespace diascope::testing
