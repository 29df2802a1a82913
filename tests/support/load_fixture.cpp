/*
 * Loads a show from a path or from bytes and gathers the outcome in one Loaded. LoadPath and
 * LoadMemory go straight to Load; LoadBytes first writes a real file into a folder from
 * TempFolder. Those folders sit in one static list behind a mutex.
 */
#include "load_fixture.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "document/load_error.h"
#include "scratch_folder.h"
#include "show_writer.h"

namespace diascope::fixtures {

std::string TempFolder() {
  // Kept until the test program ends, so that a test that stops half way
  // leaves nothing behind either.
  static std::mutex mutex;
  // A ScratchFolder can be neither copied nor moved, so the growing vector holds pointers.
  static std::vector<std::unique_ptr<ScratchFolder>> made;
  const std::lock_guard<std::mutex> hold(mutex);
  made.push_back(std::make_unique<ScratchFolder>("diascope-test-"));
  return made.back()->path();
}

namespace {

Loaded Load(const std::string& path, const std::vector<uint8_t>* bytes) {
  Loaded l;
  l.path = path;
  l.thumbnails = std::make_unique<platform::ImageList>();
  // The show gets a plain pointer to a list that Loaded owns. Loaded declares the list first, so
  // the show is destroyed before it.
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
  // The static list still holds this folder; its later removal simply finds nothing.
  std::filesystem::remove_all(folder);
  return l;
}

}  // namespace diascope::fixtures
