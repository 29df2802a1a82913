#pragma once
#include "common/byte_reader.h"
#include "common/datetime.h"
#include "document/document_types.h"
#include "document/load_context.h"

namespace diascope {

// When a slide may be shown: a period, a daily window and days of the week.
class TSchedule {
 public:
  // The period starts today (at 00:00) by the clock...
  TSchedule();
  // ...or on the day of `now`, for callers that bring their own clock.
  explicit TSchedule(TDateTime now);
  TSchedule(const TSchedule&) = delete;
  TSchedule& operator=(const TSchedule&) = delete;

  TDateTime StartDateTime;
  TDateTime EndDateTime;       // 2999-01-01 23:59:59.999
  TDateTime DlyStartTime = 0;  // 00:00:00.000
  TDateTime DlyEndTime;        // 23:59:59.999
  SDayOfWeek DayMask = SDayOfWeek::from_byte(0x7F);

  // The whole-day and time-of-day parts of the period's two ends.
  TDateTime StartDate() const;
  TDateTime StartTime() const;
  TDateTime EndDate() const;
  TDateTime EndTime() const;
  void SetStartDate(TDateTime d);
  void SetStartTime(TDateTime t);
  void SetEndDate(TDateTime d);
  void SetEndTime(TDateTime t);

  // Is the slide scheduled now (by the clock, or at `now`)?
  bool IsDue() const;
  bool IsDue(TDateTime now) const;

  void CopyFrom(const TSchedule& source);
  // The 7.0 schedule record.
  void LoadFromStream(ByteReader& reader, const LoadContext& load);
};

}  // namespace diascope
