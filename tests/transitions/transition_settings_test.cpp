/*
 * Checks the stored settings of a transition from three sides: the record itself, the table that
 * reaches its fields by name, and the catalogue that gives a number its type, style, substyle and
 * settings mask. A new TTransition starts with defaults and LoadFromStream overwrites them with
 * the bytes the reader supplies, so the defaults decide what an older or short record means.
 * TransitionType() links record and catalogue through the transition number. Each test builds its
 * own settings objects, so none depends on another having run.
 */
#include <gtest/gtest.h>

#include <vector>

#include "transitions/settings/transition.h"
#include "transitions/settings/transition_catalogue.h"
#include "transitions/settings/transition_fields.h"

namespace diascope {
namespace {

using T = TTransitionType;

// Changing a default also changes how existing records load, because a field that is absent from
// the stream keeps the value set here.
TEST(TransitionSettings, NewTransitionHasTheDefaults) {
  TTransition t;
  EXPECT_EQ(DefaultTransitionNumber(), 55);
  EXPECT_EQ(t.TransitionNumber, 55);
  EXPECT_EQ(t.TransitionType(), T::ttFlickerFree);
  EXPECT_EQ(t.Milliseconds, 3000);
  EXPECT_TRUE(t.Pass2DistributedTime);
  EXPECT_FALSE(t.Pass2Reversed);
  EXPECT_EQ(t.Pass2SolidColor, 0u);
  EXPECT_TRUE(t.Pass2UseSolidColor);
  EXPECT_EQ(t.PassSetting, TTEPassSettingType::teOnePass);
  EXPECT_EQ(t.BlockHeight, 100);
  EXPECT_EQ(t.BlockWidth, 100);
  EXPECT_FALSE(t.Puzzle);
  EXPECT_FALSE(t.Reversed);
  EXPECT_EQ(t.Direction, TTEEffectDirection::tedNone);
  EXPECT_FALSE(t.ElasticDst);
  EXPECT_FALSE(t.ElasticSrc);
  EXPECT_EQ(t.BandWidth, 0);
  EXPECT_FALSE(t.Dual);
  EXPECT_EQ(t.Smoothing, 0);
  EXPECT_FALSE(t.Unroll);
  EXPECT_TRUE(t.ThreeD);
  EXPECT_FALSE(t.SlideOut);
}

// A number past the catalogue still yields a type, ttBlend, rather than an error. That is only the
// reported type: the effect built for 200 is the flicker-free cut, so TransitionType() alone does
// not tell what will run.
TEST(TransitionSettings, TypeOfRandomAndOutOfCatalogueNumbers) {
  TTransition t;
  t.TransitionNumber = 255;
  EXPECT_EQ(t.TransitionType(), T::ttBlend);
  t.TransitionNumber = 200;
  EXPECT_EQ(t.TransitionType(), T::ttBlend);
  t.TransitionNumber = 164;
  EXPECT_EQ(t.TransitionType(), T::ttRoll);
}

// Every value assigned to a differs from its default, so a field that CopyFrom skipped would keep
// the default in b and break the equality. A new field needs a non-default value here too, or its
// omission goes unnoticed.
TEST(TransitionSettings, CopyFromCopiesEveryField) {
  TTransition a;
  a.TransitionNumber = 7;
  a.Milliseconds = -4;
  a.Pass2DistributedTime = false;
  a.Pass2Reversed = true;
  a.Pass2SolidColor = 0x123456;
  a.Pass2UseSolidColor = false;
  a.PassSetting = TTEPassSettingType::tePaletteDependent;
  a.BlockHeight = 3;
  a.BlockWidth = 4;
  a.Puzzle = a.Reversed = a.ElasticDst = a.ElasticSrc = a.Dual = a.Unroll = a.SlideOut = true;
  a.Direction = TTEEffectDirection::tedOut;
  a.BandWidth = 77;
  a.Smoothing = 6;
  a.ThreeD = false;
  TTransition b;
  b.CopyFrom(a);
  EXPECT_EQ(a, b);
}

// The record as a show file stores it: 26 bytes, 31 with the newest fields.
std::vector<uint8_t> Record(bool with_newest) {
  // Numbers are stored low byte first: B8 0B 00 00 is 0x00000BB8, which is 3000, and 34 12 is
  // 0x1234. The two block sizes differ, so reading height and width in the wrong order would show.
  std::vector<uint8_t> r = {
      151,                     // TransitionNumber
      0xB8, 0x0B, 0x00, 0x00,  // Milliseconds 3000
      0,                       // Pass2DistributedTime
      2,                       // Pass2Reversed: any non-zero byte is True
      0x11, 0x22, 0x33, 0x00,  // Pass2SolidColor
      0,                       // Pass2UseSolidColor
      1,                       // PassSetting
      0x34, 0x12,              // BlockHeight
      0x78, 0x56,              // BlockWidth
      1,    1,                 // Puzzle, Reversed
      4,                       // Direction tedUp
      1,    0,                 // ElasticDst, ElasticSrc
      0xFF, 0xFF, 0xFF, 0xFF,  // BandWidth -1
  };
  // Dual, Smoothing, Unroll, ThreeD and SlideOut, in stream order. Each value is the opposite of,
  // or different from, the default, which lets the load test tell a field that was read from one
  // that was left alone.
  if (with_newest) r.insert(r.end(), {1, 5, 1, 0, 1});
  return r;
}

TEST(TransitionSettings, LoadReadsTheRecordAtItsFieldSizes) {
  for (bool newest : {false, true}) {
    SCOPED_TRACE(newest);
    const auto bytes = Record(newest);
    EXPECT_EQ(bytes.size(), newest ? 31u : 26u);
    ByteReader r(bytes);
    TTransition t;
    // The flag has to match the form of the record, since the caller states whether the five extra
    // bytes are present.
    t.LoadFromStream(r, newest);
    // The load must consume exactly 26 or 31 bytes; a wrong field size would leave the reader
    // short of the end even if the early fields looked right.
    EXPECT_TRUE(r.at_end());
    EXPECT_EQ(t.TransitionNumber, 151);
    EXPECT_EQ(t.TransitionType(), T::ttWipe);
    EXPECT_EQ(t.Milliseconds, 3000);
    EXPECT_FALSE(t.Pass2DistributedTime);
    EXPECT_TRUE(t.Pass2Reversed);
    EXPECT_EQ(t.Pass2SolidColor, 0x332211u);
    EXPECT_FALSE(t.Pass2UseSolidColor);
    EXPECT_EQ(t.PassSetting, TTEPassSettingType::teTwoPasses);
    EXPECT_EQ(t.BlockHeight, 0x1234);
    EXPECT_EQ(t.BlockWidth, 0x5678);
    EXPECT_TRUE(t.Puzzle);
    EXPECT_TRUE(t.Reversed);
    EXPECT_EQ(t.Direction, TTEEffectDirection::tedUp);
    EXPECT_TRUE(t.ElasticDst);
    EXPECT_FALSE(t.ElasticSrc);
    EXPECT_EQ(t.BandWidth, -1);
    // Without the newest fields they keep False, 0, False, True, False.
    EXPECT_EQ(t.Dual, newest);
    EXPECT_EQ(t.Smoothing, newest ? 5 : 0);
    EXPECT_EQ(t.Unroll, newest);
    // Inverted because the stored byte is 0 while the default is True.
    EXPECT_EQ(t.ThreeD, !newest);
    EXPECT_EQ(t.SlideOut, newest);
  }
}

TEST(TransitionSettings, RecordCutShortKeepsTheMissingBytes) {
  auto bytes = Record(true);
  bytes.resize(3);  // number and the two low bytes of Milliseconds
  bytes[1] = 0x10;
  bytes[2] = 0x27;
  ByteReader r(bytes);
  TTransition t;
  // The top byte is set beforehand to show that a partly read number is merged, not cleared: the
  // bytes 10 27 replace the low half with 0x2710 and the upper half 0x7F00 stays, giving
  // 0x7F002710.
  t.Milliseconds = 0x7F000000;
  t.LoadFromStream(r, true);
  EXPECT_EQ(t.TransitionNumber, 151);
  EXPECT_EQ(t.Milliseconds, 0x7F002710);
  // These two default to True, so filling missing fields with zeros would fail here.
  EXPECT_TRUE(t.Pass2DistributedTime);
  EXPECT_TRUE(t.ThreeD);
}

// Every field of the table holds its lowest and its highest value, and
// setting one field changes no other.
TEST(TransitionFields, EachFieldHoldsItsWholeRangeAndOnlyItself) {
  const auto fields = TransitionFields();
  for (const TransitionField& field : fields) {
    SCOPED_TRACE(field.Name());
    for (const int64_t value : {field.Lowest(), field.Highest()}) {
      // A fresh object for each value keeps the previous value from hiding a setter that does
      // nothing.
      TTransition t;
      field.Set(t, value);
      EXPECT_EQ(field.Get(t), value);
      const TTransition untouched;
      for (const TransitionField& other : fields) {
        if (&other != &field) {
          EXPECT_EQ(other.Get(t), other.Get(untouched)) << other.Name();
        }
      }
    }
    // Addresses are compared, so the lookup must return the table's own entry, and fields must be
    // a view of that table rather than a copy. Two fields with the same name would also fail, as
    // one name finds only one entry.
    EXPECT_EQ(FindTransitionField(field.Name()), &field);
    if (field.Kind() == FieldKind::Enum) {
      // Enum values index the names from 0, so three names mean a highest value of 2.
      EXPECT_EQ(field.Highest() + 1, static_cast<int64_t>(field.Names().size()));
    }
  }
  EXPECT_EQ(FindTransitionField("transitionnumber"), nullptr) << "names are matched with their letter case";
}

// Samples the starts and ends of runs in which the substyle counts up within one style: 3 to 11
// are block style 2 with substyles 0 to 8. Numbers are what a record stores, so inserting or
// reordering entries would change the meaning of saved transitions.
TEST(TransitionCatalogue, RunsOfTheTable) {
  const auto& c = TransitionCatalogue();
  struct Case {
    int number;
    T type;
    uint32_t style;
    uint16_t sub;
    // The mask belongs to the entry, not to the type: diagonal styles 0 and 1 have 0x0407, style 2
    // has 0x0007.
    uint16_t mask;
  } cases[] = {
      {0, T::ttBlend, 0, 0, 0x0001},        {1, T::ttBlock, 0, 0, 0x021B},        {2, T::ttBlock, 1, 0, 0x021B},
      {3, T::ttBlock, 2, 0, 0x021B},        {11, T::ttBlock, 2, 8, 0x021B},       {12, T::ttBlock, 3, 0, 0x021B},
      {21, T::ttBlock, 4, 4, 0x021B},       {22, T::ttCircle, 1, 0, 0x0407},      {24, T::ttCircle, 1, 2, 0x0407},
      {33, T::ttCircle, 2, 8, 0x0407},      {42, T::ttCircle, 3, 8, 0x0407},      {43, T::ttDiagonal, 0, 0, 0x0407},
      {48, T::ttDiagonal, 1, 4, 0x0407},    {49, T::ttDiagonal, 2, 0, 0x0007},    {53, T::ttDiagonal, 2, 4, 0x0007},
      {54, T::ttDrip, 0, 0, 0x0021},        {55, T::ttFlickerFree, 0, 0, 0},      {56, T::ttFuse, 0, 0, 0x0003},
      {69, T::ttFuse, 13, 0, 0x0003},       {70, T::ttPush, 0, 0, 0x0021},        {71, T::ttRadial, 1, 0, 0x0407},
      {80, T::ttRadial, 2, 0, 0x0407},      {88, T::ttRadial, 2, 8, 0x0407},      {90, T::ttRadial, 3, 1, 0x0407},
      {98, T::ttRadial, 4, 0, 0x0407},      {106, T::ttRadial, 4, 8, 0x0407},     {132, T::ttRadial, 6, 8, 0x0407},
      {133, T::ttRadial, 7, 0, 0x0407},     {17, T::ttBlock, 4, 0, 0x021B},       {25, T::ttCircle, 2, 0, 0x0407},
      {34, T::ttCircle, 3, 0, 0x0407},      {44, T::ttDiagonal, 1, 0, 0x0407},    {58, T::ttFuse, 2, 0, 0x0003},
      {107, T::ttRadial, 5, 0, 0x0407},     {123, T::ttRadial, 5, 16, 0x0407},    {124, T::ttRadial, 6, 0, 0x0407},
      {149, T::ttRadial, 7, 16, 0x0407},    {150, T::ttSlide, 0, 0, 0x20E1},      {151, T::ttWipe, 0, 0, 0x0161},
      {152, T::ttInterlaced, 0, 0, 0x0407}, {153, T::ttInterlaced, 1, 1, 0x0407}, {162, T::ttInterlaced, 1, 10, 0x0407},
      {163, T::ttInterlaced, 2, 1, 0x0407}, {164, T::ttRoll, 0, 0, 0x1921},       {165, T::ttWaterfall, 0, 0, 0x0021},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.number);
    const TTransitionEntry& e = c[k.number];
    EXPECT_EQ(e.Type, k.type);
    EXPECT_EQ(e.Style, k.style);
    EXPECT_EQ(e.SubStyle, k.sub);
    EXPECT_EQ(e.SettingsMask, k.mask);
  }
}

// Covers the whole table, but only four bits of the mask. For example, the wipe's 0x0161 contains
// 1, 0x20 and 0x100 but not 4.
TEST(TransitionCatalogue, MaskBitsFollowTheEffects) {
  for (int n = 0; n < kTransitionCount; ++n) {
    SCOPED_TRACE(n);
    const TTransitionEntry& e = TransitionCatalogue()[n];
    const bool smoothing =
        e.Type == T::ttCircle || e.Type == T::ttDiagonal || e.Type == T::ttRadial || e.Type == T::ttInterlaced;
    const bool direction = e.Type == T::ttDrip || e.Type == T::ttPush || e.Type == T::ttSlide || e.Type == T::ttWipe ||
                           e.Type == T::ttRoll || e.Type == T::ttWaterfall;
    EXPECT_EQ((e.SettingsMask & 1) != 0, e.Type != T::ttFlickerFree);
    EXPECT_EQ((e.SettingsMask & 4) != 0, smoothing);
    EXPECT_EQ((e.SettingsMask & 0x20) != 0, direction);
    EXPECT_EQ((e.SettingsMask & 0x100) != 0, e.Type == T::ttWipe || e.Type == T::ttRoll);
  }
}

TEST(TransitionCatalogue, LookupFindsTheFirstMatch) {
  EXPECT_EQ(FindTransition(T::ttWipe, 0, 0), 151);
  EXPECT_EQ(FindTransition(T::ttRadial, 3, 1), 90);
  // Interlaced style 1 starts at substyle 1, so this key has no entry. The result 255 lies past
  // the table and must be ruled out before it is used as an index.
  EXPECT_EQ(FindTransition(T::ttInterlaced, 1, 0), 255);
  EXPECT_EQ(FindTransition(T::ttFuse, 5, 0), 61);
  EXPECT_EQ(FindTransition(T::ttFlickerFree, 0, 0), 55);
  // Cut to 16 bits, 0x10000 would become 0 and wrongly match entry 0.
  EXPECT_EQ(FindTransition(T::ttBlend, 0x10000, 0), 255);  // the whole style is compared
  // Every entry is the first of its key, so the lookup inverts the table.
  for (int n = 0; n < kTransitionCount; ++n) {
    const TTransitionEntry& e = TransitionCatalogue()[n];
    EXPECT_EQ(FindTransition(e.Type, e.Style, e.SubStyle), n);
  }
}

}  // namespace
}  // namespace diascope
