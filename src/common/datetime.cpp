/*
 * Converts calendar dates and clock times to and from a floating-point day count whose zero is
 * 1899-12-30. Encoding checks the fields and returns nullopt when one is out of range. Decoding
 * passes through split, and a value it rejects gives an empty result or 0. Calendar arithmetic
 * counts from 1970-01-01, so kEpochDays shifts between the two origins.
 */
#include "common/datetime.h"

#include <chrono>
#include <cmath>
#include <ctime>

namespace diascope {
namespace {
constexpr int64_t kMsPerDay = 86400000;
// Days from 0001-01-01 (day 1) to 1899-12-30, as the framework counts them.
constexpr int64_t kDateDelta = 693594;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's method).
int64_t days_from_civil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, which puts the leap day last; January and February belong to the
  // year before.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // 1 March gives 0 and 1 January gives 306.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

CivilDate civil_from_days(int64_t z) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes out the leap days before dividing, so the era's last day, 146096, gives 145999 / 365 =
  // 399 and not 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

// 1899-12-30 as days since 1970-01-01.
const int64_t kEpochDays = days_from_civil(1899, 12, 30);

// Splits a value into whole days and milliseconds of the day the way the
// framework does: days truncated, time the rounded absolute fraction.
bool split(TDateTime value, int64_t& days, int64_t& ms) {
  // Rejected before the cast to an integer, which is undefined for NaN or values out of range. The
  // limit lies above 2958465, the value of 9999-12-31.
  if (!std::isfinite(value) || std::fabs(value) > 3.0e6) return false;
  double whole = std::trunc(value);
  days = static_cast<int64_t>(whole);
  // The fraction counts away from zero: -1.25 is day -1 at 06:00, and -0.25 is day 0 at 06:00,
  // just like 0.25.
  ms = static_cast<int64_t>(std::llround(std::fabs(value - whole) * kMsPerDay));
  // Rounding can reach a full day; holding it at 23:59:59.999 keeps the hour below 24 without
  // moving the date.
  if (ms >= kMsPerDay) ms = kMsPerDay - 1;
  return true;
}
}  // namespace

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Keeps the table index in range; the 0 also makes every day of such a month invalid.
  if (month < 1 || month > 12) return 0;
  return kDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

std::optional<TDateTime> EncodeDate(int year, int month, int day) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
    return std::nullopt;
  return static_cast<TDateTime>(days_from_civil(year, month, day) - kEpochDays);
}

std::optional<TDateTime> EncodeTime(int hour, int minute, int second, int millisecond) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
      millisecond > 999)
    return std::nullopt;
  return ((hour * 3600000.0) + minute * 60000.0 + second * 1000.0 + millisecond) / kMsPerDay;
}

std::optional<TDateTime> EncodeDateTime(const CivilDate& d, const CivilTime& t) {
  auto date = EncodeDate(d.year, d.month, d.day);
  auto time = EncodeTime(t.hour, t.minute, t.second, t.millisecond);
  if (!date || !time) return std::nullopt;
  // Before the epoch the time counts away from zero, as in the framework.
  return *date >= 0 ? *date + *time : *date - *time;
}

CivilDate DecodeDate(TDateTime value) {
  int64_t days, ms;
  if (!split(value, days, ms)) return {};
  // Admits 0001-01-01 (day 1) to 9999-12-31 (day 3652059), the same years EncodeDate accepts.
  if (days + kDateDelta <= 0 || days + kDateDelta > 3652059) return {};
  return civil_from_days(days + kEpochDays);
}

CivilTime DecodeTime(TDateTime value) {
  int64_t days, ms;
  if (!split(value, days, ms)) return {};
  CivilTime t;
  t.hour = static_cast<int>(ms / 3600000);
  t.minute = static_cast<int>(ms / 60000 % 60);
  t.second = static_cast<int>(ms / 1000 % 60);
  t.millisecond = static_cast<int>(ms % 1000);
  return t;
}

int DayOfWeek(TDateTime value) {
  int64_t days, ms;
  if (!split(value, days, ms)) return 0;
  // Day 1 of the framework's count (0001-01-01) was a Monday.
  const int64_t n = days + kDateDelta;
  // Runs from 1 for Sunday to 7 for Saturday; value 0 gives 7. The second modulo keeps days before
  // year 1 from going negative.
  return static_cast<int>(((n % 7) + 7) % 7) + 1;
}

TDateTime Now() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t t = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  const int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  // A leap second is folded into 59, because EncodeTime refuses 60 and the result would fall back
  // to 0.0.
  auto v = EncodeDateTime({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday},
                          {local.tm_hour, local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec, ms < 0 ? 0 : ms});
  return v.value_or(0.0);
}

}  // namespace diascope
