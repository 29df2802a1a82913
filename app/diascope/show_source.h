#pragma once
// The show a subcommand looks at: FILE is a show file, or a program
// carrying a show package, which is unpacked as preview mode unpacks it
// (the show file only) and cleaned up afterwards.
#include <functional>
#include <string>

namespace diascope {
class TSlideShow;
}

namespace diascope::cli {

// Runs `use` on FILE's loaded show and returns its status; 1 (the reason
// on stderr) when no show could be read. A damaged show file is used as
// far as it was read and then also gives 1.
int WithShow(const char* command, const std::string& file, const std::function<int(TSlideShow& show)>& use);

}  // namespace diascope::cli
