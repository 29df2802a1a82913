/*
 * Checks conversion between Windows-1252 bytes and UTF-8, the splitting and rebuilding of file
 * names, and comparison without regard to case. Path parts are read in lower case, but replacing
 * one part keeps the other as it was written. Case rules apply to ASCII letters only, so accented
 * bytes are compared exactly.
 */
#include <gtest/gtest.h>

#include "common/cp1252.h"
#include "common/paths.h"

namespace diascope {
namespace {

TEST(Cp1252, ToUtf8AndBack) {
  // 0x80 is the euro sign and takes three bytes in UTF-8. 0x81 has no character in the code page
  // and passes as U+0081, so that it survives the way back.
  const std::string bytes = "Caf\xE9 \x80 \x93quoted\x94 \x81";
  const std::string utf8 = Cp1252ToUtf8(bytes);
  EXPECT_EQ(utf8, "Caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x9Cquoted\xE2\x80\x9D \xC2\x81");
  EXPECT_EQ(Utf8ToCp1252(utf8), bytes);
  EXPECT_EQ(Cp1252ToUnicode(0x9F), U'\u0178');
  EXPECT_EQ(Cp1252ToUnicode(0xFF), U'\u00FF');
}

TEST(Cp1252, UnmappableAndMalformedBecomeQuestionMarks) {
  // One question mark stands for the whole character, not for each of its three bytes.
  EXPECT_EQ(Utf8ToCp1252("\xE4\xB8\xAD"), "?");      // a CJK character
  EXPECT_EQ(Utf8ToCp1252("a\xC3"), "a?");            // cut sequence
  // Only the broken lead byte is replaced; the bracket after it is kept as a character of its own.
  EXPECT_EQ(Utf8ToCp1252("\xC3(x"), "?(x");          // bad continuation
  EXPECT_EQ(Utf8ToCp1252("\xF0\x9F\x98\x80"), "?");  // outside the BMP
}

// The folder part ends with the last backslash, slash or drive colon and includes it, so folder
// and file together make up the whole name again.
TEST(Paths, PartsTable) {
  struct Case {
    const char* name;
    const char* path;
    const char* file;
  } cases[] = {
      {"C:\\Shows\\Summer\\Beach.JPG", "c:\\shows\\summer\\", "beach.jpg"},
      {"C:\\Pics\\IMG.JPG", "c:\\pics\\", "img.jpg"},
      {"NoFolder.BMP", "", "nofolder.bmp"},
      {"C:Beach.JPG", "c:", "beach.jpg"},
      {"/tmp/X/Show.bld", "/tmp/x/", "show.bld"},
      {"D:\\X\\", "d:\\x\\", ""},
      {"", "", ""},
      {"\xC9T\xC9.JPG", "", "\xC9t\xC9.jpg"},  // only ASCII letters change case
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FilePathPart(c.name), c.path) << c.name;
    EXPECT_EQ(FileNamePart(c.name), c.file) << c.name;
  }
}

TEST(Paths, WritesKeepTheOtherPartsCase) {
  EXPECT_EQ(WithFilePathPart("C:\\Shows\\Summer\\Beach.JPG", "D:\\X\\"), "D:\\X\\Beach.JPG");
  EXPECT_EQ(WithFileNamePart("C:\\Pics\\IMG.JPG", "New.bmp"), "C:\\Pics\\New.bmp");
  // No separator is added when the parts are joined, so the new folder has to end with its own.
  EXPECT_EQ(WithFilePathPart("Beach.JPG", "/tmp/show/"), "/tmp/show/Beach.JPG");
  EXPECT_EQ(WithFilePathPart("C:\\A\\b.jpg", ""), "b.jpg");
}

}  // namespace
}  // namespace diascope

namespace diascope {
namespace {

TEST(Paths, SameTextIgnoresOnlyAsciiCase) {
  EXPECT_TRUE(SameTextIgnoringCase("Settings", "SETTINGS"));
  EXPECT_TRUE(SameTextIgnoringCase("", ""));
  EXPECT_FALSE(SameTextIgnoringCase("Setting", "Settings"));
  // 0xC9 and 0xE9 are the upper and lower case of one accented letter, yet they count as
  // different.
  EXPECT_FALSE(SameTextIgnoringCase("\xC9t\xE9", "\xE9T\xE9"));  // accented letters keep their case
}

}  // namespace
}  // namespace diascope
