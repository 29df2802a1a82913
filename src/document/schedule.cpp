#include "document/schedule.h"

#include "common/numeric.h"
#include "document/show_stream.h"

namespace diascope {

using namespace show_stream;

namespace {

TDateTime whole(TDateTime x) { return static_cast<TDateTime>(Trunc(x)); }
TDateTime frac(TDateTime x) { return x - whole(x); }

// A time of day in whole milliseconds. The fraction of a date-and-time value
// carries rounding noise from the day count in front of it (17:00 on a
// given day can come out a microsecond late), so times of day are compared
// at the resolution they are set with.
int64_t DayMs(TDateTime x) { return Round(static_cast<long double>(frac(x)) * 86400000.0L); }

TDateTime LastMomentOfDay() { return *EncodeTime(23, 59, 59, 999); }

}  // namespace

TSchedule::TSchedule() : TSchedule(Now()) {}

TSchedule::TSchedule(TDateTime now)
    : StartDateTime(whole(now)),
      EndDateTime(*EncodeDate(2999, 1, 1) + LastMomentOfDay()),
      DlyEndTime(LastMomentOfDay()) {}

TDateTime TSchedule::StartDate() const { return whole(StartDateTime); }
TDateTime TSchedule::StartTime() const { return frac(StartDateTime); }
TDateTime TSchedule::EndDate() const { return whole(EndDateTime); }
TDateTime TSchedule::EndTime() const { return frac(EndDateTime); }
void TSchedule::SetStartDate(TDateTime d) { StartDateTime = whole(d) + StartTime(); }
void TSchedule::SetStartTime(TDateTime t) { StartDateTime = frac(t) + StartDate(); }
void TSchedule::SetEndDate(TDateTime d) { EndDateTime = whole(d) + EndTime(); }
void TSchedule::SetEndTime(TDateTime t) { EndDateTime = frac(t) + EndDate(); }

bool TSchedule::IsDue() const { return IsDue(Now()); }

bool TSchedule::IsDue(TDateTime now) const {
  const int day = DayOfWeek(now) - 1;  // Sunday = bit 0
  if (day < 0) return false;           // a time that is no date at all
  if (!DayMask.contains(static_cast<TDayOfWeek>(day))) return false;
  if (now < StartDateTime || now > EndDateTime) return false;
  const int64_t s = DayMs(DlyStartTime), e = DayMs(DlyEndTime), t = DayMs(now);
  if (s <= e) return s <= t && t <= e;
  return t >= s || t <= e;  // a window across midnight
}

void TSchedule::CopyFrom(const TSchedule& s) {
  StartDateTime = s.StartDateTime;
  EndDateTime = s.EndDateTime;
  DlyStartTime = s.DlyStartTime;
  DlyEndTime = s.DlyEndTime;
  DayMask = s.DayMask;
}

void TSchedule::LoadFromStream(ByteReader& r, const LoadContext&) {
  ReadPlain(r, StartDateTime);
  ReadPlain(r, EndDateTime);
  ReadPlain(r, DlyStartTime);
  ReadPlain(r, DlyEndTime);
  ReadSet(r, DayMask);
}

}  // namespace diascope
