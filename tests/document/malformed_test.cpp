// Show files damaged in every way we can think of: each load ends with one
// of the system's outcomes, never a crash, a hang or memory out of
// proportion to the file (the sanitizers watch the first two).
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <set>
#include <string>

#include "../support/bmp_writer.h"
#include "../support/load_fixture.h"
#include "../support/show_writer.h"
#include "common/random.h"
#include "document/show_json.h"
#include "platform/graphics/image_list.h"

namespace diascope {
namespace {

using namespace fixtures;

// A file of the version with everything it can hold.
std::vector<uint8_t> Fixture(Version v) {
  ShowHeader h;
  h.LoopShow = true;
  h.RelocateMedia = true;
  ShowWriter w(v, h);
  if (VersionFlags(v) & 0x02) {
    TStyleSheet ss;
    ss.Background->Texture = "C:\\T\\a.bmp";
    ss.Caption->Lines = {"x", "yy"};
    ss.RandomTransitions = {1, 2, 3};
    w.StyleSheet(ss);
    TSlide s;
    s.FileName = "C:\\P\\pic.jpg";
    s.Caption->Lines = {"caption"};
    s.ForeSound->FileName = "C:\\S\\f.wav";
    SlideExtras x;
    x.thumbnail = SolidBmp(6, 5, 0x123456, 8);
    w.Slide(s, x);
    w.Slide(s);
  } else {
    OldSlideRecord o;
    o.lines = {"a", "b"};
    o.thumbnail = SolidBmp(3, 3, 0x654321, 4);
    w.OldSlide(o);
    o.thumbnail.clear();
    w.OldSlide(o);
  }
  return w.bytes();
}

const std::set<std::string> kErrors = {"Invalid property value", "Stream read error", "Bitmap image is not valid"};

// One of the outcomes: loaded, refused with a reason, or a record's error.
void ExpectAnOutcome(const Loaded& l) {
  if (l.error) {
    EXPECT_TRUE(kErrors.count(*l.error)) << *l.error;
    EXPECT_FALSE(l.result);
  } else if (!l.result) {
    EXPECT_TRUE(l.refused);
  }
  EXPECT_LE(l.thumbnails->Count(), l.count() + 1);
}

TEST(MalformedShow, CutAnywhere) {
  for (Version v : kAllVersions) {
    SCOPED_TRACE(VersionName(v));
    const auto full = Fixture(v);
    ASSERT_TRUE(LoadMemory(full).result);
    for (size_t n = 0; n < full.size(); ++n) {
      const Loaded l = LoadMemory(std::vector<uint8_t>(full.begin(), full.begin() + static_cast<long>(n)));
      ExpectAnOutcome(l);
      EXPECT_LE(l.count(), 2) << n;
    }
  }
}

// Lengths of 2^31 - 1, 2^31 and 2^32 - 1 written over every position of the
// file reach every length, count and size field.
TEST(MalformedShow, HugeValuesEverywhere) {
  for (Version v : {Version::v20, Version::v52, Version::v60, Version::v70}) {
    SCOPED_TRACE(VersionName(v));
    const auto full = Fixture(v);
    for (uint32_t value : {0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
      for (size_t at = 43; at + 4 <= full.size(); ++at) {
        auto bytes = full;
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
        ExpectAnOutcome(LoadMemory(bytes));
      }
    }
  }
}

TEST(MalformedShow, WrongMarkers) {
  // The old layouts differ only in the blocks the cut test already covers.
  for (Version v : {Version::v52, Version::v60, Version::v70}) {
    SCOPED_TRACE(VersionName(v));
    const auto full = Fixture(v);
    // Every byte after the header replaced by each marker-like value.
    for (size_t at = 43; at < full.size(); ++at) {
      for (uint8_t value : {0x00, 0x01, 0x06, 0x0C, 0xFF}) {
        auto bytes = full;
        bytes[at] = value;
        ExpectAnOutcome(LoadMemory(bytes));
      }
    }
  }
}

TEST(MalformedShow, Garbage) {
  set_rand_seed(20240517);
  for (Version v : kAllVersions) {
    SCOPED_TRACE(VersionName(v));
    const auto full = Fixture(v);
    // Random bytes after a valid header, and random damage.
    for (int round = 0; round < 200; ++round) {
      auto bytes = full;
      const int damage = 1 + random(8);
      for (int i = 0; i < damage; ++i)
        bytes[43 + static_cast<size_t>(random(static_cast<int32_t>(bytes.size() - 43)))] =
            static_cast<uint8_t>(random(256));
      ExpectAnOutcome(LoadMemory(bytes));
      std::vector<uint8_t> garbage(full.begin(), full.begin() + 43);
      const int extra = random(3000);
      for (int i = 0; i < extra; ++i) garbage.push_back(static_cast<uint8_t>(random(256)));
      ExpectAnOutcome(LoadMemory(garbage));
    }
  }
  // After thousands of damaged loads the process has never needed much.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  EXPECT_LT(usage.ru_maxrss, 1024L * 1024L);  // kilobytes: under 1 GB
}

// A thumbnail of a few coded bytes whose header claims 2^28 pixels: the
// load keeps only what a thumbnail shows, so it needs no more than any other.
TEST(MalformedShow, ThumbnailsClaimingHugePictures) {
  const auto huge = Rle8Bmp(16384, 16384, {0, 0xFFFFFF}, Rle8Spot(0, 0, 1, 1));
  ShowWriter w7(Version::v70);
  w7.StyleSheet(TStyleSheet());
  SlideExtras x;
  x.thumbnail = huge;
  w7.Slide(TSlide(), x);
  ShowWriter w5(Version::v52);
  OldSlideRecord o;
  o.thumbnail = huge;
  w5.OldSlide(o);
  for (const ShowWriter* w : {&w7, &w5}) {
    SCOPED_TRACE(VersionName(w->version()));
    const Loaded l = LoadMemory(w->bytes());
    ASSERT_TRUE(l.result) << l.error.value_or("");
    EXPECT_EQ(l.thumbnails->Count(), 1);
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  EXPECT_LT(usage.ru_maxrss, 1024L * 1024L);  // kilobytes: under 1 GB
}

// A caption size of -1610612736 points scales to a height of exactly -2^31
// pixels, whose negation does not fit 32 bits: it stays -2^31, and reading
// it back as a size works too.
TEST(MalformedShow, FontSizeScalingToTheSmallestHeight) {
  constexpr int32_t kMarker = 12345;  // a size no other field of the file holds
  constexpr uint32_t kSize = 0xA0000000u;
  for (Version v : {Version::v60, Version::v70}) {
    for (int which = 0; which < (v == Version::v70 ? 3 : 2); ++which) {
      SCOPED_TRACE(std::string(VersionName(v)) + " caption " + std::to_string(which));
      TStyleSheet sheet;
      TSlide slide;
      TCaption& c = which == 0 ? *slide.Caption : which == 1 ? *sheet.Caption : *sheet.HeaderCaptions[1];
      c.Font.SetSize(kMarker);
      ShowWriter w(v);
      w.StyleSheet(sheet);
      w.Slide(slide);
      std::vector<uint8_t> bytes = w.bytes();
      size_t found = 0, at = 0;
      for (size_t i = 0; i + 4 <= bytes.size(); ++i)
        if (bytes[i] == (kMarker & 0xFF) && bytes[i + 1] == (kMarker >> 8) && bytes[i + 2] == 0 && bytes[i + 3] == 0)
          ++found, at = i;
      ASSERT_EQ(found, 1u);
      for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(kSize >> (8 * i));
      const Loaded l = LoadMemory(bytes);
      ASSERT_TRUE(l.result) << l.error.value_or("");
      const TStyleSheet& read_sheet = *l.show->StyleSheet;
      const TCaption& read = which == 0   ? *l.slide(0).Caption
                             : which == 1 ? *read_sheet.Caption
                                          : *read_sheet.HeaderCaptions[1];
      EXPECT_EQ(read.Font.Height, INT32_MIN);
      EXPECT_EQ(read.Font.Size(), 1610612736);
      EXPECT_NE(ShowToJson(*l.show).find("\"Size\": 1610612736"), std::string::npos);
    }
  }
}

// A few megabytes of the smallest slide records make a show of a hundred
// thousand slides: it loads, and closing it frees every slide (the leak
// checker watches) and hands a given list back empty, both in time linear
// in the slides.
TEST(MalformedShow, HundredThousandSmallSlidesLoadAndClose) {
  ShowWriter w(Version::v70);
  w.StyleSheet(TStyleSheet());
  const size_t start = w.bytes().size();
  TSlide small;
  small.Caption->Font.Name.clear();
  w.Slide(small);
  const std::vector<uint8_t> record(w.bytes().begin() + static_cast<long>(start), w.bytes().end());
  constexpr int kSlides = 100000;
  std::vector<uint8_t> bytes = w.bytes();
  bytes.reserve(bytes.size() + record.size() * kSlides);
  for (int i = 1; i < kSlides; ++i) bytes.insert(bytes.end(), record.begin(), record.end());

  TSlideList list;
  platform::ImageList thumbnails;
  {
    TSlideShow show(&list, &thumbnails);
    ASSERT_TRUE(show.LoadFromBytes("/shows/Many.sho", bytes));
    EXPECT_EQ(list.Count(), kSlides);
  }
  EXPECT_EQ(list.Count(), 0);
}

}  // namespace
}  // namespace diascope
