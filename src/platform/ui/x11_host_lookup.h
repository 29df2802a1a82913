#pragma once
// What a screen-saver host's window is, asked before the user interface
// opens the display: which window "--root" means, and how large the
// window we are to draw into is (the show is loaded for that size).
//
// "--root": desktops and window managers that cover the root with a window
// of their own mark that window with the __SWM_VROOT property (a "virtual
// root"); a hack that drew on the real root would be hidden under it. So
// the window is the child of the root that carries __SWM_VROOT, else the
// root itself.
//
// Each call works on a short connection of its own to DISPLAY's server,
// whose errors (a window that has just gone) are caught; other
// connections' errors still go to the handler that was there before.
// User-interface thread only.
#include <cstdint>

#include "common/geometry.h"
#include "common/result.h"

namespace diascope::ui {

// Error codes.
inline constexpr int kNoXServer = 1;
inline constexpr int kNoSuchWindow = 2;

Result<uint64_t> ScreenSaverRootWindow();

// The window's size now; an Error when it does not exist.
Result<TSize> ForeignWindowSize(uint64_t window);

}  // namespace diascope::ui
