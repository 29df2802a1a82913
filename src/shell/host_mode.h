#pragma once
// The saver under a Linux screen-saver host. XScreenSaver starts its hacks
// with "-root" (draw on the root window, or the virtual root a desktop has
// put over it) and its settings' preview with "-window-id ID"; it and
// xsecurelock also hand the window over in the environment variable
// XSCREENSAVER_WINDOW. Each option is taken with one dash or two.
//
// Under a host the show draws into the host's window at the window's size
// and follows its size; the host owns the keyboard, the pointer, locking
// and passwords, so no input ends the show and the pointer is left alone.
// The host ends us with SIGTERM, which removes the extraction folder on its
// way out (as it does in run mode).
//
// No single-instance lock is taken: a host runs one copy of its hack for
// each screen or monitor, all of the same show at once, and the lock would
// leave all but one black. Each copy unpacks into a folder of its own
// instead ("<name>~h<pid>/" in the temporary folder).
//
// The show is the one of `--show FILE` (a program carrying a show package,
// or a plain show file, whose media files are found beside it), else the
// one the program file itself carries, as in run mode.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace diascope {

enum class HostTarget : uint8_t {
  Root,    // the root window or its virtual root
  Window,  // a window named by its id
};

struct HostCommandLine {
  HostTarget target = HostTarget::Root;
  uint64_t window = 0;  // HostTarget::Window
  std::string show;     // empty: the program file itself
};

// What the command line asks for.
struct HostArguments {
  enum class Kind : uint8_t {
    NotHost,  // the screen-saver command line of run mode, preview, settings
    Host,
    Wrong,  // host options that cannot be used; `problem` says why
  };
  Kind kind = Kind::NotHost;
  HostCommandLine line;
  std::string problem;
};

// Host mode is asked for by "--root", "--window-id ID" or "--show FILE",
// and by XSCREENSAVER_WINDOW (`environment_window`, null when unset) when
// there are no arguments at all. Then every argument must be one of those
// options. The window is, first to last: --window-id's, then
// XSCREENSAVER_WINDOW's (it names the window a host made for us, also when
// "-root" is given), then the root's with "--root"; "--show" alone is
// wrong.
HostArguments ReadHostCommandLine(const std::vector<std::string>& args, const char* environment_window);

// A window id: decimal, or hexadecimal after 0x; not 0. None for any other
// text.
std::optional<uint64_t> ParseWindowId(std::string_view text);

// The saver's usage, for wrong host options; and its exit status then.
inline constexpr const char* kSaverUsage =
    "usage: diascope-saver [/s | /p HANDLE | /c | /a]\n"
    "       diascope-saver (--root | --window-id ID) [--show FILE]   (or with XSCREENSAVER_WINDOW set)\n";
inline constexpr int kExitUsage = 64;

// Runs the show in the host's window until the host ends it (SIGTERM) or
// destroys the window. Exit status: 0 when the show ran, 1 when nothing
// could be shown (no X server, no such window, no show).
int HostMain(const HostCommandLine& line, const std::string& program_file);

}  // namespace diascope
