/*
 * Checks dates held as a count of days, with the time of day as the fraction, and a reader of
 * little-endian numbers. The table is run in both directions, so encoding and decoding have to
 * agree. Impossible dates and times give an empty result, while the reader throws ReadError at its
 * end.
 */
#include "common/datetime.h"

#include <gtest/gtest.h>

#include <cmath>

#include "common/byte_reader.h"

namespace diascope {
namespace {

// Day 0 is 30 December 1899, so 1 January 1900 is 2 and the day before the start is -1. Weekdays
// must hold for negative values too.
TEST(DateTime, KnownDatesTable) {
  struct Case {
    int y, m, d;
    double value;
    int dow;  // 1 = Sunday
  } cases[] = {
      {1899, 12, 30, 0.0, 7},  {1900, 1, 1, 2.0, 2},      {2000, 1, 1, 36526.0, 7}, {2026, 12, 18, 46374.0, 6},
      {1899, 12, 29, -1.0, 6}, {2999, 1, 1, 401404.0, 3}, {1, 1, 1, -693593.0, 2},
  };
  for (const auto& c : cases) {
    auto v = EncodeDate(c.y, c.m, c.d);
    ASSERT_TRUE(v.has_value());
    EXPECT_DOUBLE_EQ(*v, c.value) << c.y << "-" << c.m << "-" << c.d;
    CivilDate back = DecodeDate(c.value);
    EXPECT_EQ(back.year, c.y);
    EXPECT_EQ(back.month, c.m);
    EXPECT_EQ(back.day, c.d);
    EXPECT_EQ(DayOfWeek(c.value), c.dow) << c.y << "-" << c.m << "-" << c.d;
  }
}

TEST(DateTime, InvalidDatesAndTimes) {
  // A year divisible by 100 is a leap year only if 400 divides it too, so 1900 has no 29 February.
  EXPECT_FALSE(EncodeDate(2023, 2, 29));
  EXPECT_TRUE(EncodeDate(2024, 2, 29));
  EXPECT_FALSE(EncodeDate(1900, 2, 29));
  EXPECT_FALSE(EncodeDate(0, 1, 1));
  EXPECT_FALSE(EncodeDate(2024, 13, 1));
  EXPECT_FALSE(EncodeTime(24, 0, 0, 0));
  EXPECT_FALSE(EncodeTime(0, 60, 0, 0));
  // Year 0 marks a value that can't be decoded. It can't be mistaken for a date, since EncodeDate
  // refuses year 0.
  CivilDate bad = DecodeDate(1e300);
  EXPECT_EQ(bad.year, 0);
  EXPECT_EQ(DecodeDate(std::nan("")).year, 0);
}

TEST(DateTime, TimeOfDayRoundTrips) {
  auto t = EncodeTime(23, 59, 59, 999);
  ASSERT_TRUE(t);
  // The large day number leaves fewer bits for the fraction, and the last millisecond still has to
  // come back as 999.
  CivilTime c = DecodeTime(46374.0 + *t);
  EXPECT_EQ(c.hour, 23);
  EXPECT_EQ(c.minute, 59);
  EXPECT_EQ(c.second, 59);
  EXPECT_EQ(c.millisecond, 999);
  // Before the epoch the fraction still reads as the time of day.
  auto dt = EncodeDateTime({1899, 12, 29}, {6, 0, 0, 0});
  ASSERT_TRUE(dt);
  // Six hours is 0.25, and before day 0 it is taken away from -1 rather than added, which would
  // give -0.75.
  EXPECT_DOUBLE_EQ(*dt, -1.25);
  EXPECT_EQ(DecodeTime(*dt).hour, 6);
  EXPECT_EQ(DecodeDate(*dt).day, 29);
}

TEST(ByteReader, ReadsLittleEndianAndStopsAtTheEnd) {
  const uint8_t bytes[] = {0x01, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0xFF};
  ByteReader r(bytes);
  EXPECT_EQ(r.u8(), 1);
  EXPECT_EQ(r.u16(), 0x1234);
  EXPECT_EQ(r.i32(), 0x12345678);
  EXPECT_EQ(r.remaining(), 1u);
  EXPECT_THROW(r.i16(), ReadError);
  EXPECT_EQ(r.remaining(), 1u);  // a failed read consumes nothing
  int32_t partial = 0x11111111;
  // Takes what is left, here one byte, and returns the count. Only the lowest byte of the variable
  // changes; the other three keep their 0x11.
  EXPECT_EQ(r.some_value(partial), 1u);
  EXPECT_EQ(partial, 0x111111FF);
  EXPECT_TRUE(r.at_end());
  try {
    r.u8();
    FAIL();
  } catch (const ReadError& e) {
    EXPECT_STREQ(e.what(), "Stream read error");
  }
}

}  // namespace
}  // namespace diascope
