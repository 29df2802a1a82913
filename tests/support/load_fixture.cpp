#include "load_fixture.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>

#include "document/load_error.h"
#include "show_writer.h"

namespace diascope::fixtures {

std::string TempFolder() {
  static std::atomic<int> counter{0};
  const char* base = std::getenv("TMPDIR");
  std::string folder = std::string(base && *base ? base : "/tmp") + "/diascope-test-" + std::to_string(getpid()) + "-" +
                       std::to_string(counter++) + "/";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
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
