/*
 * Checks the JSON writer alone first, then the complete document made from a loaded show. The
 * writer tests fix the layout, the escaping, the number format and the way text is handed to a
 * sink. The last test writes a show file in memory, loads it, turns it into JSON and compares the
 * flat sequence of keys, then picks out single values. Keys must be written before their values,
 * and each Begin call needs its matching End call.
 */
#include "document/show_json.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <regex>

#include "../support/load_fixture.h"
#include "../support/show_writer.h"
#include "document/json_writer.h"

namespace diascope {
namespace {

using namespace fixtures;

TEST(Json, LayoutEscapingAndNumbers) {
  JsonWriter j;
  j.BeginObject();
  j.Key("s").String("a\"b\\c\n\t\x01\x7F\xC3\xA9");
  j.Key("empty").BeginArray();
  j.EndArray();
  j.Key("list").BeginArray();
  j.Int(-3);
  // The largest unsigned 32-bit value, which would come out as -1 if it went through a signed
  // type.
  j.UInt(4294967295u);
  j.Bool(true);
  j.Null();
  j.EndArray();
  j.Key("o").BeginObject();
  j.EndObject();
  j.EndObject();
  // Empty arrays and objects stay on one line, and the writer adds no newline after the last
  // brace.
  EXPECT_EQ(j.str(),
            "{\n"
            "  \"s\": \"a\\\"b\\\\c\\n\\t\\u0001\\u007f\xC3\xA9\",\n"
            "  \"empty\": [],\n"
            "  \"list\": [\n"
            "    -3,\n"
            "    4294967295,\n"
            "    true,\n"
            "    null\n"
            "  ],\n"
            "  \"o\": {}\n"
            "}");
}

TEST(Json, DoublesReadBackExactly) {
  // The comparison is exact, so enough digits must be written to recover the same bits. The values
  // include thirds, a very large number and 5e-324, the smallest a double can hold.
  for (double v : {0.0, 1.0, 0.1, 45000.25, 1.0 / 3.0, 0.99999998842592586, -693593.5, 1e300, 5e-324}) {
    JsonWriter j;
    j.Double(v);
    EXPECT_EQ(std::strtod(j.str().c_str(), nullptr), v) << j.str();
  }
  JsonWriter j;
  j.BeginArray();
  // JSON has no notation for NaN or infinity, so both turn into null and the array keeps its
  // length.
  j.Double(std::numeric_limits<double>::quiet_NaN());
  j.Double(-std::numeric_limits<double>::infinity());
  j.Double(2.5);
  j.EndArray();
  EXPECT_EQ(j.str(), "[\n  null,\n  null,\n  2.5\n]");
}

TEST(Json, WithASinkTheTextGoesOutInBoundedPieces) {
  // The same calls with and without a sink: the pieces make the same text,
  // however the flushes fall between keys, values, commas and levels, and
  // no piece grows with the document.
  std::string streamed;
  size_t pieces = 0, largest = 0;
  // The sink captures the string and the counters by reference, so they have to be declared before
  // the writer and outlive it.
  JsonWriter piecewise(JsonLayout::Indented, [&](std::string_view piece) {
    streamed += piece;
    ++pieces;
    largest = std::max(largest, piece.size());
  });
  JsonWriter whole;
  for (JsonWriter* j : {&piecewise, &whole}) {
    j->BeginObject();
    j->Key("rows").BeginArray();
    for (int i = 0; i < 20000; ++i) {
      j->BeginObject();
      j->Key("n").Int(i);
      // Lengths run from 0 to 96 and start over, so the rows differ in size and the flushes fall
      // at ever different places in them.
      j->Key("text").String(std::string(static_cast<size_t>(i % 97), 'x'));
      j->Key("empty").BeginArray();
      j->EndArray();
      j->EndObject();
    }
    j->EndArray();
    j->EndObject();
  }
  // Text still below the flush size stays in the writer, so without this call the end of the
  // document would be missing from the streamed copy.
  piecewise.Flush();
  EXPECT_TRUE(piecewise.str().empty());
  EXPECT_EQ(streamed, whole.str());
  EXPECT_GT(pieces, 20u);
  // A piece may go past 65536 by what the last write added, and 256 leaves room for the longest
  // string here, 96 characters, with its layout.
  EXPECT_LT(largest, size_t{65536 + 256});
}

// Collects keys in document order without regard to nesting. A string value is not mistaken for a
// key, because no colon follows its closing quote, and a quote inside a value has a backslash
// before it, which breaks the match.
std::vector<std::string> Keys(const std::string& json) {
  std::vector<std::string> keys;
  const std::regex key("\"([A-Za-z_0-9]+)\": ");
  for (auto it = std::sregex_iterator(json.begin(), json.end(), key); it != std::sregex_iterator(); ++it)
    keys.push_back((*it)[1]);
  return keys;
}

TEST(Json, ShowDocumentInOrder) {
  ShowWriter w(Version::v70);
  TStyleSheet ss;
  ss.RandomTransitions = {9};
  w.StyleSheet(ss);
  TSlide s;
  // The file holds Windows-1252 text and the JSON is UTF-8: 0xE9 must become C3 A9, and the curly
  // quotes 0x93 and 0x94 become three bytes each.
  s.FileName = "C:\\Pics\\Caf\xE9.JPG";
  s.Caption->Lines = {"\x93quoted\x94"};
  s.Schedule->StartDateTime = 45000.25;
  w.Slide(s);
  const Loaded l = LoadMemory(w.bytes(), "/shows/Demo.bld");
  ASSERT_TRUE(l.result);
  const std::string json = ShowToJson(*l.show);

  // Each list names the keys of one kind of part in writing order. They are reused because the
  // style sheet and the slide contain the same parts. Nested keys follow their parent directly, as
  // Name, Size, Color and Style follow Font.
  const std::vector<std::string> background = {"Color", "Brush_Style", "Texture", "Use_Texture", "Texture_Tiled"};
  const std::vector<std::string> caption = {
      "Lines",       "Font",          "Name",          "Size",          "Color",   "Style",
      "BackColor",   "Transparent",   "Top",           "Left",          "Width",   "BorderWidth",
      "BorderColor", "Justification", "HorzPlacement", "VertPlacement", "FontFlag"};
  const std::vector<std::string> transition = {"TransitionNumber",
                                               "Milliseconds",
                                               "Pass2DistributedTime",
                                               "Pass2Reversed",
                                               "Pass2SolidColor",
                                               "Pass2UseSolidColor",
                                               "PassSetting",
                                               "BlockHeight",
                                               "BlockWidth",
                                               "Puzzle",
                                               "Reversed",
                                               "Direction",
                                               "ElasticDst",
                                               "ElasticSrc",
                                               "BandWidth",
                                               "Dual",
                                               "Smoothing",
                                               "Unroll",
                                               "ThreeD",
                                               "SlideOut"};
  const std::vector<std::string> sound = {"FileName", "Play_Sound", "FadeOption", "FadeTime",
                                          "Volume",   "Loop",       "SoundKind"};
  const std::vector<std::string> schedule = {"StartDateTime", "EndDateTime", "DlyStartTime", "DlyEndTime", "DayMask"};
  std::vector<std::string> want = {"FileName",   "FilePathPart", "FileNamePart", "LoopShow",   "KeepMouseCursor",
                                   "DesignSize", "Width",        "Height",       "StyleSheet", "Background"};
  auto add = [&](const std::vector<std::string>& v) { want.insert(want.end(), v.begin(), v.end()); };
  add(background);
  want.push_back("Caption");
  add(caption);
  want.push_back("HeaderCaptions");
  // The three header captions are array elements, so no key separates them.
  add(caption), add(caption), add(caption);
  want.push_back("Transition");
  add(transition);
  add({"Duration",
       "Additional_Time",
       "RandomTransitions",
       "Slides",
       "Text",
       "FileName",
       "FilePathPart",
       "FileNamePart",
       "Center",
       "Show_Caption",
       "Duration",
       "Additional_Time",
       "Rotation",
       "Style_Sheet_Options",
       "Animate",
       "Overlay",
       "PictureHeight",
       "PictureWidth",
       "PictureTop",
       "PictureLeft",
       "Background"});
  add(background);
  want.push_back("Caption");
  add(caption);
  want.push_back("Transition");
  add(transition);
  want.push_back("ForeSound");
  add(sound);
  want.push_back("BackSound");
  add(sound);
  want.push_back("Schedule");
  add(schedule);
  // NewShowCounter depends on how many shows the process has made, so only its key is checked, not
  // its value.
  add({"ThumbnailIndex", "SlideNumber", "ThumbnailCount", "NewShowCounter"});
  EXPECT_EQ(Keys(json), want);

  EXPECT_NE(json.find("\"FileName\": \"C:\\\\Pics\\\\Caf\xC3\xA9.JPG\""), std::string::npos);
  EXPECT_NE(json.find("\"Text\": \"caf\xC3\xA9.jpg\""), std::string::npos);
  EXPECT_NE(json.find("\"\xE2\x80\x9Cquoted\xE2\x80\x9D\""), std::string::npos);
  EXPECT_NE(json.find("\"StartDateTime\": 45000.25,"), std::string::npos);
  // The default end of the day, 23:59:59.999, is 86399999 / 86400000 of a day.
  EXPECT_NE(json.find("\"DlyEndTime\": 0.999999988425926,"), std::string::npos);
  // The array sits in StyleSheet inside the root object, so its element is three levels deep, at
  // two spaces each.
  EXPECT_NE(json.find("\"RandomTransitions\": [\n      9\n    ]"), std::string::npos);
  EXPECT_NE(json.find("\"ThreeD\": true,"), std::string::npos);
  EXPECT_NE(json.find("\"ThumbnailIndex\": -1,"), std::string::npos);
  EXPECT_EQ(json.back(), '\n');
}

}  // namespace
}  // namespace diascope
