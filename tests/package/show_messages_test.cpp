// The show returns what went wrong; the top layer shows it in the system's
// words.
#include "package/show_messages.h"

#include <gtest/gtest.h>

#include "../support/bmp_writer.h"
#include "../support/load_fixture.h"
#include "../support/show_writer.h"
#include "document/load_error.h"
#include "document/slide_show.h"
#include "platform/graphics/image_list.h"
#include "platform/system/message_box.h"

namespace diascope {
namespace {

using platform::MessageBoxCall;
using platform::MessageIcon;

// The code selects caption, icon and beep, while the text "t" passes through unchanged. A code
// without a row of its own, here 99, gets the plain "Error" box.
TEST(ShowMessages, EachErrorHasItsBox) {
  struct Case {
    int code;
    MessageBoxCall box;
    std::vector<MessageIcon> beeps;
  } cases[] = {
      {kShowFileMissingCode, {"t", "Missing File", MessageIcon::Error}, {}},
      {kNotAShowFileCode, {"t", platform::application_title(), MessageIcon::None}, {MessageIcon::Warning}},
      {kThumbnailCapacityCode, {"t", "Thumbnail Capacity Exceeded", MessageIcon::Error}, {}},
      {99, {"t", "Error", MessageIcon::Error}, {}},
  };
  for (const Case& c : cases) {
    // A new recorder for each case starts with empty lists; a shared one would still hold the
    // boxes of the cases before.
    platform::ScopedMessageBoxRecorder boxes;
    ReportShowError(Error{c.code, "t"});
    EXPECT_EQ(boxes.calls, std::vector<MessageBoxCall>{c.box}) << c.code;
    EXPECT_EQ(boxes.beeps, c.beeps) << c.code;
  }
}

TEST(ShowMessages, LoadShowsTheReasonAFileIsTurnedDown) {
  const std::string folder = fixtures::TempFolder();
  platform::ImageList thumbnails;
  TSlideShow show(nullptr, &thumbnails);
  platform::ScopedMessageBoxRecorder boxes;
  const Status loaded = LoadShowReporting(show, folder + "None.bld");
  // This must stop the test on failure, since the next line reads the error.
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error().code, kShowFileMissingCode);
  EXPECT_EQ(boxes.calls, (std::vector<MessageBoxCall>{
                             {"Slide Show file " + folder + "None.bld cannot be found.", "Missing File", MessageIcon::Error}}));
}

TEST(ShowMessages, NoticesComeBeforeTheDamageIsRaised) {
  // Two slides with thumbnails into a list with room for one, then a
  // record cut short.
  fixtures::ShowWriter w(fixtures::Version::v70);
  TStyleSheet sheet;
  w.StyleSheet(sheet);
  for (int i = 0; i < 2; ++i) {
    TSlide slide;
    fixtures::SlideExtras extras;
    extras.thumbnail = fixtures::SolidBmp(60, 60, 0x102030);
    w.Slide(slide, extras);
  }
  std::vector<uint8_t> bytes = w.bytes();
  // Only the three added bytes get the value 0x01, so both slides before them stay readable.
  bytes.resize(bytes.size() + 3, 0x01);
  const std::string folder = fixtures::TempFolder();
  ASSERT_TRUE(fixtures::WriteBytes(folder + "Show.bld", bytes));

  platform::ImageList thumbnails;
  TSlideShow show(nullptr, &thumbnails);
  // The limit has to be in place before loading, when the second thumbnail goes over it.
  thumbnails.SetCapacityLimit(1);
  platform::ScopedMessageBoxRecorder boxes;
  // A missing file comes back as a Status, but damage inside a file is thrown.
  EXPECT_THROW((void)LoadShowReporting(show, folder + "Show.bld"), LoadError);
  // The box was shown although the call ended in an exception.
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_EQ(boxes.calls[0].caption, "Thumbnail Capacity Exceeded");
  // Notices that were shown are taken off the show, so they cannot be reported twice.
  EXPECT_TRUE(show.Notices.empty());
}

}  // namespace
}  // namespace diascope
