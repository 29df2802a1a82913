/*
 * Writes a date and time as text by walking a format letter by letter, and builds the settings
 * that supply the names, separators and nested formats. FormatDateTime decodes the value once and
 * hands it to format_into, which appends to a single output string and calls itself where a letter
 * stands for a whole locale format. FromLocale starts from the US settings and overwrites them
 * with the C library's answers; FromStrftime turns the library's formats into the letters
 * format_into reads. DefaultFormatSettings keeps the first result, so the process must choose its
 * LC_TIME locale before the first call.
 */
#include "render/format_date_time.h"

#include <langinfo.h>
#include <locale.h>

#include <clocale>
#include <cstring>

#include "common/cp1252.h"

namespace diascope {
namespace {

// Changes ASCII letters only, whatever the locale; accented Windows-1252 bytes pass through as
// they are.
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// `at` must not lie beyond the end of `s`: the subtraction is unsigned and would wrap to a huge
// length.
bool starts_with_ci(std::string_view s, size_t at, std::string_view word) {
  if (s.size() - at < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (upper(s[at + i]) != upper(word[i])) return false;
  return true;
}

// `digits` is a minimum width and nothing is cut off: 7 in two digits is 07, 123 stays 123. The
// sign is not counted, so -5 in two digits is -05.
void append_number(std::string& out, long value, int digits) {
  std::string n = std::to_string(value < 0 ? -value : value);
  if (static_cast<int>(n.size()) < digits) n.insert(0, digits - n.size(), '0');
  if (value < 0) out += '-';
  out += n;
}

// The 12-hour clock applies when an am/pm specifier stands anywhere in the
// format outside quoted text.
bool uses_12_hour_clock(std::string_view f) {
  // Holds the quote character that opened the text, so the other kind of quote inside it is
  // ordinary. An unclosed quote hides the rest of the format, just as format_into prints that rest
  // as text.
  char quote = 0;
  for (size_t i = 0; i < f.size(); ++i) {
    const char c = f[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if ((c == 'a' || c == 'A') &&
               (starts_with_ci(f, i, "am/pm") || starts_with_ci(f, i, "a/p") || starts_with_ci(f, i, "ampm"))) {
      return true;
    }
  }
  return false;
}

// Locale formats refer to one another (c is the short date and the long
// time); a locale whose format names itself must not recurse for ever.
constexpr int kMaxNesting = 3;

// The value taken apart once, so that nested formats all show the same moment.
struct Values {
  CivilDate d;
  CivilTime t;
  int dow = 1;  // 1 = Sunday
};

// Out-of-range numbers give a static empty string, which keeps the returned reference valid after
// the call.
const std::string& name_of(const std::string* names, int count, int one_based) {
  static const std::string empty;
  return (one_based >= 1 && one_based <= count) ? names[one_based - 1] : empty;
}

// The clock choice and the last letter belong to one level of nesting. In "hh t" the outer hour
// stays on 24 hours even if the short time format it calls has an am/pm specifier.
void format_into(std::string& out, std::string_view f, const Values& v, const FormatSettings& s, int depth) {
  // The caller's format is depth 0, so three nested levels print and a fourth adds nothing.
  if (depth > kMaxNesting) return;
  const bool twelve = uses_12_hour_clock(f);
  char last_token = 0;
  size_t i = 0;
  while (i < f.size()) {
    const char starter = f[i];
    char token = upper(starter);
    if (token >= 'A' && token <= 'Z') {
      // m right after an hour means minutes.
      if (token == 'M' && last_token == 'H') token = 'N';
      // Stored after the change to N, so in "h:mm m" the second m is the month again. Punctuation
      // and quoted text do not touch it, which is how the m in "h:mm" still sees the hour across
      // the colon.
      last_token = token;
    }
    // Measures the run of one letter in either case and moves i past it. A letter's case must call
    // this or advance i itself, or the loop would never end.
    auto count_run = [&]() {
      size_t j = i + 1;
      while (j < f.size() && upper(f[j]) == upper(starter)) ++j;
      const int n = static_cast<int>(j - i);
      i = j;
      return n;
    };
    switch (token) {
      case 'Y': {
        const int n = count_run();
        // One or two letters print 2024 as 24; three or more print the full year, padded to four
        // digits.
        if (n <= 2)
          append_number(out, v.d.year % 100, 2);
        else
          append_number(out, v.d.year, 4);
        break;
      }
      case 'M': {
        const int n = count_run();
        if (n <= 2)
          append_number(out, v.d.month, n);
        else if (n == 3)
          out += name_of(s.ShortMonthNames.data(), 12, v.d.month);
        else
          out += name_of(s.LongMonthNames.data(), 12, v.d.month);
        break;
      }
      case 'D': {
        const int n = count_run();
        switch (n) {
          case 1:
          case 2: append_number(out, v.d.day, n); break;
          case 3: out += name_of(s.ShortDayNames.data(), 7, v.dow); break;
          case 4: out += name_of(s.LongDayNames.data(), 7, v.dow); break;
          case 5: format_into(out, s.ShortDateFormat, v, s, depth + 1); break;
          default: format_into(out, s.LongDateFormat, v, s, depth + 1); break;
        }
        break;
      }
      case 'E':
      case 'G': {
        const int n = count_run();
        const FormatSettings::Era* era = nullptr;
        // The first era that has begun by the year wins, so the list must run from the latest to
        // the earliest.
        for (const auto& e : s.Eras)
          if (v.d.year >= e.StartYear) {
            era = &e;
            break;
          }
        if (token == 'G') {
          if (era) out += era->Name;
        } else {
          // The starting year counts as year 1: an era from 2019 makes 2024 year 6, printed 06 for
          // "ee". Without an era the full calendar year is printed.
          append_number(out, era ? v.d.year - era->StartYear + 1 : v.d.year, n >= 2 ? 2 : 1);
        }
        break;
      }
      case 'H': {
        const int n = count_run();
        int h = v.t.hour;
        // Midnight becomes 12 and 13 becomes 1, while noon stays 12.
        if (twelve) {
          if (h == 0)
            h = 12;
          else if (h > 12)
            h -= 12;
        }
        append_number(out, h, n > 2 ? 2 : n);
        break;
      }
      case 'N': {
        const int n = count_run();
        append_number(out, v.t.minute, n > 2 ? 2 : n);
        break;
      }
      case 'S': {
        const int n = count_run();
        append_number(out, v.t.second, n > 2 ? 2 : n);
        break;
      }
      case 'Z': {
        const int n = count_run();
        // The letters set the padding and do not round: 7 milliseconds print as 7, 07 or 007.
        append_number(out, v.t.millisecond, n > 3 ? 3 : n);
        break;
      }
      case 'T': {
        const int n = count_run();
        format_into(out, n == 1 ? s.ShortTimeFormat : s.LongTimeFormat, v, s, depth + 1);
        break;
      }
      case 'C': {
        // The length of the run has no meaning here, but the call is still needed to move past it.
        count_run();
        format_into(out, s.ShortDateFormat, v, s, depth + 1);
        // At midnight the date stands alone. Milliseconds are not looked at, so half a second past
        // midnight also prints only the date.
        if (v.t.hour != 0 || v.t.minute != 0 || v.t.second != 0) {
          out += ' ';
          format_into(out, s.LongTimeFormat, v, s, depth + 1);
        }
        break;
      }
      case 'A': {
        const bool pm = v.t.hour >= 12;
        if (starts_with_ci(f, i, "am/pm")) {
          // The text is copied from the format itself, so it keeps the case written there: "AM/PM"
          // gives PM and "am/pm" gives pm. Only "ampm" uses the locale's texts.
          out.append(f.substr(pm ? i + 3 : i, 2));
          i += 5;
        } else if (starts_with_ci(f, i, "a/p")) {
          out += f[pm ? i + 2 : i];
          i += 3;
        } else if (starts_with_ci(f, i, "ampm")) {
          out += pm ? s.TimePMString : s.TimeAMString;
          i += 4;
        } else if (starts_with_ci(f, i, "aaaa")) {
          // Four letters must be tested before three; otherwise "aaaa" would print the short name
          // followed by a stray a.
          out += name_of(s.LongDayNames.data(), 7, v.dow);
          i += 4;
        } else if (starts_with_ci(f, i, "aaa")) {
          out += name_of(s.ShortDayNames.data(), 7, v.dow);
          i += 3;
        } else {
          out += starter;
          ++i;
        }
        break;
      }
      case '/':
        out += s.DateSeparator;
        ++i;
        break;
      case ':':
        out += s.TimeSeparator;
        ++i;
        break;
      case '\'':
      case '"': {
        const size_t close = f.find(starter, i + 1);
        // Without a closing quote of the same kind, the rest of the format is text.
        const size_t end = close == std::string_view::npos ? f.size() : close;
        out.append(f.substr(i + 1, end - i - 1));
        i = close == std::string_view::npos ? f.size() : close + 1;
        break;
      }
      default:
        out += starter;
        ++i;
        break;
    }
  }
}

// No name at all counts as the C locale, and the "C." prefix takes in forms such as C.UTF-8.
bool is_c_locale(const char* name) {
  return !name || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0 || std::strncmp(name, "C.", 2) == 0;
}

}  // namespace

FormatSettings FormatSettings::UsDefaults() {
  FormatSettings s;
  // The order matters: name_of picks day 1 as the first entry, and DayOfWeek's 1 is Sunday.
  s.ShortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  s.LongDayNames = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  s.ShortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  s.LongMonthNames = {"January", "February", "March",     "April",   "May",      "June",
                      "July",    "August",   "September", "October", "November", "December"};
  s.ShortDateFormat = "M/d/yyyy";
  s.LongDateFormat = "dddd, MMMM d, yyyy";
  // The mm here prints minutes only because it follows an hour; see the M rule in format_into.
  s.ShortTimeFormat = "h:mm AMPM";
  s.LongTimeFormat = "h:mm:ss AMPM";
  s.DateSeparator = '/';
  s.TimeSeparator = ':';
  s.TimeAMString = "AM";
  s.TimePMString = "PM";
  return s;
}

// Plain letters are gathered and put in quotes, since format_into would otherwise read them as
// specifiers. With ':' as the separator, "%Hh%M" becomes hh"h"nn.
std::string FormatSettings::FromStrftime(std::string_view fmt, char separator, char sep_mark) {
  std::string out;
  std::string literal;
  auto flush = [&]() {
    if (literal.empty()) return;
    out += '"';
    out += literal;
    out += '"';
    literal.clear();
  };
  for (size_t i = 0; i < fmt.size(); ++i) {
    const char c = fmt[i];
    // A percent sign at the very end has no letter after it and is copied as an ordinary
    // character.
    if (c != '%' || i + 1 >= fmt.size()) {
      if (c == separator && separator != 0) {
        flush();
        out += sep_mark;
      } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '/' || c == ':' || c == '"') {
        // A slash or colon that is not the separator is quoted too, or it would print as the
        // locale's separator. A double quote is dropped because it would end the quoted text
        // early.
        if (c != '"') literal += c;
      } else {
        flush();
        out += c;
      }
      continue;
    }
    char d = fmt[++i];
    // Flags and modifiers are skipped, so "%-d" gives dd just as "%d" does.
    while ((d == 'E' || d == 'O' || d == '-' || d == '_' || d == '0' || d == '^' || d == '#') && i + 1 < fmt.size())
      d = fmt[++i];
    flush();
    switch (d) {
      case 'd': out += "dd"; break;
      case 'e': out += "d"; break;
      case 'm': out += "mm"; break;
      case 'y': out += "yy"; break;
      case 'Y':
      case 'G': out += "yyyy"; break;
      case 'b':
      case 'h': out += "mmm"; break;
      case 'B': out += "mmmm"; break;
      case 'a': out += "ddd"; break;
      case 'A': out += "dddd"; break;
      // Both clocks give the same letters; an am/pm specifier elsewhere in the format is what
      // selects 12 hours.
      case 'H':
      case 'I': out += "hh"; break;
      case 'k':
      case 'l': out += "h"; break;
      // Minutes are written as nn so that they do not depend on an hour standing before them.
      case 'M': out += "nn"; break;
      case 'S': out += "ss"; break;
      case 'p':
      case 'P': out += "ampm"; break;
      case 'r': out += "hh:nn:ss ampm"; break;
      case 'R': out += "hh:nn"; break;
      case 'T': out += "hh:nn:ss"; break;
      case 'D': out += "mm/dd/yy"; break;
      case 'F': out += "yyyy-mm-dd"; break;
      case 'n':
      case 't': out += ' '; break;
      case '%': out += '%'; break;
      default: break;  // zone names and the like have no letter of their own
    }
  }
  flush();
  return out;
}

FormatSettings FormatSettings::FromLocale() {
  // A null second argument only asks for the current locale and changes nothing.
  const char* name = std::setlocale(LC_TIME, nullptr);
  if (is_c_locale(name)) return UsDefaults();
  FormatSettings s = UsDefaults();
  // The names are read through a locale object made of the LC_TIME locale
  // alone: the character set they are written in is that locale's, which
  // the process's LC_CTYPE (often still "C") need not share.
  const locale_t time_locale = newlocale(LC_CTYPE_MASK | LC_TIME_MASK, name, static_cast<locale_t>(0));
  struct Free {
    locale_t l;
    ~Free() {
      if (l) freelocale(l);
    }
  } free_time_locale{time_locale};
  // If the locale object could not be made, the process's current locale answers instead.
  auto info = [&](nl_item item) { return time_locale ? nl_langinfo_l(item, time_locale) : nl_langinfo(item); };
  const char* codeset = info(CODESET);
  const bool utf8 = codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
  auto text = [&](nl_item item) {
    const char* v = info(item);
    std::string r = v ? v : "";
    return utf8 ? Utf8ToCp1252(r) : r;
  };
  const nl_item days[7] = {DAY_1, DAY_2, DAY_3, DAY_4, DAY_5, DAY_6, DAY_7};
  const nl_item abdays[7] = {ABDAY_1, ABDAY_2, ABDAY_3, ABDAY_4, ABDAY_5, ABDAY_6, ABDAY_7};
  const nl_item mons[12] = {MON_1, MON_2, MON_3, MON_4, MON_5, MON_6, MON_7, MON_8, MON_9, MON_10, MON_11, MON_12};
  const nl_item abmons[12] = {ABMON_1, ABMON_2, ABMON_3, ABMON_4,  ABMON_5,  ABMON_6,
                              ABMON_7, ABMON_8, ABMON_9, ABMON_10, ABMON_11, ABMON_12};
  for (int i = 0; i < 7; ++i) {
    s.LongDayNames[i] = text(days[i]);
    s.ShortDayNames[i] = text(abdays[i]);
  }
  for (int i = 0; i < 12; ++i) {
    s.LongMonthNames[i] = text(mons[i]);
    s.ShortMonthNames[i] = text(abmons[i]);
  }
  s.TimeAMString = text(AM_STR);
  s.TimePMString = text(PM_STR);
  // The separators are the first characters between fields of the formats.
  auto first_separator = [](const std::string& f, char fallback) {
    // In "%d.%m.%Y" the percent sign skips the d and the dot at index 2 is returned. A lone field
    // such as "%D" has nothing between fields and gives the fallback.
    for (size_t i = 0; i + 1 < f.size(); ++i)
      if (f[i] == '%') {
        ++i;
        continue;
      } else {
        return f[i];
      }
    return fallback;
  };
  std::string dfmt = text(D_FMT);
  std::string tfmt = text(T_FMT);
  // If the 12-hour format is empty as well, the US time formats stay in place.
  if (tfmt.empty() || tfmt == "%r") tfmt = text(T_FMT_AMPM);
  s.DateSeparator = first_separator(dfmt, '/');
  s.TimeSeparator = first_separator(tfmt, ':');
  // The separator found above is replaced by a slash here, and format_into puts it back when
  // printing: "%d.%m.%Y" is kept as dd/mm/yyyy and shows 05.03.2024.
  if (!dfmt.empty()) s.ShortDateFormat = FromStrftime(dfmt, s.DateSeparator, '/');
  if (!tfmt.empty()) {
    s.LongTimeFormat = FromStrftime(tfmt, s.TimeSeparator, ':');
    // The short time is the long one without its seconds.
    std::string shrt = s.LongTimeFormat;
    // "hh:nn:ss ampm" becomes "hh:nn ampm"; a format without ":ss" is used unchanged as the short
    // time.
    const size_t sec = shrt.find(":ss");
    if (sec != std::string::npos) shrt.erase(sec, 3);
    s.ShortTimeFormat = shrt;
  }
  // The locale has no long date; it is the short one with the names spelt
  // out and the weekday in front.
  std::string longd = "dddd, ";
  // The order of the fields is kept: dd/mm/yyyy becomes "dddd, d mmmm yyyy".
  for (size_t i = 0; i < s.ShortDateFormat.size(); ++i) {
    const char c = s.ShortDateFormat[i];
    if (c == '/') {
      longd += ' ';
    } else if (c == 'm' || c == 'M') {
      size_t j = i;
      while (j < s.ShortDateFormat.size() && upper(s.ShortDateFormat[j]) == 'M') ++j;
      longd += "mmmm";
      // Left on the last letter of the run, because the loop's own step moves past it.
      i = j - 1;
    } else if (c == 'd' || c == 'D') {
      size_t j = i;
      while (j < s.ShortDateFormat.size() && upper(s.ShortDateFormat[j]) == 'D') ++j;
      longd += "d";
      i = j - 1;
    } else if (c == 'y' || c == 'Y') {
      size_t j = i;
      while (j < s.ShortDateFormat.size() && upper(s.ShortDateFormat[j]) == 'Y') ++j;
      longd += "yyyy";
      i = j - 1;
    } else {
      longd += c;
    }
  }
  s.LongDateFormat = longd;
  return s;
}

const FormatSettings& DefaultFormatSettings() {
  static const FormatSettings settings = FormatSettings::FromLocale();
  return settings;
}

// An empty format gives an empty string; there is no default format.
std::string FormatDateTime(std::string_view format, TDateTime value, const FormatSettings& settings) {
  Values v;
  v.d = DecodeDate(value);
  v.t = DecodeTime(value);
  v.dow = DayOfWeek(value);
  std::string out;
  format_into(out, format, v, settings, 0);
  return out;
}

}  // namespace diascope
