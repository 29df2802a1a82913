// diascope dialog setup [--silent 0|1] [--hide 0|1] -o OUT.png
// diascope dialog goto FILE [--select N] [--scroll K] -o OUT.png
//
// Draws a dialog's client area as it first appears, off screen, with the
// same code the windows draw with: the settings dialog with its boxes as
// the settings say (both checked by default), or the Go To Slide dialog
// over FILE's slides with item N (0 the first) selected and focused and
// column K the first one shown.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "arguments.h"
#include "command.h"
#include "platform/graphics/png_io.h"
#include "platform/ui/headless_backend.h"
#include "platform/ui/loop.h"
#include "presentation/go_to_slide_form.h"
#include "shell/setup_form.h"
#include "show_source.h"

namespace diascope::cli {
namespace {

const CommandUsage kDialogUsage{"dialog",
                                "dialog setup [--silent 0|1] [--hide 0|1] -o OUT.png\n"
                                "       diascope dialog goto FILE [--select N] [--scroll K] -o OUT.png"};

struct Job {
  std::string which, file, out;
  platform::SaverSettings settings;
  int select = 0;
  std::optional<int> scroll;
};

std::optional<bool> ParseFlag(const std::string* v) {
  if (!v || (*v != "0" && *v != "1")) return std::nullopt;
  return *v == "1";
}

std::optional<int> ParseCount(const std::string* v) {
  if (!v) return std::nullopt;
  const auto n = parse_integer(*v);
  if (!n || *n < -1 || *n > INT32_MAX) return std::nullopt;
  return static_cast<int>(*n);
}

std::optional<Job> ParseArgs(const std::vector<std::string>& args) {
  Job job;
  ArgumentReader in(args);
  if (in.done()) return std::nullopt;
  job.which = in.next();
  const bool setup = job.which == "setup", go_to = job.which == "goto";
  if (!setup && !go_to) return std::nullopt;
  while (!in.done()) {
    const std::string& a = in.next();
    if (a == "-o") {
      const std::string* v = in.value();
      if (!v || v->empty()) return std::nullopt;
      job.out = *v;
    } else if (setup && (a == "--silent" || a == "--hide")) {
      const std::optional<bool> flag = ParseFlag(in.value());
      if (!flag) return std::nullopt;
      (a == "--silent" ? job.settings.Silent : job.settings.HideMouseCursor) = *flag;
    } else if (go_to && a == "--select") {
      const std::optional<int> n = ParseCount(in.value());
      if (!n) return std::nullopt;
      job.select = *n;
    } else if (go_to && a == "--scroll") {
      const std::optional<int> n = ParseCount(in.value());
      if (!n || *n < 0) return std::nullopt;
      job.scroll = *n;
    } else if (go_to && job.file.empty() && !a.empty() && a[0] != '-') {
      job.file = a;
    } else {
      return std::nullopt;
    }
  }
  if (job.out.empty() || (go_to && job.file.empty())) return std::nullopt;
  return job;
}

// The settings dialog with the settings given, writing nowhere.
class FixedSetup : public TSetup {
 public:
  FixedSetup(ui::Loop& loop, platform::SaverSettings settings) : TSetup(loop, ""), settings_(settings) {}

 protected:
  platform::SaverSettings ReadSettings() override { return settings_; }
  void WriteSettings() override {}

 private:
  platform::SaverSettings settings_;
};

int Write(const std::string& path, const platform::Bitmap& picture) {
  const Status written = platform::write_png(path, picture);
  if (written) return 0;
  std::fprintf(stderr, "diascope dialog: %s: %s\n", path.c_str(), written.error().text.c_str());
  return 1;
}

int RunDialog(const std::vector<std::string>& args) {
  const std::optional<Job> job = ParseArgs(args);
  if (!job) return usage_error(kDialogUsage);
  ui::Loop loop(std::make_unique<ui::HeadlessBackend>());
  if (job->which == "setup") {
    FixedSetup setup(loop, job->settings);
    static_cast<ui::Window&>(setup).Show();
    return Write(job->out, setup.Picture());
  }
  return WithShow("dialog", job->file, [&](TSlideShow& show) {
    TGoToSlideForm form(loop);
    form.Show = &show;
    form.SlideIndex = job->select;
    static_cast<ui::Window&>(form).Show();
    if (job->scroll) {
      form.ImageListBox.SetTopColumn(*job->scroll);
      form.Repaint();
    }
    return Write(job->out, form.Picture());
  });
}

Registration reg({"dialog",
                  "dialog (setup [--silent 0|1] [--hide 0|1] | goto FILE [--select N] [--scroll K]) -o OUT.png : draw "
                  "the settings or the Go To Slide dialog as it first appears",
                  &RunDialog});

}  // namespace
}  // namespace diascope::cli
