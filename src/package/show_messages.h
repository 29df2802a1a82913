#pragma once
// The message boxes of a show load. The show returns what went wrong; the
// launcher and the tools show it here, in the system's words: "Missing
// File" with the error icon, a file that is not a show file with the
// exclamation beep and the program's title as caption, a full thumbnail
// list as "Thumbnail Capacity Exceeded".
#include <string>

#include "common/result.h"

namespace diascope {

class TSlideShow;

// Shows the box of one Error the show returned (an Error of another code
// goes out under the "Error" caption).
void ReportShowError(const Error& error);

// Shows the show's pending notices, oldest first, and clears them.
void ReportShowNotices(TSlideShow& show);

// LoadFromFile, with its messages shown as the system shows them: the
// notices met while reading, then the reason a file was turned down. A
// damaged record still raises LoadError (after the notices).
Status LoadShowReporting(TSlideShow& show, const std::string& file);

}  // namespace diascope
