#pragma once
// The size of the screen in pixels, as the show document reads it for its
// defaults (design size, caption width) and the load's design-size fix-up.
// The display back end sets it when it starts; tools set it from their
// command line, before any show is made. Until then it is 1024 x 768. Read
// on the UI thread.
#include "common/geometry.h"

namespace diascope::platform {

inline constexpr TSize kDefaultScreenSize{1024, 768};

TSize screen_size();
void set_screen_size(TSize size);

}  // namespace diascope::platform
