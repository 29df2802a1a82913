/*
 * Turns a screen-saver host's command line and environment into a window to draw in and a show
 * file, then plays the show in that window. ReadHostCommandLine settles the arguments first and
 * yields one of three kinds: not host mode, host mode, or wrong with a reason. HostMain takes the
 * line of a host result, finds the window and its size, sets up the display loop, and loads the
 * show either from a package or as a plain file. Both ways end in the same RunShow call, whose
 * result becomes the exit status.
 */
#include "shell/host_mode.h"

#include <unistd.h>

#include <cstdio>
#include <memory>

#include "document/load_error.h"
#include "document/slide_show.h"
#include "package/package_layout.h"
#include "package/play_free_standing_form.h"
#include "package/show_messages.h"
#include "platform/graphics/image_list.h"
#include "platform/system/performance_settings.h"
#include "platform/system/program_names.h"
#include "platform/system/screen.h"
#include "platform/ui/loop.h"
#include "platform/ui/sdl_backend.h"
#include "platform/ui/x11_host_lookup.h"
#include "presentation/run_show.h"
#include "shell/saver_main.h"

namespace diascope {
namespace {

// "-name" and "--name" are the same option, as hacks take them.
std::string_view OptionName(std::string_view arg) {
  // The result is a view into the argument, so it lives no longer than that string. Text without a
  // dash, and a lone "-", give an empty name, which matches no option.
  if (arg.size() > 2 && arg.substr(0, 2) == "--") return arg.substr(2);
  if (arg.size() > 1 && arg[0] == '-') return arg.substr(1);
  return {};
}

HostArguments Wrong(std::string problem) {
  HostArguments out;
  out.kind = HostArguments::Kind::Wrong;
  out.problem = std::move(problem);
  return out;
}

int NotShown(const std::string& why) {
  std::fprintf(stderr, "diascope-saver: %s\n", why.c_str());
  return kExitNotShown;
}

}  // namespace

// A bare "0x" is too short for the prefix test, so it is read as decimal and refused at the "x".
std::optional<uint64_t> ParseWindowId(std::string_view text) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (const char c : text) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) return std::nullopt;
    // Tests before multiplying, since unsigned arithmetic would wrap silently to some other id. In
    // decimal, 18446744073709551615 passes: the last digit 5 allows a value up to
    // 1844674407370955161. With a last digit of 6 the limit is one lower, so the number is
    // refused.
    if (value > (UINT64_MAX - static_cast<uint64_t>(digit)) / static_cast<uint64_t>(base)) return std::nullopt;
    value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
  }
  if (value == 0) return std::nullopt;
  return value;
}

HostArguments ReadHostCommandLine(const std::vector<std::string>& args, const char* environment_window) {
  // A variable that is set but empty counts as unset.
  const bool from_environment = environment_window && *environment_window;
  bool asked = false;
  for (const std::string& a : args) {
    const std::string_view name = OptionName(a);
    if (name == "root" || name == "window-id" || name == "show") asked = true;
  }
  // With arguments such as "/s" the variable alone does not select host mode; the default result,
  // NotHost, goes back.
  if (!asked && !(args.empty() && from_environment)) return {};

  HostArguments out;
  out.kind = HostArguments::Kind::Host;
  bool root = false;
  std::optional<uint64_t> window;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view name = OptionName(args[i]);
    if (name == "root") {
      root = true;
    } else if (name == "window-id" || name == "show") {
      if (i + 1 >= args.size()) return Wrong(args[i] + " needs a value");
      const std::string& value = args[++i];
      if (name == "show") {
        if (value.empty()) return Wrong("--show needs a file");
        out.line.show = value;
      } else if (!(window = ParseWindowId(value))) {
        return Wrong("not a window id: " + value);
      }
    } else {
      return Wrong("unknown argument: " + args[i]);
    }
  }
  // The variable is parsed only when no id was given, so a malformed one does no harm beside
  // --window-id but is an error beside --root.
  if (!window && from_environment) {
    window = ParseWindowId(environment_window);
    if (!window) return Wrong(std::string("XSCREENSAVER_WINDOW is not a window id: ") + environment_window);
  }
  if (window) {
    out.line.target = HostTarget::Window;
    out.line.window = *window;
  } else if (root) {
    out.line.target = HostTarget::Root;
  } else {
    return Wrong("--show needs --root, --window-id ID or XSCREENSAVER_WINDOW");
  }
  return out;
}

int HostMain(const HostCommandLine& line, const std::string& program_file) {
  const std::string show_file = line.show.empty() ? program_file : line.show;
  const bool packaged = CarriesPackage(show_file);
  if (line.show.empty() && !packaged) return NotShown(program_file + " carries no show; name one with --show FILE");
  // The show's file names the settings, as the program file does in run
  // mode.
  platform::SetProgramFile(show_file);

  uint64_t window = line.window;
  if (line.target == HostTarget::Root) {
    const Result<uint64_t> root = ui::ScreenSaverRootWindow();
    if (!root) return NotShown(root.error().text);
    window = *root;
  }
  const Result<TSize> size = ui::ForeignWindowSize(window);
  if (!size) return NotShown(size.error().text);
  Result<std::unique_ptr<ui::Backend>> backend = ui::MakeSdlBackend();
  if (!backend) return NotShown("no display for the presentation: " + backend.error().text);
  ui::Loop loop(std::move(backend).value());
  // The host's window is the screen the show is loaded for.
  platform::set_screen_size(*size);

  // Declared before the parts that point to it, so it outlives them.
  RowPool pool(platform::ReadFrameThreads());
  PresentationParts parts;
  parts.host_window = window;
  parts.pool = &pool;
  // Stays false unless the callback below runs, so a package that never reaches its show counts as
  // not shown.
  bool shown = false;
  auto present = [&](TSlideShow& show, platform::TZipMaster* zip) { shown = RunShow(loop, show, zip, parts); };
  if (packaged) {
    ShowRunners runners;
    runners.RunShow = [&](TSlideShow& show, platform::TZipMaster& zip) { present(show, &zip); };
    TPlayFreeStandingForm launcher(runners);
    // The process id keeps copies running at once apart: process 4711 gets "~h4711/".
    launcher.FolderSuffix = "~h" + std::to_string(::getpid()) + "/";
    launcher.PrepareAndRun(show_file);
  } else {
    // The show is given this list's address, so the list is declared first and destroyed last.
    platform::ImageList thumbnails;
    TSlideShow show(nullptr, &thumbnails);
    try {
      // A file that is no show has had its message.
      if (!LoadShowReporting(show, show_file)) return kExitNotShown;
    } catch (const LoadError& e) {
      // A damaged show is not shown, as in run mode.
      return NotShown(e.what());
    }
    present(show, nullptr);
  }
  return shown ? kExitDone : kExitNotShown;
}

}  // namespace diascope
