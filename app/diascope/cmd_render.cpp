// diascope render FILE --slide N [--size WxH] [--under PNG] [--now "YYYY-MM-DD hh:mm:ss"] -o OUT.png
// diascope render FILE --sheet [--size WxH] [--now ...] -o OUT.png
//
// Composes a slide as the presentation would (style sheet applied, slide
// numbers 1 to N) and writes it as a PNG; with --sheet, every slide at
// 320 x 240 in a grid with its number under it. FILE is a show file or a
// program carrying a show package: then the show is unpacked as a run of the
// screen saver unpacks it (fonts installed), each slide's picture and
// texture are extracted when the slide is composed and deleted afterwards,
// and the extraction folder is removed at the end.
#include <algorithm>
#include <climits>
#include <clocale>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "arguments.h"
#include "command.h"
#include "common/datetime.h"
#include "document/load_error.h"
#include "document/slide_show.h"
#include "package/package_layout.h"
#include "package/play_free_standing_form.h"
#include "package/show_messages.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/image_list.h"
#include "platform/graphics/png_io.h"
#include "platform/graphics/system_colors.h"
#include "platform/system/screen.h"
#include "platform/text/draw_text.h"
#include "platform/text/font_face.h"
#include "render/caption_draw.h"
#include "render/compose_slide.h"
#include "render/slide_files.h"

namespace diascope::cli {
namespace {

using platform::Bitmap;

// A contact sheet: cells of 320 x 240, at most this many slides (the
// first ones), so that a huge show still gives a sheet of bounded size.
constexpr int kCellWidth = 320, kCellHeight = 240, kLabelHeight = 22, kGap = 8, kSheetColumns = 5;
constexpr int kMaxSheetSlides = 300;
constexpr uint32_t kSheetGround = 0x202020;

struct Job {
  std::string file, out, under;
  int slide = 0;
  bool sheet = false;
  TSize size{1024, 768};
  std::optional<TDateTime> now;
};

const CommandUsage kRenderUsage{
    "render",
    "render FILE --slide N [--size WxH] [--under PNG] [--now \"YYYY-MM-DD hh:mm:ss\"] -o OUT.png\n"
    "       diascope render FILE --sheet [--size WxH] [--now \"YYYY-MM-DD hh:mm:ss\"] -o OUT.png"};

std::optional<TDateTime> ParseNow(const std::string& s) {
  CivilDate d;
  CivilTime t;
  char extra = 0;
  if (std::sscanf(s.c_str(), "%d-%d-%d %d:%d:%d%c", &d.year, &d.month, &d.day, &t.hour, &t.minute, &t.second, &extra) !=
      6)
    return std::nullopt;
  return EncodeDateTime(d, t);
}

std::optional<Job> ParseArgs(const std::vector<std::string>& args) {
  Job job;
  ArgumentReader in(args);
  while (!in.done()) {
    const std::string& a = in.next();
    if (a == "--sheet") {
      job.sheet = true;
      continue;
    }
    const bool takes_value = a == "--slide" || a == "--size" || a == "--under" || a == "--now" || a == "-o";
    const std::string* v = takes_value ? in.value() : nullptr;
    if (a == "--slide" && v) {
      const auto n = parse_integer(*v);
      if (!n || *n < 1 || *n > INT32_MAX) return std::nullopt;
      job.slide = static_cast<int>(*n);
    } else if (a == "--size" && v) {
      const auto size = parse_image_size(*v);
      if (!size) return std::nullopt;
      job.size = *size;
    } else if (a == "--under" && v) {
      job.under = *v;
    } else if (a == "--now" && v) {
      job.now = ParseNow(*v);
      if (!job.now) return std::nullopt;
    } else if (a == "-o" && v) {
      job.out = *v;
    } else if (job.file.empty() && !a.empty() && a[0] != '-') {
      job.file = a;
    } else {
      return std::nullopt;
    }
  }
  if (job.file.empty() || job.out.empty() || job.sheet == (job.slide > 0)) return std::nullopt;
  if (job.sheet && !job.under.empty()) return std::nullopt;
  return job;
}

// Composes slide `index` (0-based) into `target`, extracting its files from
// the package first when there is one. False, with a message, when the
// composition failed; the target then keeps what it had.
bool Compose(TSlideShow& show, int index, platform::TZipMaster* zip, Bitmap& target) {
  const TSlide& slide = *show.Slides->Slide(index);
  TSlide working;
  ApplyStyleSheet(working, slide, *show.StyleSheet);
  std::vector<std::string> extracted;
  if (zip) extracted = ExtractSlideFiles(working, *zip, false);
  std::optional<std::string> failure;
  try {
    if (const Status composed = ComposeSlide(working, show.DesignSize, target); !composed)
      failure = composed.error().text;
  } catch (const std::exception& e) {
    failure = e.what();
  }
  if (failure) std::fprintf(stderr, "diascope render: slide %d: %s\n", index + 1, failure->c_str());
  DeleteSlideFiles(extracted);
  return !failure;
}

bool Write(const std::string& path, const Bitmap& bitmap) {
  const Status written = platform::write_png(path, bitmap);
  if (written) return true;
  std::fprintf(stderr, "diascope render: %s: %s\n", path.c_str(), written.error().text.c_str());
  return false;
}

int RenderSlide(TSlideShow& show, platform::TZipMaster* zip, const Job& job) {
  const int count = show.Slides->Count();
  if (job.slide > count) {
    std::fprintf(stderr, "diascope render: %s has %d slide%s\n", job.file.c_str(), count, count == 1 ? "" : "s");
    return 1;
  }
  Bitmap target(job.size.Width, job.size.Height);
  if (!job.under.empty()) {
    const Result<Bitmap> under = platform::read_png(job.under);
    if (!under) {
      std::fprintf(stderr, "diascope render: %s: %s\n", job.under.c_str(), under.error().text.c_str());
      return 1;
    }
    platform::Canvas canvas(target);
    canvas.StretchDraw({0, 0, job.size.Width, job.size.Height}, *under);
  }
  const bool ok = Compose(show, job.slide - 1, zip, target);
  if (!Write(job.out, target)) return 1;
  return ok ? 0 : 1;
}

int RenderSheet(TSlideShow& show, platform::TZipMaster* zip, const Job& job) {
  const int count = show.Slides->Count();
  const int shown = std::min(count, kMaxSheetSlides);
  if (count > shown) std::fprintf(stderr, "diascope render: the sheet shows slides 1 to %d of %d\n", shown, count);
  const int columns = std::max(1, std::min(shown, kSheetColumns));
  const int rows = std::max(1, (shown + columns - 1) / columns);
  const int pitch_x = kCellWidth + kGap, pitch_y = kCellHeight + kLabelHeight + kGap;
  Bitmap sheet(kGap + columns * pitch_x, kGap + rows * pitch_y);
  platform::Canvas canvas(sheet);
  canvas.Brush = {platform::bgrx_to_color(kSheetGround), platform::TBrushStyle::bsSolid};
  canvas.FillRect({0, 0, sheet.width(), sheet.height()});

  platform::TFont label_font;
  label_font.Name = "DejaVu Sans";
  label_font.Height = -14;
  label_font.Color = clWhite;
  const platform::FontFace label(label_font);
  platform::TextOptions centred;
  centred.align = platform::TextAlign::Center;
  centred.single_line = true;

  bool ok = true;
  for (int i = 0; i < shown; ++i) {
    const int x = kGap + (i % columns) * pitch_x, y = kGap + (i / columns) * pitch_y;
    Bitmap cell(kCellWidth, kCellHeight);
    ok &= Compose(show, i, zip, cell);
    canvas.Draw(x, y, cell);
    const std::string number = std::to_string(i + 1);
    const int text_top = y + kCellHeight + (kLabelHeight - label.line_height(false)) / 2;
    platform::draw_text(canvas, label, number, {x, text_top, x + kCellWidth, y + kCellHeight + kLabelHeight}, centred);
  }
  if (!Write(job.out, sheet)) return 1;
  return ok ? 0 : 1;
}

int Render(TSlideShow& show, platform::TZipMaster* zip, const Job& job) {
  // The presentation numbers every slide when it starts.
  for (int i = 0; i < show.Slides->Count(); ++i) show.Slides->Slide(i)->SlideNumber = i + 1;
  return job.sheet ? RenderSheet(show, zip, job) : RenderSlide(show, zip, job);
}

int RenderPackage(const Job& job) {
  int status = 1;
  ShowRunners runners;
  runners.RunShow = [&](TSlideShow& show, platform::TZipMaster& zip) { status = Render(show, &zip, job); };
  runners.OnLoadError = [&](TSlideShow&, const std::string& error) {
    std::fprintf(stderr, "%s\n", error.c_str());
    status = 2;
  };
  TPlayFreeStandingForm launcher(runners);
  launcher.Preview = false;
  const LaunchOutcome outcome = launcher.PrepareAndRun(job.file);
  if (outcome == LaunchOutcome::Shown || outcome == LaunchOutcome::LoadRaised) return status;
  if (outcome != LaunchOutcome::ProgramFileError && outcome != LaunchOutcome::FolderNotSafe)
    std::fprintf(stderr, "diascope render: %s: no show could be unpacked from its package\n", job.file.c_str());
  return 1;
}

int RunRender(const std::vector<std::string>& args) {
  const std::optional<Job> job = ParseArgs(args);
  if (!job) return usage_error(kRenderUsage);
  // Date tokens use the names and formats of the user's LC_TIME locale.
  std::setlocale(LC_TIME, "");
  // The show is made for the screen it is shown on.
  platform::set_screen_size({job->size.Width, job->size.Height});
  SetCaptionNow(job->now);
  if (CarriesPackage(job->file)) return RenderPackage(*job);

  platform::ImageList thumbnails;
  TSlideShow show(nullptr, &thumbnails);
  int load_status = 0;
  try {
    // A file that is no show has had its message on stderr.
    if (!LoadShowReporting(show, job->file)) return 1;
  } catch (const LoadError& e) {
    // What was read before the damage is still rendered.
    std::fprintf(stderr, "%s\n", e.what());
    load_status = 2;
  }
  const int status = Render(show, nullptr, *job);
  return status != 0 ? status : load_status;
}

Registration reg({"render",
                  "render FILE (--slide N | --sheet) [--size WxH] [--under PNG] [--now \"YYYY-MM-DD hh:mm:ss\"] -o "
                  "OUT.png : compose a slide (or a contact sheet of all slides) into a PNG",
                  &RunRender});

}  // namespace
}  // namespace diascope::cli
