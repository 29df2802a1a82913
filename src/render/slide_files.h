#pragma once
// The files a slide needs on disk while it is composed. In a packaged show
// they stay in the archive until a slide asks for them: before composing,
// the missing picture and texture (and, for a slide about to play, its
// sounds) are extracted in one call into the extraction folder, each by its
// exact name (without regard to case); afterwards the picture and texture
// are deleted again, so the folder holds at most one slide's pictures at a
// time.
#include <string>
#include <vector>

#include "document/slide.h"
#include "platform/zip/zip_master.h"

namespace diascope {

// Extracts what the slide needs and is not on disk; returns the picture and
// texture files to delete after composing. Extraction errors are ignored:
// a file that did not come out simply is not there when composing.
std::vector<std::string> ExtractSlideFiles(const TSlide& slide, platform::TZipMaster& zip, bool with_sounds);

// Deletes the files ExtractSlideFiles named, found without regard to case.
void DeleteSlideFiles(const std::vector<std::string>& files);

}  // namespace diascope
