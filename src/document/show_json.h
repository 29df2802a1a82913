#pragma once
// The show document as one JSON object, for `diascope info` and the
// launcher's diagnostics. Enumerations and sets are their numbers, colours
// numbers, dates full-precision numbers, texts converted to UTF-8.
#include <string>

namespace diascope {

class TSlideShow;

std::string ShowToJson(const TSlideShow& show);

}  // namespace diascope
