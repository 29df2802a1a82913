// diascope preview FILE [--size WxH] [--tick N] -o OUT.png
//
// The preview of FILE's show (a show file or a program carrying a package)
// as it stands in a host window of WxH (default 152x112) after N steps of
// its one-second timer (0: the first picture), run off screen on virtual
// time with the code the preview mode runs.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "arguments.h"
#include "command.h"
#include "document/slide_show.h"
#include "platform/graphics/png_io.h"
#include "platform/ui/headless_backend.h"
#include "platform/ui/loop.h"
#include "shell/preview_form.h"
#include "show_source.h"

namespace diascope::cli {
namespace {

const CommandUsage kPreviewUsage{"preview", "preview FILE [--size WxH] [--tick N] -o OUT.png"};

// The host window the picture is drawn for; any id will do off screen.
constexpr uint64_t kHostWindow = 1;

struct Job {
  std::string file, out;
  TSize size{152, 112};
  int64_t ticks = 0;
};

std::optional<Job> ParseArgs(const std::vector<std::string>& args) {
  Job job;
  ArgumentReader in(args);
  while (!in.done()) {
    const std::string& a = in.next();
    const bool takes_value = a == "-o" || a == "--size" || a == "--tick";
    const std::string* v = takes_value ? in.value() : nullptr;
    if (a == "-o" && v && !v->empty()) {
      job.out = *v;
    } else if (a == "--size" && v) {
      const std::optional<TSize> size = parse_image_size(*v);
      if (!size) return std::nullopt;
      job.size = *size;
    } else if (a == "--tick" && v) {
      const auto n = parse_integer(*v);
      // Steps a whole day of previewing at most.
      if (!n || *n < 0 || *n > 86400) return std::nullopt;
      job.ticks = *n;
    } else if (job.file.empty() && !a.empty() && a[0] != '-') {
      job.file = a;
    } else {
      return std::nullopt;
    }
  }
  if (job.file.empty() || job.out.empty()) return std::nullopt;
  return job;
}

int RunPreviewCommand(const std::vector<std::string>& args) {
  const std::optional<Job> job = ParseArgs(args);
  if (!job) return usage_error(kPreviewUsage);
  return WithShow("preview", job->file, [&](TSlideShow& show) {
    if (show.Slides->Count() == 0) {
      std::fprintf(stderr, "diascope preview: %s: the show has no slides\n", job->file.c_str());
      return 1;
    }
    ui::HeadlessOptions options;
    options.host_size = job->size;
    auto backend = std::make_unique<ui::HeadlessBackend>(options);
    ui::HeadlessBackend& headless = *backend;
    ui::Loop loop(std::move(backend));
    TScreenSaverPreviewForm form(loop, kHostWindow, show);
    int status = 0;
    // Half a second after the Nth step, the picture it drew is on the window.
    headless.ScheduleAction(static_cast<double>(job->ticks) * kPreviewInterval + kPreviewInterval / 2.0, [&] {
      const Status written = platform::write_png(job->out, headless.WindowPicture(form.Id()));
      if (!written) {
        std::fprintf(stderr, "diascope preview: %s: %s\n", job->out.c_str(), written.error().text.c_str());
        status = 1;
      }
      form.Close();
    });
    loop.RunModal(form);
    return status;
  });
}

Registration reg({"preview", "preview FILE [--size WxH] [--tick N] -o OUT.png : the preview's picture after N steps",
                  &RunPreviewCommand});

}  // namespace
}  // namespace diascope::cli
