#pragma once
// Presenting a loaded show: the presentation window shown modally on the
// loop's primary display until the user ends the show.
#include <optional>

#include "platform/ui/loop.h"
#include "presentation/slide_prep_form.h"

namespace diascope {

class TSlideShow;
namespace platform {
class TZipMaster;
}

// Numbers the slides, reads the saver settings (with `silent`, when given,
// in place of the Silent setting), starts the sound library unless silent,
// covers the other displays in black (not under a host: see
// PresentationParts::host_window) and shows the presentation window
// until it closes; then everything it started is released. A show without
// slides ends at once. False when the window could not be made (no
// display); the reason is on stderr then.
bool RunShow(ui::Loop& loop, TSlideShow& show, platform::TZipMaster* extractor, const PresentationParts& parts,
             std::optional<bool> silent = std::nullopt);

}  // namespace diascope
