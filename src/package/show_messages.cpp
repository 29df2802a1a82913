/*
 * Turns the errors and notices of a show load into message boxes, choosing caption, icon and beep
 * by the error's code. The load wrapper shows the notices first, then the error that made the load
 * fail, and still hands the status to its caller.
 */
#include "package/show_messages.h"

#include "document/slide_show.h"
#include "package/play_free_standing_form.h"
#include "platform/system/message_box.h"

namespace diascope {

void ReportShowError(const Error& error) {
  switch (error.code) {
    case kShowFileMissingCode: platform::message_box(error.text, kMissingFileCaption, platform::MessageIcon::Error); break;
    case kNotAShowFileCode:
      platform::message_beep(platform::MessageIcon::Warning);
      platform::message_box(error.text, platform::application_title(), platform::MessageIcon::None);
      break;
    case kThumbnailCapacityCode:
      platform::message_box(error.text, kThumbnailCapacityCaption, platform::MessageIcon::Error);
      break;
    default: platform::message_box(error.text, kErrorCaption, platform::MessageIcon::Error); break;
  }
}

void ReportShowNotices(TSlideShow& show) {
  for (const Error& notice : show.Notices) ReportShowError(notice);
  // Emptying the list keeps a later call from showing the same notices again.
  show.Notices.clear();
}

Status LoadShowReporting(TSlideShow& show, const std::string& file) {
  Status loaded;
  try {
    loaded = show.LoadFromFile(file);
  } catch (...) {
    // Notices gathered before the throw are shown here; the exception itself gets no box.
    ReportShowNotices(show);
    throw;
  }
  ReportShowNotices(show);
  if (!loaded) ReportShowError(loaded.error());
  return loaded;
}

}  // namespace diascope
