#pragma once
// Loads show-file bytes the way the player does, from a file in a private
// temporary folder, and keeps everything a test looks at afterwards.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "document/slide_show.h"
#include "platform/graphics/image_list.h"

namespace diascope::fixtures {

struct Loaded {
  std::unique_ptr<platform::ImageList> thumbnails;
  std::unique_ptr<TSlideShow> show;
  bool result = false;
  std::optional<Error> refused;      // why the load turned the file down
  std::optional<std::string> error;  // the LoadError text, if one was raised
  std::string path;  // the file that was loaded

  int count() const { return show->Slides->Count(); }
  TSlide& slide(int i) const { return *show->Slides->Slide(i); }
};

// A fresh private folder for the calling test, ending in '/'; removed with
// everything in it when the test program ends, if the test has not
// removed it before.
std::string TempFolder();

// Writes the bytes to `file_name` (which may name subfolders) in a fresh
// folder and loads it into a new show with a thumbnail list. The folder is
// removed afterwards.
Loaded LoadBytes(const std::vector<uint8_t>& bytes, const std::string& file_name = "Show.bld");
// Loads the bytes as a file of that name would be, without touching the
// file system; for tests that load many files.
Loaded LoadMemory(const std::vector<uint8_t>& bytes, const std::string& file_name = "/shows/Show.bld");
// Loads an existing path.
Loaded LoadPath(const std::string& path);

}  // namespace diascope::fixtures
