#pragma once
// TDateTime: a double counting days since 1899-12-30, its fraction the time
// of day. These helpers convert it to and from civil dates and times.
#include <cstdint>
#include <optional>

namespace diascope {

using TDateTime = double;

struct CivilDate {
  int year = 0, month = 0, day = 0;
};
struct CivilTime {
  int hour = 0, minute = 0, second = 0, millisecond = 0;
};

// Whole days from 1899-12-30 to the date; nullopt for an invalid date
// (month or day out of range, year outside 1..9999).
std::optional<TDateTime> EncodeDate(int year, int month, int day);
// The fraction of a day; nullopt when a field is out of range.
std::optional<TDateTime> EncodeTime(int hour, int minute, int second, int millisecond);
// Both together; nullopt if either part is invalid.
std::optional<TDateTime> EncodeDateTime(const CivilDate& d, const CivilTime& t);

// The date and time a value stands for. Like the framework, the time is the
// absolute fraction rounded to milliseconds; a value outside the years
// 1..9999 (or NaN) decodes to 0000-00-00.
CivilDate DecodeDate(TDateTime value);
CivilTime DecodeTime(TDateTime value);

// 1 = Sunday .. 7 = Saturday.
int DayOfWeek(TDateTime value);
bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

// The current local date and time.
TDateTime Now();

}  // namespace diascope
