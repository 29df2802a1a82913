#include "load_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "document/load_error.h"
#include "show_writer.h"

namespace diascope::fixtures {

namespace {

// The folders made for the tests of this process, removed when it ends, so
// that a test that stops half way leaves nothing behind either. A child
// the test forked leaves them to its parent.
class MadeFolders {
 public:
  ~MadeFolders() {
    if (getpid() != owner_) return;
    std::error_code ec;
    for (const std::string& folder : folders_) std::filesystem::remove_all(folder, ec);
  }
  void Add(std::string folder) {
    const std::lock_guard<std::mutex> hold(mutex_);
    folders_.push_back(std::move(folder));
  }

 private:
  const pid_t owner_ = getpid();
  std::mutex mutex_;
  std::vector<std::string> folders_;
};

}  // namespace

std::string TempFolder() {
  static MadeFolders made;
  const char* base = std::getenv("TMPDIR");
  std::string folder = std::string(base && *base ? base : "/tmp") + "/diascope-test-XXXXXX";
  if (!mkdtemp(folder.data())) std::abort();
  made.Add(folder);
  return folder + "/";
}

namespace {

Loaded Load(const std::string& path, const std::vector<uint8_t>* bytes) {
  Loaded l;
  l.path = path;
  l.thumbnails = std::make_unique<platform::ImageList>();
  l.show = std::make_unique<TSlideShow>(nullptr, l.thumbnails.get());
  try {
    const Status status = bytes ? l.show->LoadFromBytes(path, *bytes) : l.show->LoadFromFile(path);
    l.result = status.ok();
    if (!status) l.refused = status.error();
  } catch (const LoadError& e) {
    l.error = e.what();
  }
  return l;
}

}  // namespace

Loaded LoadPath(const std::string& path) { return Load(path, nullptr); }
Loaded LoadMemory(const std::vector<uint8_t>& bytes, const std::string& file_name) { return Load(file_name, &bytes); }

Loaded LoadBytes(const std::vector<uint8_t>& bytes, const std::string& file_name) {
  const std::string folder = TempFolder();
  const std::string path = folder + file_name;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  WriteBytes(path, bytes);
  Loaded l = LoadPath(path);
  std::filesystem::remove_all(folder);
  return l;
}

}  // namespace diascope::fixtures
