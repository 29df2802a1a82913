#pragma once
// The show document as one JSON object, for `diascope info` and the
// launcher's diagnostics. Enumerations and sets are their numbers, colours
// numbers, dates full-precision numbers, texts converted to UTF-8.
#include <string>

#include "document/json_writer.h"

namespace diascope {

class TSlideShow;

// The JSON text and a new line after it, handed to `sink` in pieces as it
// is written: the text of a large show is never held whole.
void WriteShowJson(const TSlideShow& show, const JsonSink& sink);

// The same text as one string.
std::string ShowToJson(const TSlideShow& show);

}  // namespace diascope
