#pragma once
// Loading the FILE of `simulate` and `export` as the player does, for a
// presentation on the headless back end.
#include <functional>
#include <string>

namespace diascope {
class TSlideShow;
namespace platform {
class TZipMaster;
}
}  // namespace diascope

namespace diascope::cli {

using PresentFn = std::function<void(TSlideShow& show, platform::TZipMaster* extractor)>;

// Hands the show of `file` to `present`: a show file, or a program carrying
// a show package (unpacked into a folder of this run's own, `<name>~<pid>/`
// in the temporary folder, then cleaned up as in run mode; `extractor` is
// its extraction component). A damaged show is presented as far as it was
// read. Returns 0; 1 when no show could be loaded (the reason is on stderr,
// after "diascope COMMAND: " where it is ours); 2 for a damaged show.
int PresentFile(const char* command, const std::string& file, const PresentFn& present);

}  // namespace diascope::cli
