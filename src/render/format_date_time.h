#pragma once
// Formatting a date and time by a format of letters (d, mm, yyyy, hh, nn,
// am/pm, ...), as captions' date tokens use it. Day and month names, the
// date and time formats, the separators and the morning and afternoon texts
// are the locale's; the C locale gives English names and the US defaults.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "common/datetime.h"

namespace diascope {

// All strings are Windows-1252 bytes. The formats are themselves formats of
// letters, where '/' and ':' stand for the separators.
struct FormatSettings {
  std::array<std::string, 7> ShortDayNames;  // Sunday first
  std::array<std::string, 7> LongDayNames;
  std::array<std::string, 12> ShortMonthNames;
  std::array<std::string, 12> LongMonthNames;
  std::string ShortDateFormat;
  std::string LongDateFormat;
  std::string ShortTimeFormat;
  std::string LongTimeFormat;
  char DateSeparator = '/';
  char TimeSeparator = ':';
  std::string TimeAMString;
  std::string TimePMString;
  // Era names and the years they start, for locales that count years by
  // eras (latest first). Empty for the others.
  struct Era {
    std::string Name;
    int StartYear = 1;
  };
  std::vector<Era> Eras;

  // English names, short date M/d/yyyy, long time h:mm:ss AMPM.
  static FormatSettings UsDefaults();
  // From the process's LC_TIME locale; the C and POSIX locales give the US
  // defaults.
  static FormatSettings FromLocale();
  // Turns a strftime format of the locale (%d.%m.%Y) into a format of
  // letters (dd/mm/yyyy), the separator character becoming `sep_mark`.
  static std::string FromStrftime(std::string_view fmt, char separator, char sep_mark);
};

// The process's settings, read once from the locale on first use.
const FormatSettings& DefaultFormatSettings();

std::string FormatDateTime(std::string_view format, TDateTime value, const FormatSettings& settings);
inline std::string FormatDateTime(std::string_view format, TDateTime value) {
  return FormatDateTime(format, value, DefaultFormatSettings());
}

}  // namespace diascope
