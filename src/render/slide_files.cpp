/*
 * Gets a slide's absent files out of the archive and later removes them. ExtractSlideFiles gathers
 * bare names for one Extract call and returns paths, which DeleteSlideFiles takes once composing
 * is over. A picture or texture already found at the slide's own path is not listed, so it is not
 * deleted.
 */
#include "render/slide_files.h"

#include "common/paths.h"
#include "platform/system/files.h"
#include "platform/system/path_resolver.h"

namespace diascope {
namespace {

bool exists(const std::string& path) {
  return platform::file_kind(platform::ResolveShowPath(path)) != platform::FileKind::Missing;
}

// Strips spaces only, not tabs; an all-blank string becomes empty, which the callers take as no
// file.
std::string trim_blanks(const std::string& s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  const size_t b = s.find_last_not_of(' ');
  return s.substr(a, b - a + 1);
}

}  // namespace

std::vector<std::string> ExtractSlideFiles(const TSlide& slide, platform::TZipMaster& zip, bool with_sounds) {
  std::vector<std::string> names, remembered;
  // An empty base stays empty: a slash added to it would turn "a.bmp" into "/a.bmp", at the root.
  const std::string folder =
      zip.ExtrBaseDir.empty() || zip.ExtrBaseDir.back() == '/' ? zip.ExtrBaseDir : zip.ExtrBaseDir + "/";
  const std::string picture = slide.FileNamePart();
  if (!picture.empty() && !exists(slide.FileName)) {
    names.push_back(picture);
    // Listed before extraction, so the path is returned even if the file never comes out.
    remembered.push_back(folder + picture);
  }
  if (slide.Background->Use_Texture) {
    const std::string t = trim_blanks(slide.Background->Texture);
    const std::string name = FileNamePart(t);
    if (!name.empty() && !exists(t)) {
      names.push_back(name);
      remembered.push_back(folder + name);
    }
  }
  if (with_sounds) {
    for (const TSlideSound* sound : {slide.ForeSound.get(), slide.BackSound.get()}) {
      if (!sound->Play_Sound) continue;
      const std::string name = trim_blanks(sound->FileNamePart());
      // Sounds are not added to remembered, so they stay on disk after DeleteSlideFiles.
      if (!name.empty() && !exists(sound->FileName)) names.push_back(name);
    }
  }
  if (!names.empty()) {
    // By name only: a picture named "*" is a file called "*", not every
    // file of the archive.
    zip.FSpecArgs = names;
    zip.Extract(platform::FSpecMatch::Names);  // errors ignored: the composition copes with missing files
  }
  return remembered;
}

void DeleteSlideFiles(const std::vector<std::string>& files) {
  for (const std::string& f : files) platform::remove_file(platform::ResolveShowPath(f));
}

}  // namespace diascope
