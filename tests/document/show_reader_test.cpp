/*
 * Round-trip and failure tests for the show file reader. A ShowWriter builds the bytes of a file
 * in a chosen version, sometimes patched or cut afterwards, and LoadBytes or LoadPath hands them
 * to the reader. The Loaded that comes back tells three endings apart: result for success, refused
 * with a code and text for a file turned away, and error for a load that broke off. The Fill
 * helpers supply known records, and ExpectVariableSlide compares a loaded slide with what its
 * version can carry. Some tests depend on process-wide state (NewShowCounter, the screen size,
 * XDG_CONFIG_HOME), so what they change has to be put back.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "../support/bmp_writer.h"
#include "../support/load_fixture.h"
#include "../support/show_writer.h"
#include "common/datetime.h"
#include "common/paths.h"
#include "document/show_stream.h"
#include "platform/system/screen.h"

namespace diascope {
namespace {

using namespace fixtures;
using platform::TBrushStyle;

// Separates the two record families. For 6.0 and 7.0 the tests write a style sheet and then TSlide
// records; the other versions get OldSlideRecord and no style sheet.
bool IsVariable(Version v) { return v == Version::v60 || v == Version::v70; }

// A slide with every field away from its default.
void FillSlide(TSlide& s, int n) {
  // The number n reaches the file name, the extra time and the transition number, so two filled
  // slides differ and a swapped or repeated record shows up.
  s.FileName = "C:\\Shows\\Pics\\Photo" + std::to_string(n) + ".JPG";
  s.Center = false;
  s.Show_Caption = true;
  // The choice matters for 6.0: this value is stored as 3, which a 6.0 slide record uses for a
  // fade, so the reader must convert it there and keep it in 7.0.
  s.Duration = TSlideDurationType::sdBackSoundEnded;
  s.Additional_Time = 1234 + n;
  s.Rotation = TRotation::r90;
  s.Style_Sheet_Options = {TStyleSheetOptions::ssCaptionFont, TStyleSheetOptions::ssDuration};
  s.Animate = true;
  s.Overlay = true;
  // The negative top checks that picture positions are read as signed numbers.
  s.PictureHeight = 100, s.PictureWidth = 200, s.PictureTop = -5, s.PictureLeft = 7;
  s.Background->Color = 0x00102030;
  s.Background->Brush_Style = TBrushStyle::bsDiagCross;
  s.Background->Texture = "C:\\Tex\\Wood.BMP";
  s.Background->Use_Texture = true;
  s.Background->Texture_Tiled = false;
  // A byte above 0x7F and an empty line in the middle: the text must come back byte for byte, and
  // the empty line must neither vanish nor end the list.
  s.Caption->Lines = {"Line \xE9 one", "", "three"};
  s.Caption->Font.Name = "Times New Roman";
  s.Caption->Font.SetSize(24);
  s.Caption->Font.Color = 0x0000FF;
  s.Caption->Font.Style = {platform::TFontStyle::fsBold, platform::TFontStyle::fsStrikeOut};
  s.Caption->BackColor = 0x00FF00;
  s.Caption->Transparent = true;
  s.Caption->Top = 10, s.Caption->Left = 20, s.Caption->Width = 300;
  s.Caption->BorderWidth = 2;
  s.Caption->BorderColor = 0x808080;
  s.Caption->Justification = 2;
  // 3 is neither 0 nor 1, so it shows whether the full number was kept (7.0) or reduced to a
  // Boolean (6.0, where it comes back as 1).
  s.Caption->HorzPlacement = 3;
  s.Caption->VertPlacement = 1;
  s.Caption->FontFlag = 9;
  TTransition& t = *s.Transition;
  t.TransitionNumber = static_cast<uint8_t>(100 + n);
  t.Milliseconds = 777;
  t.Pass2DistributedTime = false;
  t.PassSetting = TTEPassSettingType::teTwoPasses;
  t.Direction = TTEEffectDirection::tedDownLeft;
  t.BandWidth = 33;
  t.Dual = true;
  t.Smoothing = 4;
  t.ThreeD = false;
  s.ForeSound->FileName = "C:\\Snd\\Fore.WAV";
  s.ForeSound->Play_Sound = true;
  s.ForeSound->Loop = true;
  s.ForeSound->FadeOption = TFadeOption::foFadeUp;
  s.ForeSound->FadeTime = 1500;
  s.ForeSound->Volume = 128;
  s.BackSound->FileName = "C:\\Snd\\Back.MID";
  s.BackSound->Play_Sound = true;
  s.BackSound->Volume = 64;
  s.Schedule->StartDateTime = 45000.25;
  s.Schedule->EndDateTime = 46000.75;
  s.Schedule->DlyStartTime = 0.125;
  s.Schedule->DlyEndTime = 0.875;
  s.Schedule->DayMask = {TDayOfWeek::Sun, TDayOfWeek::Sat};
}

// Builds a record for the versions before 6.0. Folder and file name are separate fields here, and
// the reader joins them: "C:\Old\" and "Pic2.BMP" become the slide's FileName "C:\Old\Pic2.BMP".
OldSlideRecord FillOld(int n) {
  OldSlideRecord o;
  o.picture_folder = "C:\\Old\\";
  o.picture_name = "Pic" + std::to_string(n) + ".BMP";
  o.color = 0x00405060;
  o.picture_height = 11, o.picture_width = 22, o.picture_top = 33, o.picture_left = 44;
  o.center = false;
  o.show_caption = true;
  o.font_name = "Courier";
  o.font_size = 14;
  o.font_color = 0x00AA00;
  o.font_style = 0x06;
  o.back_color = 0x000011;
  o.caption_top = 5, o.caption_left = 6, o.caption_width = 150;
  // Code 3 is translated on loading to transition 151 with direction tedDown; OldTransitionCodes
  // covers the whole table.
  o.transition_code = 3;
  o.play_sound = true;
  // Blanks and a tab around the folder, and blanks around the name below, must be trimmed before
  // the two are joined, giving "C:\Sounds\Tune.WAV".
  o.sound_folder = "  C:\\Sounds\\ \t";
  o.sound_name = " Tune.WAV  ";
  o.duration = 2;
  o.extra_seconds = 4;
  o.lines = {"old caption", "second"};
  return o;
}

void ExpectVariableSlide(const TSlide& s, const TSlide& want, Version v) {
  const bool is70 = v == Version::v70;
  EXPECT_EQ(s.FileName, want.FileName);
  EXPECT_EQ(s.Center, want.Center);
  EXPECT_EQ(s.Show_Caption, want.Show_Caption);
  EXPECT_EQ(s.Additional_Time, want.Additional_Time);
  EXPECT_EQ(s.Rotation, want.Rotation);
  EXPECT_EQ(s.Style_Sheet_Options, want.Style_Sheet_Options);
  EXPECT_EQ(s.Animate, want.Animate);
  EXPECT_EQ(s.Overlay, want.Overlay);
  EXPECT_EQ(s.PictureHeight, want.PictureHeight);
  EXPECT_EQ(s.PictureWidth, want.PictureWidth);
  EXPECT_EQ(s.PictureTop, want.PictureTop);
  EXPECT_EQ(s.PictureLeft, want.PictureLeft);
  EXPECT_EQ(s.Background->Color, want.Background->Color);
  EXPECT_EQ(s.Background->Brush_Style, want.Background->Brush_Style);
  EXPECT_EQ(s.Background->Texture, want.Background->Texture);
  EXPECT_EQ(s.Background->Use_Texture, want.Background->Use_Texture);
  EXPECT_EQ(s.Background->Texture_Tiled, want.Background->Texture_Tiled);
  EXPECT_EQ(s.Caption->Lines, want.Caption->Lines);
  EXPECT_EQ(s.Caption->Font, want.Caption->Font);
  EXPECT_EQ(s.Caption->BackColor, want.Caption->BackColor);
  EXPECT_EQ(s.Caption->Transparent, want.Caption->Transparent);
  EXPECT_EQ(s.Caption->Top, want.Caption->Top);
  EXPECT_EQ(s.Caption->Left, want.Caption->Left);
  EXPECT_EQ(s.Caption->Width, want.Caption->Width);
  EXPECT_EQ(s.Caption->BorderWidth, want.Caption->BorderWidth);
  EXPECT_EQ(s.Caption->BorderColor, want.Caption->BorderColor);
  EXPECT_EQ(s.Caption->Justification, want.Caption->Justification);
  // Before 7.0 the placements are Booleans: any non-zero value is centred.
  EXPECT_EQ(s.Caption->HorzPlacement, is70 ? want.Caption->HorzPlacement : 1);
  EXPECT_EQ(s.Caption->VertPlacement, is70 ? want.Caption->VertPlacement : 1);
  EXPECT_EQ(s.Caption->FontFlag, want.Caption->FontFlag);
  // The expected transition is built in a copy because want is const and is still needed as
  // written. For 6.0 the fields that do not survive are reset first, so that one comparison covers
  // the whole object: Dual goes from true back to false, Smoothing from 4 to 0 and ThreeD from
  // false to true.
  TTransition t;
  t.CopyFrom(*want.Transition);
  if (!is70) t.Dual = false, t.Smoothing = 0, t.Unroll = false, t.ThreeD = true, t.SlideOut = false;
  EXPECT_EQ(*s.Transition, t);
  EXPECT_EQ(s.ForeSound->Play_Sound, want.ForeSound->Play_Sound);
  EXPECT_EQ(s.ForeSound->FileName, want.ForeSound->FileName);
  EXPECT_EQ(s.ForeSound->Loop, want.ForeSound->Loop);
  if (is70) {
    EXPECT_EQ(s.Duration, want.Duration);
    EXPECT_EQ(s.ForeSound->FadeOption, want.ForeSound->FadeOption);
    EXPECT_EQ(s.ForeSound->FadeTime, want.ForeSound->FadeTime);
    EXPECT_EQ(s.ForeSound->Volume, want.ForeSound->Volume);
    EXPECT_EQ(s.BackSound->FileName, want.BackSound->FileName);
    EXPECT_EQ(s.BackSound->Play_Sound, want.BackSound->Play_Sound);
    EXPECT_EQ(s.BackSound->Volume, want.BackSound->Volume);
    EXPECT_EQ(s.Schedule->StartDateTime, want.Schedule->StartDateTime);
    EXPECT_EQ(s.Schedule->EndDateTime, want.Schedule->EndDateTime);
    EXPECT_EQ(s.Schedule->DlyStartTime, want.Schedule->DlyStartTime);
    EXPECT_EQ(s.Schedule->DlyEndTime, want.Schedule->DlyEndTime);
    EXPECT_EQ(s.Schedule->DayMask, want.Schedule->DayMask);
  } else {
    // 6.0 stored duration 3 is sdBackSoundEnded's number but meant a fade.
    EXPECT_EQ(s.ForeSound->FadeOption, TFadeOption::foFadeDown);
    // Volume 0 belongs to the fade-down conversion. An unconverted 6.0 slide would come back with
    // 255.
    EXPECT_EQ(s.ForeSound->Volume, 0);
    EXPECT_EQ(s.Duration, TSlideDurationType::sdTimeElapsed);
    EXPECT_TRUE(s.BackSound->FileName.empty());
    EXPECT_FALSE(s.BackSound->Play_Sound);
    // 0x7F has the seven low bits set, one for each day of the week. The Sunday and Saturday mask
    // that FillSlide sets does not survive 6.0.
    EXPECT_EQ(s.Schedule->DayMask.to_byte(), 0x7F);
  }
  // The kind tells a slide's two sounds apart, 0 for the foreground and 1 for the background, and
  // must hold whatever the record contained.
  EXPECT_EQ(s.ForeSound->SoundKind, 0);
  EXPECT_EQ(s.BackSound->SoundKind, 1);
}

// Sets the style sheet fields that EveryVersionReadsWhatWasWritten looks at and returns the same
// object. SlideOut, the header captions and the random list come back in 7.0 only, so the one
// sheet serves to check both the stored values and the defaults 6.0 falls back to.
TStyleSheet& FillStyleSheet(TStyleSheet& ss) {
  ss.Background->Color = 0x00ABCDEF;
  ss.Background->Brush_Style = TBrushStyle::bsCross;
  ss.Background->Texture = "C:\\Tex\\Sheet.BMP";
  ss.Background->Use_Texture = true;
  ss.Transition->TransitionNumber = 151;
  ss.Transition->Milliseconds = 2500;
  ss.Transition->SlideOut = true;
  ss.Caption->Lines = {"sheet"};
  ss.Caption->Font.Name = "Verdana";
  ss.Caption->Justification = 1;
  // Stored as 4. A 7.0 sheet returns it unchanged, while a 6.0 sheet reads 4 as a fade rule and
  // ends with sdTimeElapsed.
  ss.Duration = TSlideDurationType::sdForeSoundSync;
  ss.Additional_Time = 8000;
  for (int i = 0; i < 3; ++i) ss.HeaderCaptions[i]->Lines = {"header " + std::to_string(i)};
  ss.HeaderCaptions[2]->HorzPlacement = 3;
  ss.RandomTransitions = {5, 150, 164};
  return ss;
}

// Every version: header fields, style sheet and two slides survive the trip
// through a file, and the reader stops exactly at its end.
TEST(ShowReader, EveryVersionReadsWhatWasWritten) {
  for (Version v : kAllVersions) {
    SCOPED_TRACE(VersionName(v));
    // The same header is given to each version. Whether the cursor and the design size survive
    // depends on the version's flags, which are checked after the load.
    ShowHeader h;
    h.LoopShow = true;
    h.KeepMouseCursor = true;
    h.DesignWidth = 1280;
    h.DesignHeight = 1024;
    ShowWriter w(v, h);
    TStyleSheet sheet;
    FillStyleSheet(sheet);
    TSlide s1, s2;
    FillSlide(s1, 1);
    FillSlide(s2, 2);
    if (IsVariable(v)) {
      // The style sheet comes directly after the header and before the first slide; the reader
      // expects this order in 6.0 and 7.0.
      w.StyleSheet(sheet);
      SlideExtras x;
      x.thumbnail = SolidBmp(60, 60, 0x336699, 32);
      // Here the first slide has the thumbnail and the second has none, while the old records
      // below do it the other way round. Between them the two branches check that a missing
      // thumbnail gives index -1 and uses up no number.
      w.Slide(s1, x);
      w.Slide(s2);
    } else {
      w.OldSlide(FillOld(1));
      OldSlideRecord o2 = FillOld(2);
      o2.thumbnail = SolidBmp(60, 60, 0x336699, 24);
      w.OldSlide(o2);
    }
    // The writer's bytes go to a real file, and l.path is the name it was loaded under.
    const Loaded l = LoadBytes(w.bytes());
    ASSERT_TRUE(l.result) << l.error.value_or("");
    EXPECT_FALSE(l.refused);
    EXPECT_TRUE(l.show->Notices.empty());
    const TSlideShow& show = *l.show;
    EXPECT_EQ(show.FileName, l.path);
    EXPECT_TRUE(show.LoopShow);
    // Flag bits used by these tests: 1 for a stored mouse cursor setting, 2 for a style sheet
    // after the header, 8 for a stored design size.
    const uint8_t f = VersionFlags(v);
    EXPECT_EQ(show.KeepMouseCursor, (f & 1) != 0);
    // A version without a stored design size must take the current screen size, even though the
    // header handed to the writer said 1280 x 1024.
    const TSize want_size = (f & 8) ? TSize{1280, 1024} : platform::screen_size();
    EXPECT_EQ(show.DesignSize, want_size);
    // This must stop the test on failure, because the checks below index slides 0 and 1.
    ASSERT_EQ(l.count(), 2);
    EXPECT_EQ(l.thumbnails->Count(), 1);
    if (IsVariable(v)) {
      const TStyleSheet& ss = *show.StyleSheet;
      EXPECT_EQ(ss.Background->Color, 0x00ABCDEFu);
      EXPECT_EQ(ss.Background->Brush_Style, TBrushStyle::bsCross);
      EXPECT_EQ(ss.Background->Texture, "C:\\Tex\\Sheet.BMP");
      EXPECT_EQ(ss.Transition->TransitionNumber, 151);
      EXPECT_EQ(ss.Transition->SlideOut, v == Version::v70);
      EXPECT_EQ(ss.Caption->Lines, std::vector<std::string>{"sheet"});
      EXPECT_EQ(ss.Caption->Font.Name, "Verdana");
      EXPECT_EQ(ss.Additional_Time, 8000);
      if (v == Version::v70) {
        EXPECT_EQ(ss.Duration, TSlideDurationType::sdForeSoundSync);
        EXPECT_EQ(ss.HeaderCaptions[1]->Lines, std::vector<std::string>{"header 1"});
        EXPECT_EQ(ss.HeaderCaptions[2]->HorzPlacement, 3);
        EXPECT_EQ(ss.RandomTransitions, (std::vector<uint8_t>{5, 150, 164}));
      } else {
        EXPECT_EQ(ss.Duration, TSlideDurationType::sdTimeElapsed);  // 6.0's 4 is a fade rule
        EXPECT_TRUE(ss.HeaderCaptions[1]->Lines.empty());
        EXPECT_EQ(ss.HeaderCaptions[2]->HorzPlacement, 1);
        // 6.0 keeps no random list in the file, so the sheet comes back with its default of 166
        // entries instead of the three written.
        EXPECT_EQ(ss.RandomTransitions.size(), 166u);
      }
      ExpectVariableSlide(l.slide(0), s1, v);
      ExpectVariableSlide(l.slide(1), s2, v);
      EXPECT_EQ(l.slide(0).ThumbnailIndex, 0);
      EXPECT_EQ(l.slide(1).ThumbnailIndex, -1);
      // The list text is the file name without its folder and in lower case, while the slide's own
      // FileName keeps its case.
      EXPECT_EQ(show.Slides->Text(1), "photo2.jpg");
    } else {
      EXPECT_EQ(show.StyleSheet->Additional_Time, 5000);  // no style sheet in the file
      const TSlide& o = l.slide(1);
      EXPECT_EQ(o.FileName, "C:\\Old\\Pic2.BMP");
      EXPECT_EQ(show.Slides->Text(1), "pic2.bmp");
      EXPECT_EQ(o.Background->Color, 0x00405060u);
      EXPECT_EQ(o.Background->Brush_Style, TBrushStyle::bsClear);
      EXPECT_EQ(o.PictureHeight, 11);
      EXPECT_EQ(o.PictureWidth, 22);
      EXPECT_EQ(o.PictureTop, 33);
      EXPECT_EQ(o.PictureLeft, 44);
      EXPECT_FALSE(o.Center);
      EXPECT_TRUE(o.Show_Caption);
      EXPECT_EQ(o.Caption->Font.Name, "Courier");
      EXPECT_EQ(o.Caption->Font.Size(), 14);
      EXPECT_EQ(o.Caption->Font.Color, 0x00AA00u);
      EXPECT_EQ(o.Caption->Font.Style.to_byte(), 0x06);
      EXPECT_EQ(o.Caption->BackColor, 0x000011u);
      EXPECT_EQ(o.Caption->Top, 5);
      EXPECT_EQ(o.Caption->Left, 6);
      EXPECT_EQ(o.Caption->Width, 150);
      EXPECT_FALSE(o.Caption->Transparent);
      EXPECT_EQ(o.Caption->HorzPlacement, 0);
      EXPECT_EQ(o.Caption->Lines, (std::vector<std::string>{"old caption", "second"}));
      EXPECT_EQ(o.Transition->TransitionNumber, 151);
      EXPECT_EQ(o.Transition->Direction, TTEEffectDirection::tedDown);
      EXPECT_EQ(o.Transition->Milliseconds, 3000);
      EXPECT_TRUE(o.ForeSound->Play_Sound);
      EXPECT_EQ(o.ForeSound->FileName, "C:\\Sounds\\Tune.WAV");     // trimmed, never relocated
      EXPECT_EQ(o.Duration, TSlideDurationType::sdForeSoundEnded);  // taken unchanged
      // Old records add their extra seconds to a base of 3000 ms: 3000 + 4 * 1000 = 7000.
      EXPECT_EQ(o.Additional_Time, 7000);
      EXPECT_EQ(l.slide(0).ThumbnailIndex, -1);
      EXPECT_EQ(o.ThumbnailIndex, 0);
    }
  }
}

// A 5.2 slide record is one byte longer than a 5.0 one and otherwise reads the same. Three slides
// are needed because a reader that missed the spare byte would drift by one more byte with each
// record, and would be two bytes off at the start of the third.
TEST(ShowReader, SpareByteOf52) {
  ShowWriter w50(Version::v50), w52(Version::v52);
  for (int i = 0; i < 3; ++i) {
    w50.OldSlide(FillOld(i));
    w52.OldSlide(FillOld(i));
  }
  EXPECT_EQ(w52.bytes().size(), w50.bytes().size() + 3);
  for (auto* w : {&w50, &w52}) {
    const Loaded l = LoadBytes(w->bytes());
    ASSERT_TRUE(l.result);
    ASSERT_EQ(l.count(), 3);
    // The captions of the last slide are compared since they show whether the reader is still in
    // step after two whole records.
    EXPECT_EQ(l.slide(2).Caption->Lines, (std::vector<std::string>{"old caption", "second"}));
  }
}

TEST(ShowReader, HeadersThatAreNotShowFiles) {
  // Makes a 43-byte header by hand: byte 0 is the text length, bytes 1 to 40 hold the text, and
  // the rest stays zero. The length is passed separately so that a case can contradict its text,
  // such as 19 for a text of 20 characters.
  auto with_text = [](const std::string& text, size_t length) {
    std::vector<uint8_t> b(43, 0);
    b[0] = static_cast<uint8_t>(length);
    for (size_t i = 0; i < text.size() && i < 40; ++i) b[1 + i] = static_cast<uint8_t>(text[i]);
    return b;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"lower case", with_text("vorantellisquade 7.0", 20)},
      {"length 0", with_text("Vorantellisquade 7.0", 0)},
      {"length one short", with_text("Vorantellisquade 7.0", 19)},
      {"length past the field", with_text("Vorantellisquade 7.0", 200)},
      {"unknown version", with_text("Vorantellisquade 8.0", 20)},
      {"other product's 7.0", with_text("Draventhollowquimbersalte 7.0", 29)},
      {"empty file", {}},
      {"version text cut",
       with_text("Vorantellisquade 7.0", 20).size() ? std::vector<uint8_t>{20, 'V', 'o'} : std::vector<uint8_t>{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Making a show raises the counter by one and a successful load lowers it again, so the
    // difference afterwards tells which of the two happened.
    const int32_t counter = NewShowCounter;
    const Loaded l = LoadBytes(c.bytes, "Not A Show.bld");
    EXPECT_FALSE(l.result);
    // A file that is not a show file is a refusal with its own code and message, not a read error.
    EXPECT_FALSE(l.error);
    ASSERT_TRUE(l.refused);
    EXPECT_EQ(l.refused->code, kNotAShowFileCode);
    EXPECT_EQ(l.refused->text,
              "File " + l.path + " is not a slide show file or is from a later version of Vorantellisquade");
    EXPECT_EQ(l.count(), 0);
    EXPECT_NE(l.show->FileName, l.path);     // the show is left as it was
    EXPECT_EQ(NewShowCounter, counter + 1);  // made, never loaded
  }
}

TEST(ShowReader, BareVersionHeaders) {
  // 43 bytes of a known header load with no slides and the screen's size.
  for (Version v : kAllVersions) {
    SCOPED_TRACE(VersionName(v));
    ShowWriter w(v);
    // Cut to the header alone, whatever else the writer may have put out.
    std::vector<uint8_t> bytes(w.bytes().begin(), w.bytes().begin() + 43);
    if (VersionFlags(v) & 0x02) continue;  // a style sheet must follow
    const Loaded l = LoadBytes(bytes);
    EXPECT_TRUE(l.result);
    EXPECT_EQ(l.count(), 0);
    EXPECT_EQ(l.show->DesignSize, platform::screen_size());
  }
  // For a version with a style sheet the shortest loadable file is header plus sheet, so 7.0 is
  // tried on its own in that form.
  ShowWriter w(Version::v70);
  TStyleSheet ss;
  w.StyleSheet(ss);
  const Loaded l = LoadBytes(w.bytes());
  EXPECT_TRUE(l.result);
  EXPECT_EQ(l.count(), 0);
}

TEST(ShowReader, MissingFile) {
  const std::string folder = TempFolder();
  // The second path is the folder itself: a directory is reported as a missing file, not as one
  // that cannot be opened.
  for (const std::string& path : {folder + "Nothing.bld", folder}) {
    const Loaded l = LoadPath(path);
    EXPECT_FALSE(l.result);
    ASSERT_TRUE(l.refused);
    EXPECT_EQ(l.refused->code, kShowFileMissingCode);
    EXPECT_EQ(l.refused->text, "Slide Show file " + path + " cannot be found.");
  }
  std::filesystem::remove_all(folder);
}

TEST(ShowReader, CounterAndDesignSizeAfterALoad) {
  // The screen size is shared by the whole process. It is restored at the end of the test, and the
  // checks in between are EXPECTs, since a failing ASSERT would return before the restore.
  const TSize before = platform::screen_size();
  // A size that none of the cases stores, so a fallback to the screen cannot be mistaken for a
  // stored value.
  platform::set_screen_size({1600, 900});
  // The stored size counts when both sides are above zero; otherwise both are replaced. 800 x 0
  // therefore gives 1600 x 900 and not 800 x 900, while 1 x 1 is kept.
  struct Case {
    int32_t w, h;
    TSize want;
  } cases[] = {
      {0, 600, {1600, 900}}, {800, 0, {1600, 900}}, {-3, -3, {1600, 900}}, {1, 1, {1, 1}}, {640, 480, {640, 480}}};
  for (const Case& c : cases) {
    ShowHeader h;
    h.DesignWidth = c.w;
    h.DesignHeight = c.h;
    const int32_t counter = NewShowCounter;
    const Loaded l = LoadBytes(ShowWriter(Version::v50, h).bytes());
    EXPECT_TRUE(l.result);
    EXPECT_EQ(l.show->DesignSize, c.want) << c.w << "x" << c.h;
    EXPECT_EQ(NewShowCounter, counter);  // made (+1) and loaded (-1)
  }
  platform::set_screen_size(before);
}

// Old transition codes and the catalogue entries they stand for.
TEST(ShowReader, OldTransitionCodes) {
  // The defaults describe the common case, no direction and blocks of 100 x 100, so the table
  // below names just what differs.
  struct Want {
    uint8_t number;
    TTEEffectDirection direction = TTEEffectDirection::tedNone;
    uint16_t height = 100, width = 100;
  };
  // The expected table is written out by code, independent of the reader's own. Several old codes
  // share one entry, for example 1 and 6, which both become transition 151 moving right.
  auto want_of = [](int code) -> Want {
    using D = TTEEffectDirection;
    switch (code) {
      case 0: return {55};
      case 1:
      case 6: return {151, D::tedRight};
      case 2:
      case 5: return {151, D::tedLeft};
      case 3:
      case 7: return {151, D::tedDown};
      case 4:
      case 8: return {151, D::tedUp};
      case 9:
      case 11:
      case 13:
      case 16:
      case 28:
      case 30:
      case 40: return {58};
      case 10:
      case 12:
      case 14:
      case 15:
      case 27:
      case 29:
      case 41: return {61};
      case 17: return {62};
      case 18: return {45};
      case 19: return {47};
      case 20: return {48};
      case 21: return {46};
      case 22: return {50};
      case 23: return {51};
      case 24: return {52};
      case 25: return {53};
      case 26:
      case 39: return {24};
      case 31: return {90};
      case 32:
      case 33: return {17};
      // Codes 34 and 36 are the two that take the record's block size of 50. Code 34 uses it as
      // the height with a width of 1200, code 36 for both sides.
      case 34: return {2, D::tedNone, 50, 1200};
      case 35: return {0};
      case 36: return {1, D::tedNone, 50, 50};
      case 37: return {54, D::tedDown};
      case 38: return {57};
      // Codes above 41 have no entry and must give 255.
      default: return {255};
    }
  };
  ShowWriter w(Version::v30);
  // One file holds all 256 possible codes in order, so a slide's index is also its code.
  for (int code = 0; code < 256; ++code) {
    OldSlideRecord o;
    o.transition_code = static_cast<uint8_t>(code);
    // Written to each record on purpose: the codes that do not use blocks must ignore it and keep
    // 100 x 100.
    o.block_size = 50;
    w.OldSlide(o);
  }
  const Loaded l = LoadBytes(w.bytes());
  ASSERT_TRUE(l.result);
  ASSERT_EQ(l.count(), 256);
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE(code);
    const Want want = want_of(code);
    const TTransition& t = *l.slide(code).Transition;
    EXPECT_EQ(t.TransitionNumber, want.number);
    EXPECT_EQ(t.Direction, want.direction);
    EXPECT_EQ(t.BlockHeight, want.height);
    EXPECT_EQ(t.BlockWidth, want.width);
    EXPECT_EQ(t.Milliseconds, 3000);
  }
}

TEST(ShowReader, OldExtraSecondsAndShortStrings) {
  ShowWriter w(Version::v20);
  // The extra seconds are signed 16-bit and come on top of 3000 ms. -1 gives 2000, and 32767 gives
  // 32770000, which needs arithmetic wider than 16 bits.
  for (int16_t s : {4, -1, 0, 32767}) {
    OldSlideRecord o;
    o.extra_seconds = s;
    o.duration = 200;  // stored as read
    w.OldSlide(o);
  }
  // A font name length larger than its field takes the bytes after it.
  OldSlideRecord o;
  o.font_name = "Arial";
  w.OldSlide(o);
  // Finds the font name's length byte in the record just written. The record takes the last 1116 +
  // 2 bytes of the file, and the field starts 536 bytes into it.
  const size_t font_field = w.bytes().size() - 1116 - 2 + 536;
  // The length goes from 5 to 40. Characters start at offset 537, so 40 of them run past the name
  // and into the fields behind it.
  w.w.patch_u8(font_field, 40);
  const Loaded l = LoadBytes(w.bytes());
  ASSERT_TRUE(l.result) << l.error.value_or("");
  EXPECT_EQ(l.slide(0).Additional_Time, 7000);
  EXPECT_EQ(l.slide(1).Additional_Time, 2000);
  EXPECT_EQ(l.slide(2).Additional_Time, 3000);
  EXPECT_EQ(l.slide(3).Additional_Time, 3000 + 32767000);
  EXPECT_EQ(static_cast<int>(l.slide(0).Duration), 200);
  const std::string& name = l.slide(4).Caption->Font.Name;
  // Must stop the test on a shorter name, since index 33 is read below. That character lies at
  // offset 537 + 33 = 570.
  ASSERT_EQ(name.size(), 40u);
  EXPECT_EQ(name.substr(0, 5), "Arial");
  EXPECT_EQ(name[33], 12);  // the low byte of the font size at offset 570
}

// 6.0 numbers the durations differently from 7.0. Stored 1 means sdForeSoundEnded and 2 means
// sdTimeElapsed, 3 and 4 mean elapsed time with the sound fading down or up, and other values pass
// through, even an unknown one such as 200.
TEST(ShowReader, DurationOf60Slides) {
  struct Case {
    uint8_t stored;
    TSlideDurationType duration;
    TFadeOption fade;
    // 200 in this column means that the conversion leaves the volume alone. The check below turns
    // it into 255, the default that a 6.0 slide comes back with.
    uint16_t volume;
    int32_t fade_time;
  } cases[] = {
      {0, TSlideDurationType::sdEnterPressed, TFadeOption::foNone, 200, 0},
      {1, TSlideDurationType::sdForeSoundEnded, TFadeOption::foNone, 200, 0},
      {2, TSlideDurationType::sdTimeElapsed, TFadeOption::foNone, 200, 0},
      {3, TSlideDurationType::sdTimeElapsed, TFadeOption::foFadeDown, 0, 4000},
      {4, TSlideDurationType::sdTimeElapsed, TFadeOption::foFadeUp, 255, 4000},
      {5, TSlideDurationType::sdBackSoundSync, TFadeOption::foNone, 200, 0},
      {200, static_cast<TSlideDurationType>(200), TFadeOption::foNone, 200, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.stored));
    ShowWriter w(Version::v60);
    TStyleSheet ss;
    w.StyleSheet(ss);
    TSlide s;
    // For the two fade codes this time also becomes the fade time, hence 4000 in those rows and 0
    // in the others.
    s.Additional_Time = 4000;
    s.ForeSound->Volume = 200;  // not stored in 6.0: the default 255 comes back unless converted
    SlideExtras x;
    // Puts the raw byte into the record in place of the slide's own Duration, so that values
    // outside the enumeration can be written too.
    x.stored_duration = c.stored;
    w.Slide(s, x);
    // The 7.0 layout takes the same byte unchanged.
    ShowWriter w7(Version::v70);
    w7.StyleSheet(ss);
    w7.Slide(s, x);
    const Loaded l = LoadBytes(w.bytes());
    const Loaded l7 = LoadBytes(w7.bytes());
    ASSERT_TRUE(l.result && l7.result);
    const TSlide& r = l.slide(0);
    EXPECT_EQ(r.Duration, c.duration);
    EXPECT_EQ(r.ForeSound->FadeOption, c.fade);
    EXPECT_EQ(r.ForeSound->Volume, c.volume == 200 ? 255 : c.volume);
    EXPECT_EQ(r.ForeSound->FadeTime, c.fade_time);
    EXPECT_EQ(static_cast<uint8_t>(l7.slide(0).Duration), c.stored);
  }
}

// Style sheets in 6.0 use the same duration numbers as slides. The same byte is written to both
// versions: 7.0 must return it as it is, 6.0 must convert it, and the unknown 77 passes through in
// both.
TEST(ShowReader, DurationOf60StyleSheets) {
  const std::pair<uint8_t, TSlideDurationType> cases[] = {
      {0, TSlideDurationType::sdEnterPressed},   {1, TSlideDurationType::sdForeSoundEnded},
      {2, TSlideDurationType::sdTimeElapsed},    {3, TSlideDurationType::sdTimeElapsed},
      {4, TSlideDurationType::sdTimeElapsed},    {5, TSlideDurationType::sdBackSoundSync},
      {77, static_cast<TSlideDurationType>(77)},
  };
  for (const auto& [stored, want] : cases) {
    for (Version v : {Version::v60, Version::v70}) {
      ShowWriter w(v);
      TStyleSheet ss;
      StyleSheetExtras x;
      x.stored_duration = stored;
      w.StyleSheet(ss, x);
      const Loaded l = LoadBytes(w.bytes());
      ASSERT_TRUE(l.result);
      EXPECT_EQ(l.show->StyleSheet->Duration, v == Version::v70 ? static_cast<TSlideDurationType>(stored) : want)
          << static_cast<int>(stored);
    }
  }
}

TEST(ShowReader, PlacementsBefore70AreBooleans) {
  for (Version v : {Version::v60, Version::v70}) {
    ShowWriter w(v);
    TStyleSheet ss;
    w.StyleSheet(ss);
    TSlide s;
    // 0 must stay 0 in both versions, while 7 becomes 1 in 6.0. The pair shows that the value is
    // turned into a Boolean and not simply replaced.
    s.Caption->HorzPlacement = 0;
    s.Caption->VertPlacement = 7;
    w.Slide(s);
    const Loaded l = LoadBytes(w.bytes());
    ASSERT_TRUE(l.result);
    EXPECT_EQ(l.slide(0).Caption->HorzPlacement, 0);
    EXPECT_EQ(l.slide(0).Caption->VertPlacement, v == Version::v70 ? 7 : 1);
  }
}

// A style sheet's background may be stored as a colour alone, without style and texture. The
// reader must recognise the short form, leave the other background fields at their defaults and go
// on at the right byte.
TEST(ShowReader, StyleSheetBackgroundMayBeABareColour) {
  for (Version v : {Version::v60, Version::v70}) {
    SCOPED_TRACE(VersionName(v));
    ShowWriter w(v);
    TStyleSheet ss;
    ss.Background->Color = 0x00ABCDEF;
    ss.Background->Brush_Style = TBrushStyle::bsCross;  // not written in the bare form
    ss.Transition->Milliseconds = 3000;
    // These values follow the background in the sheet, so they come back wrong if the reader takes
    // the short form for the long one.
    ss.Transition->TransitionNumber = 70;
    ss.Additional_Time = 6100;
    StyleSheetExtras x;
    x.bare_colour = true;
    w.StyleSheet(ss, x);
    // A slide after the sheet shows that the reader ended the sheet exactly where the slides
    // begin.
    TSlide s;
    s.FileName = "a.jpg";
    w.Slide(s);
    const Loaded l = LoadBytes(w.bytes());
    ASSERT_TRUE(l.result) << l.error.value_or("");
    const TStyleSheet& r = *l.show->StyleSheet;
    EXPECT_EQ(r.Background->Color, 0x00ABCDEFu);
    EXPECT_EQ(r.Background->Brush_Style, TBrushStyle::bsClear);
    EXPECT_TRUE(r.Background->Texture.empty());
    EXPECT_TRUE(r.Background->Texture_Tiled);
    EXPECT_EQ(r.Transition->TransitionNumber, 70);
    EXPECT_EQ(r.Transition->Milliseconds, 3000);
    EXPECT_EQ(r.Additional_Time, 6100);
    ASSERT_EQ(l.count(), 1);
    EXPECT_EQ(l.slide(0).FileName, "a.jpg");
  }
}

// One entry, none and 255 equal ones. An empty list must stay empty instead of falling back to the
// default one, and repeated numbers must not be merged.
TEST(ShowReader, RandomTransitionCounts) {
  for (const std::vector<uint8_t>& list :
       {std::vector<uint8_t>{42}, std::vector<uint8_t>{}, std::vector<uint8_t>(255, 7)}) {
    ShowWriter w(Version::v70);
    TStyleSheet ss;
    ss.RandomTransitions = list;
    w.StyleSheet(ss);
    const Loaded l = LoadBytes(w.bytes());
    ASSERT_TRUE(l.result);
    EXPECT_EQ(l.show->StyleSheet->RandomTransitions, list);
  }
}

TEST(ShowReader, VariableThumbnails) {
  ShowWriter w(Version::v70);
  TStyleSheet ss;
  ss.RandomTransitions.resize(166);
  w.StyleSheet(ss);
  TSlide s;
  for (int i = 0; i < 3; ++i) {
    SlideExtras x;
    // Each thumbnail has its own grey (0x010101, 0x020202, 0x030303), so the pixel read at the end
    // proves that index 2 leads to the third picture.
    x.thumbnail = SolidBmp(60, 60, 0x010101u * static_cast<uint32_t>(i + 1), 32);
    w.Slide(s, x);
  }
  // In variable records a length of zero or less means that there is no thumbnail. The slide still
  // loads, with index -1. INT32_MIN is included because it cannot be negated within 32 bits.
  for (int32_t length : {0, -5, INT32_MIN}) {
    SlideExtras x;
    x.thumbnail_length = length;
    w.Slide(s, x);
  }
  const Loaded l = LoadBytes(w.bytes());
  ASSERT_TRUE(l.result);
  ASSERT_EQ(l.count(), 6);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(l.slide(i).ThumbnailIndex, i);
  for (int i = 3; i < 6; ++i) EXPECT_EQ(l.slide(i).ThumbnailIndex, -1);
  ASSERT_EQ(l.thumbnails->Count(), 3);
  platform::Bitmap out;
  TSlideShow::GetThumbnail(l.slide(2), out);
  // The bottom right pixel, which is right only if the picture was read to its last corner.
  EXPECT_EQ(out.row32(59)[59], 0x030303u);
}

// Old thumbnails can have any size and are placed in the middle of a black 60 x 60 square, cropped
// where they are larger. The offset is (60 - size) / 2 rounded towards zero: 30 gives 15, 1 gives
// 29, 61 gives 0 and not -1, and 101 gives -20 and not -21.
TEST(ShowReader, OldThumbnailsAreCentredOn60x60) {
  struct Case {
    int w, h;
    int x, y;  // where the picture's top-left pixel lands, may be outside
  } cases[] = {{30, 20, 15, 20}, {100, 60, -20, 0}, {61, 61, 0, 0}, {60, 60, 0, 0}, {1, 1, 29, 29}, {101, 75, -20, -7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h);
    BmpLayout layout;
    layout.width = c.w;
    layout.height = c.h;
    layout.bit_count = 24;
    // Each pixel stores its own position, x in the low byte and y in the next, so a shift of one
    // pixel is seen. The 0x800000 keeps pixel (0,0) different from the black border.
    layout.pixel = [](int x, int y) { return static_cast<uint32_t>(0x800000 | (y << 8) | x); };
    OldSlideRecord o;
    o.thumbnail = MakeBmp(layout);
    ShowWriter w(Version::v52);
    w.OldSlide(o);
    const Loaded l = LoadBytes(w.bytes());
    ASSERT_TRUE(l.result) << l.error.value_or("");
    platform::Bitmap out;
    TSlideShow::GetThumbnail(l.slide(0), out);
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 60; ++x) {
        // Goes from the thumbnail back to the source picture. With width 100 and offset -20,
        // thumbnail column 0 shows source column 20.
        const int px = x - c.x, py = y - c.y;
        const bool inside = px >= 0 && py >= 0 && px < c.w && py < c.h;
        ASSERT_EQ(out.row32(y)[x], inside ? static_cast<uint32_t>(0x800000 | (py << 8) | px) : 0u) << x << "," << y;
      }
  }
}

// A thumbnail that claims a huge picture in a few coded bytes: both record
// kinds keep the part a 60 x 60 thumbnail shows, the top-left corner of a
// variable record's picture and the centre of an old record's.
TEST(ShowReader, HugeCodedThumbnails) {
  // A full picture of this size has 268435456 pixels, 1 GiB at 32 bits each, although its coded
  // form is tiny.
  constexpr int kSide = 16384;
  constexpr uint32_t kColour = 0x00ABCDEF;
  // A run of 5 on row 1 from the top (x 10..14), and one at the centre.
  const auto corner = Rle8Bmp(kSide, kSide, {0, kColour}, Rle8Spot(10, kSide - 2, 5, 1));
  const int centre = (kSide - 60) / 2;  // the picture column at thumbnail column 0
  // centre is 8162, so the run starts at column 8165 on row 8166 from the top. Cropped to the
  // middle, it must appear at thumbnail columns 3 and 4 of row 4.
  const auto middle = Rle8Bmp(kSide, kSide, {0, kColour}, Rle8Spot(centre + 3, kSide - 1 - (centre + 4), 2, 1));

  ShowWriter w7(Version::v70);
  TStyleSheet ss;
  w7.StyleSheet(ss);
  TSlide s;
  SlideExtras x;
  x.thumbnail = corner;
  w7.Slide(s, x);
  ShowWriter w5(Version::v50);
  OldSlideRecord o;
  o.thumbnail = middle;
  w5.OldSlide(o);

  struct Case {
    const char* what;
    // Held by reference, so w7 and w5 must be complete before the loop below and outlive it.
    const ShowWriter& writer;
    std::function<bool(int, int)> set;
  } cases[] = {
      {"variable record", w7, [](int x, int y) { return y == 1 && x >= 10 && x < 15; }},
      {"old record", w5, [](int x, int y) { return y == 4 && (x == 3 || x == 4); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Loaded l = LoadBytes(c.writer.bytes());
    ASSERT_TRUE(l.result) << l.error.value_or("");
    ASSERT_EQ(l.slide(0).ThumbnailIndex, 0);
    platform::Bitmap out;
    TSlideShow::GetThumbnail(l.slide(0), out);
    // All 3600 pixels are compared, so a stray pixel outside the run fails as well as a missing
    // one.
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 60; ++x) ASSERT_EQ(out.row32(y)[x], c.set(x, y) ? kColour : 0u) << x << "," << y;
  }
}

// Strings of more than 255 characters do not fit a one-byte length and need the long form. The
// file name here has 311 characters, and the second caption line checks that reading goes on
// correctly after a long string.
TEST(ShowReader, LongStringsAreReadWhole) {
  ShowWriter w(Version::v70);
  w.w.long_strings = true;
  TStyleSheet ss;
  w.StyleSheet(ss);
  TSlide s;
  s.FileName = "C:\\" + std::string(300, 'x') + "\\pic.jpg";
  s.Caption->Lines = {std::string(300, 'y'), "short"};
  w.Slide(s);
  const Loaded l = LoadBytes(w.bytes());
  ASSERT_TRUE(l.result) << l.error.value_or("");
  EXPECT_EQ(l.slide(0).FileName, s.FileName);
  EXPECT_EQ(l.slide(0).Caption->Lines, s.Caption->Lines);
}

// With relocation switched on, media paths are moved to the folder of the show file. Moves made
// while a record is read use the folder as given; the later pass over pictures and textures in use
// writes it in lower case. The test tells the two apart by the case of the folder name.
TEST(ShowReader, RelocationMovesMediaBesideTheShowFile) {
  for (Version v : {Version::v60, Version::v70}) {
    for (bool relocate : {true, false}) {
      SCOPED_TRACE(::testing::Message() << VersionName(v) << (relocate ? " relocated" : " as stored"));
      ShowHeader h;
      h.RelocateMedia = relocate;
      ShowWriter w(v, h);
      TStyleSheet ss;
      ss.Background->Texture = "C:\\Tex\\Paper.BMP";
      ss.Background->Use_Texture = true;
      w.StyleSheet(ss);
      TSlide a;
      a.FileName = "C:\\Work\\Pics\\Beach.JPG";
      a.Background->Texture = "E:\\T\\Wood.JPG";
      a.Background->Use_Texture = false;    // moved by the record, not again afterwards
      // Checks a path with nothing after the last separator. 7.0 ends with an empty name whether
      // or not media are relocated, while 6.0 ends with a bare folder.
      a.ForeSound->FileName = "C:\\Snd\\";  // a folder without a file
      a.BackSound->FileName = "C:\\Snd\\Rain.MP3";
      w.Slide(a);
      TSlide b;  // no picture, no sound
      b.Background->Texture = "Stone.BMP";
      b.Background->Use_Texture = true;
      w.Slide(b);
      // The capital in "X1" gives the folder a form that differs from its lower-case one; without
      // it the two expected prefixes could be equal.
      const Loaded l = LoadBytes(w.bytes(), "X1/Show.bld");
      ASSERT_TRUE(l.result) << l.error.value_or("");
      // Takes off the 8 characters of "Show.bld" and leaves the separator at the end.
      const std::string load_folder = l.path.substr(0, l.path.size() - 8);  // case kept
      const std::string path_part = AsciiLower(load_folder);
      ASSERT_NE(load_folder, path_part);  // "X1" tells the two apart
      const TSlide& ra = l.slide(0);
      const TSlide& rb = l.slide(1);
      if (relocate) {
        EXPECT_EQ(l.show->StyleSheet->Background->Texture, path_part + "Paper.BMP");
        EXPECT_EQ(ra.FileName, path_part + "Beach.JPG");
        // This texture is not in use, so the later pass skips it and the folder keeps its case.
        // The used texture of slide b ends with the lower-case folder.
        EXPECT_EQ(ra.Background->Texture, load_folder + "Wood.JPG");
        EXPECT_EQ(rb.Background->Texture, path_part + "Stone.BMP");
        // A slide without a picture keeps an empty name; it must not turn into the bare folder.
        EXPECT_EQ(rb.FileName, "");
        if (v == Version::v70) {
          EXPECT_EQ(ra.ForeSound->FileName, "");
          EXPECT_EQ(ra.BackSound->FileName, load_folder + "Rain.MP3");
          EXPECT_EQ(rb.ForeSound->FileName, "");
        } else {
          EXPECT_EQ(ra.ForeSound->FileName, load_folder);  // the 6.0 block always moves
          EXPECT_EQ(rb.ForeSound->FileName, load_folder);
        }
      } else {
        EXPECT_EQ(l.show->StyleSheet->Background->Texture, "C:\\Tex\\Paper.BMP");
        EXPECT_EQ(ra.FileName, "C:\\Work\\Pics\\Beach.JPG");
        EXPECT_EQ(ra.Background->Texture, "E:\\T\\Wood.JPG");
        EXPECT_EQ(rb.Background->Texture, "Stone.BMP");
        EXPECT_EQ(ra.ForeSound->FileName, v == Version::v70 ? "" : "C:\\Snd\\");
        // Not checked for 6.0, which does not store a background sound.
        if (v == Version::v70) {
          EXPECT_EQ(ra.BackSound->FileName, "C:\\Snd\\Rain.MP3");
        }
      }
    }
  }
}

// Blanks, tabs and line ends are stripped from both ends of the folder and of the name before they
// are joined. Blanks inside, as in "My Sounds" and "Song 1.WAV", must stay.
TEST(ShowReader, SixSoundBlockTrimsFolderAndName) {
  ShowWriter w(Version::v60);
  TStyleSheet ss;
  w.StyleSheet(ss);
  TSlide s;
  SlideExtras x;
  x.sound_folder = " \tC:\\My Sounds\\ ";
  x.sound_name = "  Song 1.WAV\r\n";
  w.Slide(s, x);
  const Loaded l = LoadBytes(w.bytes());
  ASSERT_TRUE(l.result);
  EXPECT_EQ(l.slide(0).ForeSound->FileName, "C:\\My Sounds\\Song 1.WAV");
}

// Damaged records end the load with the record's error; what was read
// before stays.
TEST(ShowReader, ErrorsLeaveWhatWasReadBefore) {
  // Builds a fresh good file for each case, with recognisable header values, a style sheet and one
  // slide with a thumbnail. The case then adds a damaged second slide.
  auto base = [] {
    ShowHeader h;
    h.LoopShow = true;
    h.DesignWidth = 0;  // the fix-up must not run after an error
    auto w = std::make_unique<ShowWriter>(Version::v70, h);
    TStyleSheet ss;
    ss.Additional_Time = 9100;
    w->StyleSheet(ss);
    TSlide good;
    good.FileName = "Good.jpg";
    SlideExtras x;
    x.thumbnail = SolidBmp(60, 60, 1, 32);
    w->Slide(good, x);
    return w;
  };
  TSlide bad;
  bad.FileName = "C:\\Bad\\Bad.jpg";
  struct Case {
    const char* what;
    // Changes the writer's bytes after the good part. Offsets count from the start of the added
    // record: bytes 0 to 3 are the colour, 4 the brush style, 5 the list start, 6 the string type,
    // 7 the length and, as the texture is empty, 8 the list end.
    std::function<void(ShowWriter&)> damage;
    const char* error;
  } cases[] = {
      {"list start marker",
       [&](ShowWriter& w) {
         // Taken before the slide is added, so it marks the first byte of the damaged record.
         const size_t at = w.bytes().size();
         w.Slide(bad);
         w.w.patch_u8(at + 5, 0x02);  // the texture's list start
       },
       "Invalid property value"},
      {"string type byte",
       [&](ShowWriter& w) {
         const size_t at = w.bytes().size();
         w.Slide(bad);
         w.w.patch_u8(at + 6, 0x07);
       },
       "Invalid property value"},
      {"negative long length",
       [&](ShowWriter& w) {
         const size_t at = w.bytes().size();
         w.Slide(bad);
         // 0x0C marks a string with a four-byte length, lowest byte first. The four bytes inserted
         // after it become that length.
         w.w.patch_u8(at + 6, 0x0C);
         w.w.out.insert(w.w.out.begin() + static_cast<long>(at) + 7, {0, 0, 0, 0x80});  // -2^31
       },
       "Invalid property value"},
      {"length 2^31 - 1",
       [&](ShowWriter& w) {
         const size_t at = w.bytes().size();
         w.Slide(bad);
         w.w.patch_u8(at + 6, 0x0C);
         // The largest positive length is a valid value, so the load fails for want of data and
         // gives a different message from the negative one.
         w.w.out.insert(w.w.out.begin() + static_cast<long>(at) + 7, {0xFF, 0xFF, 0xFF, 0x7F});
       },
       "Stream read error"},
      {"list end marker",
       [&](ShowWriter& w) {
         const size_t at = w.bytes().size();
         w.Slide(bad);
         w.w.patch_u8(at + 8, 0x05);
       },
       "Invalid property value"},
      {"cut inside a string",
       [&](ShowWriter& w) {
         TSlide s;
         s.Background->Texture = "abcdef";
         const size_t at = w.bytes().size();
         w.Slide(s);
         w.w.out.resize(at + 10);  // colour, style, markers, length and 2 of 6 characters
       },
       "Stream read error"},
      {"thumbnail past the end",
       [&](ShowWriter& w) {
         SlideExtras x;
         // Announces 1000 bytes of thumbnail without supplying any, and this is the end of the
         // file.
         x.thumbnail_length = 1000;
         w.Slide(bad, x);
       },
       "Stream read error"},
      {"thumbnail not a bitmap",
       [&](ShowWriter& w) {
         SlideExtras x;
         // A bitmap has to start with "BM"; the bytes are all there, so the failure is about
         // content and not about reading.
         x.thumbnail = {'B', 'X', 1, 2, 3};
         w.Slide(bad, x);
       },
       "Bitmap image is not valid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto w = base();
    c.damage(*w);
    const int32_t counter = NewShowCounter;
    const Loaded l = LoadBytes(w->bytes());
    ASSERT_TRUE(l.error);
    EXPECT_EQ(*l.error, c.error);
    EXPECT_FALSE(l.refused);
    // The name is already set at this point of a load, unlike after a refusal, where the show
    // keeps its old one.
    EXPECT_EQ(l.show->FileName, l.path);
    EXPECT_TRUE(l.show->LoopShow);
    EXPECT_EQ(l.show->DesignSize.Width, 0);
    EXPECT_EQ(l.show->StyleSheet->Additional_Time, 9100);
    // A slide that fails part way, even in its thumbnail at the end, is not added to the list.
    ASSERT_EQ(l.count(), 1);
    EXPECT_EQ(l.slide(0).FileName, "Good.jpg");
    EXPECT_EQ(l.thumbnails->Count(), 1);
    EXPECT_EQ(NewShowCounter, counter + 1);  // the made show keeps its number
  }
}

// In an old record a flag says that a thumbnail is present, so a length of 0 or -5 is an invalid
// bitmap. In variable records the same lengths simply mean that there is none.
TEST(ShowReader, OldThumbnailErrors) {
  struct Case {
    // When empty, the writer's own length for the bytes is used, so the last case has a correct
    // length and a bitmap that breaks off after its signature.
    std::optional<int32_t> length;
    std::vector<uint8_t> bytes;
    const char* error;
  } cases[] = {
      {0, {}, "Bitmap image is not valid"},
      {-5, {}, "Bitmap image is not valid"},
      {5000, {}, "Stream read error"},
      {std::nullopt, {'B', 'M', 0, 0}, "Bitmap image is not valid"},
  };
  for (const Case& c : cases) {
    ShowWriter w(Version::v40);
    w.OldSlide(FillOld(1));
    OldSlideRecord o = FillOld(2);
    // Sets the flag by hand, because three of the cases supply no thumbnail bytes.
    o.thumbnail_present = 1;
    o.thumbnail = c.bytes;
    o.thumbnail_length = c.length;
    w.OldSlide(o);
    const Loaded l = LoadBytes(w.bytes());
    ASSERT_TRUE(l.error);
    EXPECT_EQ(*l.error, c.error);
    EXPECT_EQ(l.count(), 1);
  }
}

// The peak memory of the process so far, in KiB.
long PeakKiB() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST(ShowReader, HugeFilesAreJudgedBeforeTheyAreRead) {
  // Sparse files of 4 GiB: zeros, and zeros after a 7.0 header. Neither is
  // read: the first is no show file, the second is over the limit.
  const std::string folder = TempFolder();
  const std::vector<uint8_t> header = ShowWriter(Version::v70).bytes();
  // Computed in 64 bits, as 2^32 does not fit in 32 and would become 0.
  const uint64_t size = uint64_t{4} << 30;
  const long before = PeakKiB();
  for (const bool with_header : {false, true}) {
    const std::string path = folder + (with_header ? "Huge.bld" : "Zeros.bld");
    ASSERT_TRUE(WriteBytes(path, with_header ? header : std::vector<uint8_t>{}));
    // Extends the file with a hole that reads as zeros and takes up almost no disk space.
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(size)), 0);
    const Loaded l = LoadPath(path);
    EXPECT_FALSE(l.result);
    ASSERT_TRUE(l.refused);
    // Both files are over the limit of 536870912 bytes (512 MiB), yet the one full of zeros is
    // refused as no show file. The header is therefore judged before the size.
    if (with_header) {
      EXPECT_EQ(l.refused->code, kShowFileTooLargeCode);
      EXPECT_EQ(l.refused->text, "File " + path +
                                     " is too large for a slide show file: 4294967296 bytes, over the limit of "
                                     "536870912 bytes ([Limits] ShowFileBytes in diascope.conf)");
    } else {
      EXPECT_EQ(l.refused->code, kNotAShowFileCode);
    }
  }
  // Loading either file into memory would raise the peak by far more than these 64 MiB.
  EXPECT_LT(PeakKiB() - before, 64 * 1024);
  std::filesystem::remove_all(folder);
}

TEST(ShowReader, TheUsersLimitOfShowFileSize) {
  const std::string folder = TempFolder();
  const char* old_config = std::getenv("XDG_CONFIG_HOME");
  // Copied before setenv runs, since the pointer from getenv may not stay valid once the variable
  // changes.
  const std::string saved = old_config ? old_config : "";
  setenv("XDG_CONFIG_HOME", (folder + "config").c_str(), 1);
  std::filesystem::create_directories(folder + "config/diascope");
  ShowWriter w(Version::v70);
  TStyleSheet ss;
  w.StyleSheet(ss);
  // Exactly the limit is allowed; one slide more is not.
  std::ofstream(folder + "config/diascope/diascope.conf") << "[Limits]\nShowFileBytes=" << w.bytes().size() << "\n";
  // The stream that wrote the limit was a temporary and closed at the end of its statement, so the
  // file is complete when this load looks for it.
  const Loaded at_limit = LoadBytes(w.bytes());
  EXPECT_TRUE(at_limit.result);
  // The limit in the file keeps the size from before this slide, so the same writer is now over
  // it.
  w.Slide(TSlide());
  const Loaded over = LoadBytes(w.bytes());
  EXPECT_FALSE(over.result);
  ASSERT_TRUE(over.refused);
  EXPECT_EQ(over.refused->code, kShowFileTooLargeCode);
  // A variable that was not set before is removed again, not left behind as an empty string.
  if (old_config)
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
  std::filesystem::remove_all(folder);
}

TEST(ShowReader, OnlyPlainFilesAreRead) {
  // A pipe could stream for ever; it is refused like a file that cannot be
  // opened.
  const std::string folder = TempFolder();
  const std::string path = folder + "pipe.bld";
  // Nothing ever writes to this pipe, so an ordinary blocking open for reading would wait for ever
  // and the test would hang instead of fail.
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  const Loaded l = LoadPath(path);
  ASSERT_TRUE(l.error);
  EXPECT_EQ(*l.error, "Cannot open file " + path);
  // The path exists, so this is an error on opening and not the refusal that a missing file gets.
  EXPECT_FALSE(l.refused);
  std::filesystem::remove_all(folder);
}

TEST(ShowReader, CannotOpen) {
  const std::string folder = TempFolder();
  const std::string path = folder + "locked.bld";
  ASSERT_TRUE(WriteBytes(path, ShowWriter(Version::v70).bytes()));
  // Without any permission bits an ordinary user cannot open the file, but a privileged one such
  // as root still can.
  std::filesystem::permissions(path, std::filesystem::perms::none);
  const Loaded l = LoadPath(path);
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  if (access(path.c_str(), R_OK) == 0) {
    std::filesystem::remove_all(folder);
    GTEST_SKIP() << "running with permission to read any file";
  }
  ASSERT_TRUE(l.error);
  EXPECT_EQ(*l.error, "Cannot open file " + path);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace diascope
