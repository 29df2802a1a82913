// Formatting dates and times by format letters.
#include "render/format_date_time.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace diascope {
namespace {

// The result is dereferenced without a check, so the arguments must make a date and time that
// EncodeDateTime accepts.
TDateTime at(int y, int mo, int d, int h, int mi, int s, int ms) { return *EncodeDateTime({y, mo, d}, {h, mi, s, ms}); }

struct Case {
  const char* format;
  const char* expected;
};

TEST(FormatDateTime, EveryLetterOnAnAfternoon) {
  const FormatSettings us = FormatSettings::UsDefaults();
  // Monday, 5 March 2001, 14:07:09.045.
  const TDateTime t = at(2001, 3, 5, 14, 7, 9, 45);
  // An mm straight after an hour means minutes, so hh:mm gives 14:07, while in hh dd mm the day
  // stands between and mm is the month, 03. A 12-hour mark acts on the whole format: the h before
  // it in h ampm and the one after it in ampm h both read 2. Runs longer than a letter's longest
  // form print as that form, as with ddddddd and hhh.
  const Case cases[] = {
      {"dddd, mmmm d, yyyy", "Monday, March 5, 2001"},
      {"DDDD, MMMM D, YYYY", "Monday, March 5, 2001"},
      {"d/m/yy", "5/3/01"},
      {"dd/mm/yyyy", "05/03/2001"},
      {"y yyy", "01 2001"},
      {"ddd mmm", "Mon Mar"},
      {"aaa aaaa", "Mon Monday"},
      {"ddddd", "3/5/2001"},
      {"dddddd", "Monday, March 5, 2001"},
      {"ddddddd", "Monday, March 5, 2001"},
      {"c", "3/5/2001 2:07:09 PM"},
      {"", ""},
      {"h:n:s", "14:7:9"},
      {"hh:nn:ss", "14:07:09"},
      {"hh:mm", "14:07"},
      {"h mm", "14 07"},
      {"hh dd mm", "14 05 03"},
      {"hhh", "14"},
      {"z zz zzz zzzz", "45 45 045 045"},
      {"t", "2:07 PM"},
      {"tt", "2:07:09 PM"},
      {"h:nn am/pm", "2:07 pm"},
      {"h:nn AM/PM", "2:07 PM"},
      {"h:nn Am/pM", "2:07 pM"},
      {"h a/p", "2 p"},
      {"h A/P", "2 P"},
      {"h ampm", "2 PM"},
      {"ampm h", "PM 2"},
      {"'dddd' d", "dddd 5"},
      {"\"hh\"hh", "hh14"},
      {"'unclosed", "unclosed"},
      {"yyyy-mm-dd", "2001-03-05"},
      {"[x]", "[x]"},
      {"e ee g", "2001 2001 "},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatDateTime(c.format, t, us), c.expected) << c.format;
}

TEST(FormatDateTime, MorningMidnightAndNoon) {
  const FormatSettings us = FormatSettings::UsDefaults();
  // Hour 0 reads as 12 once a 12-hour mark is present and as 0 without one, and noon stays 12. The
  // c format drops the time at exactly midnight and shows it again one second later.
  const struct {
    int h, mi, s;
    const char* format;
    const char* expected;
  } cases[] = {
      {0, 30, 0, "h:nn ampm", "12:30 AM"},     {0, 30, 0, "h:nn", "0:30"},
      {9, 5, 0, "hh:nn AM/PM", "09:05 AM"},    {12, 0, 0, "h am/pm", "12 pm"},
      {23, 59, 59, "h:n:s a/p", "11:59:59 p"}, {0, 0, 0, "c", "1/2/2003"},
      {0, 0, 1, "c", "1/2/2003 12:00:01 AM"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatDateTime(c.format, at(2003, 1, 2, c.h, c.mi, c.s, 0), us), c.expected) << c.format;
}

TEST(FormatDateTime, UsesTheSettingsNamesFormatsAndSeparators) {
  FormatSettings de = FormatSettings::UsDefaults();
  de.LongDayNames[1] = "Montag";
  de.LongMonthNames[2] = "M\xE4rz";
  // The second argument is the separator found in the strftime text and the third is what is
  // written for it, so the stored format holds slashes. DateSeparator below turns them back into
  // dots when a date is printed.
  de.ShortDateFormat = FormatSettings::FromStrftime("%d.%m.%Y", '.', '/');
  de.LongTimeFormat = FormatSettings::FromStrftime("%H:%M:%S", ':', ':');
  de.DateSeparator = '.';
  // Years of an era count from 1, so 2001 in an era starting in 1989 is 2001 - 1989 + 1 = 13. For
  // 1950 the first row starts too late, and the second gives 1950 - 1926 + 1 = 25.
  de.Eras = {{"Heisei", 1989}, {"Showa", 1926}};
  EXPECT_EQ(de.ShortDateFormat, "dd/mm/yyyy");
  EXPECT_EQ(de.LongTimeFormat, "hh:nn:ss");
  const TDateTime t = at(2001, 3, 5, 14, 7, 9, 0);
  EXPECT_EQ(FormatDateTime("dddd, d. mmmm yyyy", t, de), "Montag, 5. M\xE4rz 2001");
  EXPECT_EQ(FormatDateTime("c", t, de), "05.03.2001 14:07:09");
  EXPECT_EQ(FormatDateTime("d/m", t, de), "5.3");
  EXPECT_EQ(FormatDateTime("gg ee", t, de), "Heisei 13");
  EXPECT_EQ(FormatDateTime("g e", at(1950, 1, 1, 0, 0, 0, 0), de), "Showa 25");
}

TEST(FormatDateTime, StrftimeFormatsBecomeFormatLetters) {
  // Letters and the other separator mark are quoted, so they print as they
  // stand.
  const struct {
    const char* format;
    // The separator is looked for in the strftime text and written as the mark. With '.' and ':'
    // the dot in %H.%M becomes a colon, but a colon already in the text is then a plain character
    // and comes out in quotes.
    char separator, mark;
    const char* expected;
  } cases[] = {
      {"%m/%d/%y", '/', '/', "mm/dd/yy"},         {"%d.%m.%Y", '.', '/', "dd/mm/yyyy"},
      {"%I:%M:%S %p", ':', ':', "hh:nn:ss ampm"}, {"%H.%M", '.', ':', "hh:nn"},
      {"%r", ':', ':', "hh:nn:ss ampm"},          {"%e %B %Y", '/', '/', "d mmmm yyyy"},
      {"%a %b %Ey", '/', '/', "ddd mmm yy"},      {"%Y\xE5r", '/', '/', "yyyy\xE5\"r\""},
      {"%d de %B", '/', '/', "dd \"de\" mmmm"},   {"%T%%", ':', ':', "hh:nn:ss%"},
      {"%H:%M", '.', ':', "hh\":\"nn"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatSettings::FromStrftime(c.format, c.separator, c.mark), c.expected) << c.format;
}

TEST(FormatDateTime, CLocaleGivesTheUsDefaults) {
  ASSERT_NE(std::setlocale(LC_TIME, "C"), nullptr);
  const FormatSettings c = FormatSettings::FromLocale();
  const FormatSettings us = FormatSettings::UsDefaults();
  // Converting the C locale's own %m/%d/%y would give mm/dd/yy, as the table above shows, so this
  // format must come from the defaults.
  EXPECT_EQ(c.ShortDateFormat, "M/d/yyyy");
  EXPECT_EQ(c.LongTimeFormat, "h:mm:ss AMPM");
  EXPECT_EQ(c.LongDayNames, us.LongDayNames);
  EXPECT_EQ(c.ShortMonthNames, us.ShortMonthNames);
  EXPECT_EQ(c.TimeAMString, "AM");
}

// glibc keeps the locale search path it builds from LOCPATH for good; the
// leak checker is told not to count it.
struct LocaleLoading {
#if defined(__SANITIZE_ADDRESS__)
  LocaleLoading() { __lsan_disable(); }
  ~LocaleLoading() { __lsan_enable(); }
#endif
};

// Sets LC_TIME (only) to a German UTF-8 locale, compiled into a scratch
// folder when the system has none; restores C and the search path after.
class GermanTimeLocale {
 public:
  GermanTimeLocale() {
    const LocaleLoading quiet;
    if (std::setlocale(LC_TIME, "de_DE.UTF-8")) {
      ok_ = true;
      return;
    }
    // Copied into a string, since the pointer from getenv may go stale once setenv replaces the
    // variable.
    if (const char* p = std::getenv("LOCPATH")) saved_path_ = p;
    dir_ = std::filesystem::temp_directory_path() / ("diascope-locale-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    const std::string cmd = "localedef -i de_DE -f UTF-8 '" + (dir_ / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
    // A non-zero exit is not enough to give up, because localedef can report warnings and still
    // write the locale; the LC_TIME file decides.
    if (std::system(cmd.c_str()) != 0 && !std::filesystem::exists(dir_ / "de_DE.UTF-8" / "LC_TIME")) return;
    ::setenv("LOCPATH", dir_.c_str(), 1);
    // LOCPATH has to be set before this second try, or the new folder would not be searched.
    ok_ = std::setlocale(LC_TIME, "de_DE.UTF-8") != nullptr;
  }
  ~GermanTimeLocale() {
    const LocaleLoading quiet;
    std::setlocale(LC_TIME, "C");
    // An empty dir_ means the system's own locale served, so there is no search path to put back
    // and no folder to delete.
    if (!dir_.empty()) {
      if (saved_path_)
        ::setenv("LOCPATH", saved_path_->c_str(), 1);
      else
        ::unsetenv("LOCPATH");
      std::error_code ec;
      std::filesystem::remove_all(dir_, ec);
    }
  }
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
  std::filesystem::path dir_;
  // Empty when LOCPATH was not set, which the destructor answers by unsetting it rather than
  // leaving an empty value.
  std::optional<std::string> saved_path_;
};

TEST(FormatDateTime, LocaleNamesKeepTheirLettersWhenOnlyTheTimeLocaleIsSet) {
  // The character-type locale stays C, as in a program that sets LC_TIME
  // alone: the names must still be read in the time locale's character set.
  ASSERT_NE(std::setlocale(LC_CTYPE, "C"), nullptr);
  const GermanTimeLocale german;
  if (!german.ok()) GTEST_SKIP() << "no German locale can be made here";
  FormatSettings de;
  {
    const LocaleLoading quiet;
    de = FormatSettings::FromLocale();
  }
  // The UTF-8 locale spells the umlaut with two bytes; the single byte E4 shows that the name was
  // converted.
  EXPECT_EQ(de.LongMonthNames[2], "M\xE4rz");
  EXPECT_EQ(de.LongDayNames[1], "Montag");
  EXPECT_EQ(de.DateSeparator, '.');
  EXPECT_EQ(de.ShortDateFormat, "dd/mm/yyyy");
  const TDateTime t = at(2001, 3, 5, 14, 7, 9, 0);
  EXPECT_EQ(FormatDateTime("dddd, d. mmmm yyyy", t, de), "Montag, 5. M\xE4rz 2001");
  EXPECT_EQ(FormatDateTime("c", t, de), "05.03.2001 14:07:09");
}

TEST(FormatDateTime, SelfReferringFormatsAndBadValuesEndSafely) {
  FormatSettings s = FormatSettings::UsDefaults();
  // Both formats name themselves: c expands the short date format, which is c again, and tt
  // expands the long time format, which is tt. The size limit below shows that the expansion
  // stops.
  s.ShortDateFormat = "c";
  s.LongTimeFormat = "tt";
  const std::string out = FormatDateTime("c", at(2001, 3, 5, 14, 7, 9, 0), s);
  EXPECT_LT(out.size(), 64u);
  // A value outside the calendar decodes to zeros and has no names.
  EXPECT_EQ(FormatDateTime("dd/mm/yyyy mmmm", std::nan(""), FormatSettings::UsDefaults()), "00/00/0000 ");
}

}  // namespace
}  // namespace diascope
