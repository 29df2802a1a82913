/*
 * Builds slides, style sheets, schedules and shows in memory and checks their defaults, their
 * copying and who owns what, without loading a file. Much of it follows a thumbnail index:
 * AddThumbnail puts a picture in the show's image list and returns its position, the slide stores
 * that number, and GetThumbnail uses it to fetch the picture. The number holds only until the list
 * is rebuilt, when the slides in the show are renumbered. Screen size, NewShowCounter and the
 * message sink are shared by the whole process, so tests restore them or compare with a value read
 * beforehand. The schedule tests work on day counts whose fraction is the time of day.
 */
#include <gtest/gtest.h>

#include "common/datetime.h"
#include "document/slide_show.h"
#include "platform/graphics/image_list.h"
#include "platform/system/message_box.h"
#include "platform/system/screen.h"

namespace diascope {
namespace {

using platform::Bitmap;
using platform::ImageList;

// The result is dereferenced unchecked, so the arguments must form a real date and time. Trailing
// parts may be left out: At(2024, 6, 1, 3) is 03:00 exactly.
TDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  return *EncodeDateTime({y, mo, d}, {h, mi, s, ms});
}

// A slide made without a show must still be complete: its parts exist, its background points back
// at it, and the two sounds differ in SoundKind, 0 for ForeSound and 1 for BackSound. The day mask
// 0x7F has seven bits set, one for each day of the week.
TEST(Document, NewSlideDefaults) {
  TSlide s;
  EXPECT_EQ(s.Duration, TSlideDurationType::sdTimeElapsed);
  EXPECT_EQ(s.Additional_Time, 5500);
  EXPECT_TRUE(s.Center);
  EXPECT_FALSE(s.Show_Caption);
  EXPECT_EQ(s.ThumbnailIndex, -1);
  EXPECT_EQ(s.SlideNumber, 0);
  EXPECT_EQ(s.Show, nullptr);
  EXPECT_EQ(s.Background->Slide, &s);
  EXPECT_EQ(s.Background->Brush_Style, platform::TBrushStyle::bsClear);
  EXPECT_TRUE(s.Background->Texture_Tiled);
  EXPECT_EQ(s.ForeSound->SoundKind, 0);
  EXPECT_EQ(s.BackSound->SoundKind, 1);
  for (const TSlideSound* snd : {s.ForeSound.get(), s.BackSound.get()}) {
    EXPECT_EQ(snd->Volume, 255);
    EXPECT_FALSE(snd->Play_Sound);
    EXPECT_EQ(snd->FadeOption, TFadeOption::foNone);
  }
  EXPECT_EQ(s.Transition->TransitionNumber, 55);
  EXPECT_EQ(s.Caption->Font.Name, "MS Sans Serif");
  EXPECT_EQ(s.Caption->Font.Size(), 10);
  EXPECT_EQ(s.Caption->BackColor, 0xFFFFFFu);
  EXPECT_EQ(s.Schedule->DayMask.to_byte(), 0x7F);
}

// Both objects are built while the fake screen is in place and examined after the real size is
// back, so the test also proves that they take the size at construction and do not ask again
// later. The caption gets a quarter of the screen width: 1366 / 4 = 341.5, cut to 341.
TEST(Document, CaptionWidthAndDesignSizeFollowTheScreen) {
  const TSize before = platform::screen_size();
  platform::set_screen_size({1366, 700});
  TCaption c;
  TSlideShow show;
  platform::set_screen_size(before);
  EXPECT_EQ(c.Width, 341);
  EXPECT_EQ(show.DesignSize, (TSize{1366, 700}));
}

TEST(Document, NewStyleSheetDefaults) {
  TStyleSheet ss;
  // This has to stop the test on failure, because the loop below indexes 166 entries and would run
  // past a shorter list.
  ASSERT_EQ(ss.RandomTransitions.size(), 166u);
  for (int i = 0; i < 166; ++i) EXPECT_EQ(ss.RandomTransitions[i], i);
  EXPECT_EQ(ss.Additional_Time, 5000);
  EXPECT_EQ(ss.Duration, TSlideDurationType::sdTimeElapsed);
  EXPECT_EQ(ss.Background->Slide, nullptr);
  // Only the header captions are placed at 1 and 2. The sheet's ordinary caption keeps 0, which
  // shows that the style sheet sets these after the captions are made.
  for (const auto& c : ss.HeaderCaptions) {
    EXPECT_EQ(c->HorzPlacement, 1);
    EXPECT_EQ(c->VertPlacement, 2);
  }
  EXPECT_EQ(ss.Caption->HorzPlacement, 0);
}

// The getters return lower case, while the setters change the stored name and keep its case. A
// path part includes its closing delimiter, so path and name join by plain concatenation.
TEST(Document, PathPartsOfEveryClass) {
  TSlide slide;
  slide.FileName = "C:\\Pics\\IMG.JPG";
  EXPECT_EQ(slide.FilePathPart(), "c:\\pics\\");
  EXPECT_EQ(slide.FileNamePart(), "img.jpg");
  slide.SetFileNamePart("New.bmp");
  EXPECT_EQ(slide.FileName, "C:\\Pics\\New.bmp");
  slide.SetFilePathPart("D:\\X\\");
  EXPECT_EQ(slide.FileName, "D:\\X\\New.bmp");

  TSlideSound sound(nullptr, 1);
  sound.FileName = "NoFolder.WAV";
  EXPECT_EQ(sound.FilePathPart(), "");
  EXPECT_EQ(sound.FileNamePart(), "nofolder.wav");
  // With no folder in the old name there is nothing to replace, and the new path simply goes in
  // front.
  sound.SetFilePathPart("/tmp/Shows/");
  EXPECT_EQ(sound.FileName, "/tmp/Shows/NoFolder.WAV");

  TSlideShow show;
  show.FileName = "/tmp/X/Show.BLD";
  EXPECT_EQ(show.FilePathPart(), "/tmp/x/");  // '/' delimits too
  EXPECT_EQ(show.FileNamePart(), "show.bld");
}

TEST(Document, NewShowIsNamedAfterTheCounter) {
  // Other tests in the same process create shows too, so only the difference from this starting
  // value can be checked.
  const int32_t before = NewShowCounter;
  {
    TSlideShow a;
    TSlideShow b;
    EXPECT_EQ(NewShowCounter, before + 2);
    EXPECT_EQ(b.FileNamePart(), "slideshow" + std::to_string(before + 2) + ".sho");
    EXPECT_FALSE(b.FilePathPart().empty());
    EXPECT_TRUE(a.OwnsSlideList);
  }
  EXPECT_EQ(NewShowCounter, before + 2);  // only a load gives the number back
}

// Every field is set to something other than its default, so a field that CopyFrom forgets shows
// up as a default in the copy. Ownership matters as much as the values: the copy's background must
// point at the copy, not at the source, or it would dangle once the source is gone.
TEST(Document, CopyingASlideCopiesEveryPartIntoItsOwnObjects) {
  TSlideShow show;
  TSlide src(&show);
  src.FileName = "C:\\A\\B.jpg";
  src.PictureHeight = 1, src.PictureWidth = 2, src.PictureTop = 3, src.PictureLeft = 4;
  src.Center = false, src.Overlay = true, src.Show_Caption = true;
  src.Caption->Lines = {"one", "two"};
  src.Caption->Font.Name = "Arial";
  src.Background->Color = 0x123;
  src.Transition->TransitionNumber = 151;
  src.ForeSound->FileName = "f.wav";
  src.ForeSound->Volume = 9;
  src.BackSound->Loop = true;
  src.Schedule->DayMask = {TDayOfWeek::Mon};
  src.Duration = TSlideDurationType::sdBackSoundSync;
  src.Additional_Time = 42;
  src.Rotation = TRotation::r270;
  src.Style_Sheet_Options = {TStyleSheetOptions::ssDuration};
  src.ThumbnailIndex = 3;
  src.SlideNumber = 8;

  for (bool with_thumbnail : {false, true}) {
    TSlide copy;
    copy.CopyFrom(src, with_thumbnail);
    EXPECT_EQ(copy.FileName, src.FileName);
    EXPECT_EQ(copy.PictureLeft, 4);
    EXPECT_FALSE(copy.Center);
    EXPECT_TRUE(copy.Overlay);
    EXPECT_TRUE(copy.Show_Caption);
    EXPECT_EQ(copy.Caption->Lines, src.Caption->Lines);
    EXPECT_EQ(copy.Caption->Font.Name, "Arial");
    EXPECT_EQ(copy.Background->Color, 0x123u);
    EXPECT_EQ(copy.Background->Slide, &copy);
    EXPECT_EQ(copy.Transition->TransitionNumber, 151);
    EXPECT_EQ(copy.ForeSound->Volume, 9);
    EXPECT_EQ(copy.ForeSound->SoundKind, 0);
    EXPECT_TRUE(copy.BackSound->Loop);
    EXPECT_EQ(copy.BackSound->SoundKind, 1);
    EXPECT_EQ(copy.Schedule->DayMask, SDayOfWeek{TDayOfWeek::Mon});
    EXPECT_EQ(copy.Duration, TSlideDurationType::sdBackSoundSync);
    EXPECT_EQ(copy.Additional_Time, 42);
    EXPECT_EQ(copy.Rotation, TRotation::r270);
    EXPECT_EQ(copy.Style_Sheet_Options, src.Style_Sheet_Options);
    EXPECT_EQ(copy.Show, &show);
    EXPECT_EQ(copy.SlideNumber, 8);
    // Without the thumbnail the copy falls back to -1, no picture. With it, the index is taken
    // over as it is, since both slides belong to the same show and so to the same list.
    EXPECT_EQ(copy.ThumbnailIndex, with_thumbnail ? 3 : -1);
    copy.Caption->Lines.push_back("three");
    EXPECT_EQ(src.Caption->Lines.size(), 2u);  // the lines are not shared
  }
}

// The 60 by 60 size is the one a show gives its thumbnail list. One colour throughout means a
// single pixel is enough to tell which picture came back.
Bitmap Solid(uint32_t rgb) {
  Bitmap b(60, 60);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 60; ++x) b.row32(y)[x] = rgb;
  return b;
}

TEST(Document, ThumbnailsGetTheNextIndexAndComeBack) {
  // Deliberately the wrong size and growth step: the show must set the list it is given to 60 by
  // 60 and steps of 64.
  ImageList list(16, 16, 4);
  TSlideShow show(nullptr, &list);
  EXPECT_EQ(list.Width(), 60);
  EXPECT_EQ(list.Height(), 60);
  EXPECT_EQ(list.AllocBy, 64);
  for (int i = 0; i < 5; ++i) {
    const Bitmap b = Solid(0x100 + i);
    EXPECT_EQ(show.AddThumbnail(&b), i);
  }
  EXPECT_EQ(show.AddThumbnail(nullptr), -1);
  // The show takes ownership of the slide. The raw pointer stays usable only as long as the slide
  // remains in the show.
  TSlide* s = &show.AddSlide(std::make_unique<TSlide>(&show), 0);
  s->ThumbnailIndex = 3;
  // The bitmap starts with another size and pixel format, so GetThumbnail has to resize it. Index
  // 3 is the picture made from 0x100 + 3.
  Bitmap out(5, 5, platform::PixelFormat::pf24bit);
  TSlideShow::GetThumbnail(*s, out);
  EXPECT_EQ(out.width(), 60);
  EXPECT_EQ(out.row(59)[0], 0x03);  // blue byte of 0x000103
  // An index out of range leaves the bitmap blank.
  s->ThumbnailIndex = 99;
  TSlideShow::GetThumbnail(*s, out);
  // The previous call left 0x03 in this byte, so a zero proves that the old picture was wiped and
  // not just left alone.
  EXPECT_EQ(out.row(0)[0], 0);

  TSlideShow no_list;
  const Bitmap b = Solid(1);
  EXPECT_EQ(no_list.AddThumbnail(&b), -1);
}

TEST(Document, FullThumbnailListIsRebuiltFromTheSlidesThatUseIt) {
  ImageList list;
  TSlideShow show(nullptr, &list);
  // The limit comes after the show is constructed, and four pictures fill the list, so the fifth
  // call to AddThumbnail forces a rebuild.
  list.SetCapacityLimit(4);
  // Four pictures, only two of them still used by slides.
  for (int i = 0; i < 4; ++i) {
    const Bitmap b = Solid(0x10 + i);
    show.AddThumbnail(&b);
  }
  TSlide* a = &show.AddSlide(std::make_unique<TSlide>(&show), 0);
  TSlide* none = &show.AddSlide(std::make_unique<TSlide>(&show), 1);
  TSlide* b = &show.AddSlide(std::make_unique<TSlide>(&show), 2);
  a->ThumbnailIndex = 3;
  b->ThumbnailIndex = 1;
  const Bitmap extra = Solid(0x99);
  // The rebuild walks the slides in order and keeps only the pictures they use. Slide a had index
  // 3 and gets 0, b keeps 1, and the unused 0x10 and 0x12 are dropped, so the new picture lands at
  // 2. An index remembered outside the slides may be wrong after such a call.
  EXPECT_EQ(show.AddThumbnail(&extra), 2);
  EXPECT_TRUE(show.Notices.empty());
  EXPECT_EQ(a->ThumbnailIndex, 0);
  EXPECT_EQ(b->ThumbnailIndex, 1);
  EXPECT_EQ(none->ThumbnailIndex, -1);
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Image(0)->row32(0)[0], 0x13u);
  EXPECT_EQ(list.Image(1)->row32(0)[0], 0x11u);
  EXPECT_EQ(list.Image(2)->row32(0)[0], 0x99u);
}

// The only picture is in use, so the rebuild frees no room: the new picture is turned down with -1
// and a notice, and the slide already there keeps its own.
TEST(Document, ThumbnailListThatStaysFullSaysSo) {
  ImageList list;
  TSlideShow show(nullptr, &list);
  list.SetCapacityLimit(1);
  TSlide* a = &show.AddSlide(std::make_unique<TSlide>(&show), 0);
  const Bitmap first = Solid(1);
  a->ThumbnailIndex = static_cast<int16_t>(show.AddThumbnail(&first));
  const Bitmap second = Solid(2);
  EXPECT_EQ(show.AddThumbnail(&second), -1);
  ASSERT_EQ(show.Notices.size(), 1u);
  EXPECT_EQ(show.Notices[0].code, kThumbnailCapacityCode);
  EXPECT_EQ(show.Notices[0].text, "The thumbnail image capacity has been exceeded. Remaining thumbnails will be blank.");
  EXPECT_EQ(a->ThumbnailIndex, 0);  // still its picture after the rebuild
  EXPECT_EQ(list.Image(0)->row32(0)[0], 1u);
}

// A clipboard slide belongs to no show and so has no list to look in. It must hold the pixels
// themselves, or the picture would be lost once the source show closes.
TEST(Document, ClipBoardSlideCarriesItsOwnThumbnail) {
  ImageList list;
  TSlideShow show(nullptr, &list);
  TSlide* s = &show.AddSlide(std::make_unique<TSlide>(&show), 0);
  const Bitmap pic = Solid(0x777777);
  s->ThumbnailIndex = static_cast<int16_t>(show.AddThumbnail(&pic));

  TClipBoardSlide clip;
  clip.Assign(*s, true);
  EXPECT_EQ(clip.Show, nullptr);
  EXPECT_EQ(clip.ThumbnailIndex, 0);
  EXPECT_EQ(clip.Thumbnail->row32(30)[30], 0x777777u);
  // GetThumbnail takes the slide's own picture, whatever its index says.
  clip.ThumbnailIndex = 57;
  Bitmap out;
  TSlideShow::GetThumbnail(clip, out);
  EXPECT_EQ(out.row32(10)[10], 0x777777u);

  // Copying it back into a show slide adds its picture to the show's list.
  TSlide back(&show);
  back.CopyFrom(clip, true);
  EXPECT_EQ(back.Show, &show);  // a clipboard source leaves Show alone
  // The list already holds the original at 0, so the pasted picture becomes number 1, even though
  // the clipboard slide said 57.
  EXPECT_EQ(back.ThumbnailIndex, 1);
  EXPECT_EQ(list.Count(), 2);

  TClipBoardSlide without;
  without.Assign(*s, false);
  EXPECT_EQ(without.ThumbnailIndex, -1);
  EXPECT_EQ(without.Thumbnail->row32(30)[30], 0u);
}

TEST(Document, ShowDestroysItsSlidesButNotAGivenList) {
  // Both lists are declared outside the block so that they outlive the show, which keeps pointers
  // to them.
  TSlideList list;
  ImageList thumbs;
  {
    TSlideShow show(&list, &thumbs);
    EXPECT_FALSE(show.OwnsSlideList);
    auto first = std::make_unique<TSlide>(&show);
    first->FileName = "C:\\x\\First.JPG";
    show.AddSlide(std::move(first), 0);
    auto zeroth = std::make_unique<TSlide>(&show);
    zeroth->FileName = "Zero.bmp";
    // Inserting at 0 again pushes the first slide to position 1. The list's text is the file name
    // in lower case without its folder.
    show.AddSlide(std::move(zeroth), 0);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Text(0), "zero.bmp");
    EXPECT_EQ(list.Text(1), "first.jpg");
    const Bitmap b = Solid(1);
    show.AddThumbnail(&b);
  }
  EXPECT_EQ(list.Count(), 0);  // emptied, and still ours (ASan checks the slides were freed)
  EXPECT_EQ(thumbs.Count(), 0);
}

// A date is a whole number of days and a time is the fraction, so each setter replaces one half
// and must ignore the other half of its argument. SetStartTime drops the year 1999, and
// SetStartDate drops 22:00 and keeps the 06:00 set before. Noon is 0.5.
TEST(Document, ScheduleAccessorsSplitDateAndTime) {
  TSchedule s(At(2024, 5, 17, 15, 30));
  EXPECT_EQ(s.StartDateTime, *EncodeDate(2024, 5, 17));
  EXPECT_EQ(s.EndDateTime, At(2999, 1, 1, 23, 59, 59, 999));
  EXPECT_EQ(s.DlyStartTime, 0.0);
  EXPECT_EQ(s.DlyEndTime, *EncodeTime(23, 59, 59, 999));
  s.SetStartTime(At(1999, 1, 1, 6));
  EXPECT_DOUBLE_EQ(s.StartDateTime, At(2024, 5, 17, 6));
  s.SetStartDate(At(2025, 2, 3, 22));
  EXPECT_DOUBLE_EQ(s.StartDateTime, At(2025, 2, 3, 6));
  EXPECT_EQ(s.StartDate(), *EncodeDate(2025, 2, 3));
  EXPECT_DOUBLE_EQ(s.StartTime(), *EncodeTime(6, 0, 0, 0));
  s.SetEndDate(*EncodeDate(2030, 1, 1));
  EXPECT_DOUBLE_EQ(s.EndDateTime, At(2030, 1, 1, 23, 59, 59, 999));
  EXPECT_EQ(s.EndDate(), *EncodeDate(2030, 1, 1));
  s.SetEndTime(*EncodeTime(12, 0, 0, 0));
  EXPECT_DOUBLE_EQ(s.EndTime(), 0.5);
}

// A moment is due when it lies in the date range, in the daily window and on a chosen day. Both
// ends of the window count, so 17:00 is due and 17:00:01 is not. A start later than the end means
// the window runs over midnight: with 22:00 to 06:00, 23:30 and 03:00 are due and 12:00 is not.
TEST(Document, IsDueTable) {
  const TDateTime created = At(2024, 5, 17, 15, 30);  // a Friday
  const TDateTime t2200 = *EncodeTime(22, 0, 0, 0), t0600 = *EncodeTime(6, 0, 0, 0);
  const TDateTime t0800 = *EncodeTime(8, 0, 0, 0), t1700 = *EncodeTime(17, 0, 0, 0);
  const TDateTime eod = *EncodeTime(23, 59, 59, 999);
  const SDayOfWeek weekdays{TDayOfWeek::Mon, TDayOfWeek::Tue, TDayOfWeek::Wed, TDayOfWeek::Thu, TDayOfWeek::Fri};
  struct Case {
    const char* what;
    TDateTime dly_start, dly_end;
    SDayOfWeek days;
    TDateTime now;
    bool due;
  } cases[] = {
      {"default, midnight of the day made", 0, eod, SDayOfWeek::from_byte(0x7F), At(2024, 5, 17), true},
      {"default, the day before", 0, eod, SDayOfWeek::from_byte(0x7F), At(2024, 5, 16, 23, 59), false},
      {"default, last moment", 0, eod, SDayOfWeek::from_byte(0x7F), At(2999, 1, 1, 23, 59, 59, 999), true},
      {"default, after the end", 0, eod, SDayOfWeek::from_byte(0x7F), At(2999, 1, 2), false},
      {"overnight at 23:30", t2200, t0600, SDayOfWeek::from_byte(0x7F), At(2024, 6, 1, 23, 30), true},
      {"overnight at 03:00", t2200, t0600, SDayOfWeek::from_byte(0x7F), At(2024, 6, 1, 3), true},
      {"overnight at 12:00", t2200, t0600, SDayOfWeek::from_byte(0x7F), At(2024, 6, 1, 12), false},
      {"day window at 08:00", t0800, t1700, SDayOfWeek::from_byte(0x7F), At(2024, 6, 1, 8), true},
      {"day window at 17:00", t0800, t1700, SDayOfWeek::from_byte(0x7F), At(2024, 6, 1, 17), true},
      {"day window at 17:00:01", t0800, t1700, SDayOfWeek::from_byte(0x7F), At(2024, 6, 1, 17, 0, 1), false},
      {"weekdays on a Saturday", 0, eod, weekdays, At(2024, 6, 1, 12), false},
      {"weekdays on a Sunday", 0, eod, weekdays, At(2024, 6, 2, 12), false},
      {"weekdays on a Monday", 0, eod, weekdays, At(2024, 6, 3, 12), true},
      {"not a date", 0, eod, SDayOfWeek::from_byte(0x7F), std::numeric_limits<double>::quiet_NaN(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The date range stays at its defaults in each case, from midnight of the creation day to the
    // last millisecond of 2999-01-01.
    TSchedule s(created);
    s.DlyStartTime = c.dly_start;
    s.DlyEndTime = c.dly_end;
    s.DayMask = c.days;
    EXPECT_EQ(s.IsDue(c.now), c.due);
  }
}

// The text is passed first but the caption is printed first. The recorder takes over boxes and
// beeps for as long as it lives, and the last call checks that output returns to stderr
// afterwards.
TEST(MessageBox, DefaultSinkWritesCaptionAndText) {
  ::testing::internal::CaptureStderr();
  platform::message_box("Slide Show file X cannot be found.", "Missing File", platform::MessageIcon::Error);
  platform::message_beep(platform::MessageIcon::Warning);  // silent without a sink
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Missing File: Slide Show file X cannot be found.\n");
  {
    platform::ScopedMessageBoxRecorder r;
    platform::message_box("t", "c", platform::MessageIcon::Question);
    platform::message_beep(platform::MessageIcon::Warning);
    ASSERT_EQ(r.calls.size(), 1u);
    EXPECT_EQ(r.calls[0], (platform::MessageBoxCall{"t", "c", platform::MessageIcon::Question}));
    EXPECT_EQ(r.beeps, std::vector<platform::MessageIcon>{platform::MessageIcon::Warning});
  }
  ::testing::internal::CaptureStderr();
  platform::message_box("back", "to stderr", platform::MessageIcon::None);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "to stderr: back\n");
}

}  // namespace
}  // namespace diascope
