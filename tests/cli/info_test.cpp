// `diascope info` run as a program: its output streams and exit status.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../support/bmp_writer.h"
#include "../support/load_fixture.h"
#include "../support/show_writer.h"

namespace diascope {
namespace {

using namespace fixtures;

// The status stays at -1 until a command has run and exited normally, so a run that never got that
// far matches no status the tests expect.
struct RunResult {
  int status = -1;
  std::string out, err;
};

// Reads in binary, so the bytes are compared as the program wrote them. A file that cannot be
// opened gives an empty string, the same as an empty file.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Makes one shell word of any argument. Inside single quotes only the quote itself is special, so
// it closes the word, adds an escaped quote and opens it again: it's becomes 'it'\''s'. An empty
// argument still becomes a word, ''.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Goes through the shell to send stdout and stderr to separate files, so that a test can require
// one to be empty while it checks the other. Both are read back before the folder is removed.
RunResult Info(const std::vector<std::string>& args) {
  const std::string folder = TempFolder();
  std::string cmd = Quote(DIASCOPE_BUILD_DIR "/app/diascope") + " info";
  for (const std::string& a : args) cmd += " " + Quote(a);
  cmd += " >" + folder + "out 2>" + folder + "err";
  RunResult r;
  const int raw = std::system(cmd.c_str());
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = Slurp(folder + "out");
  r.err = Slurp(folder + "err");
  std::filesystem::remove_all(folder);
  return r;
}

// The caller removes the file's parent folder when done. The write is checked with EXPECT because
// gtest's ASSERT macros cannot be used in a function that returns a value.
std::string WriteFixture(const std::vector<uint8_t>& bytes, const std::string& name = "Show.bld") {
  const std::string path = TempFolder() + name;
  EXPECT_TRUE(WriteBytes(path, bytes));
  return path;
}

TEST(CliInfo, PrintsEveryVersion) {
  for (Version v : kAllVersions) {
    SCOPED_TRACE(VersionName(v));
    ShowHeader h;
    h.LoopShow = true;
    ShowWriter w(v, h);
    // The version's flags decide which kind of record the writer is given: a style sheet and a
    // slide with a thumbnail, or an old slide record without one. The thumbnail count expected
    // below follows the same bit.
    if (VersionFlags(v) & 0x02) {
      TStyleSheet ss;
      w.StyleSheet(ss);
      TSlide s;
      s.FileName = "C:\\P\\One.jpg";
      SlideExtras x;
      x.thumbnail = SolidBmp(60, 60, 0xFF0000, 32);
      w.Slide(s, x);
    } else {
      OldSlideRecord o;
      o.picture_name = "One.jpg";
      w.OldSlide(o);
    }
    const std::string path = WriteFixture(w.bytes());
    const RunResult r = Info({path});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // Searching backwards from position 0 can only match there, so this requires the output to
    // begin with the file name.
    EXPECT_EQ(r.out.rfind("{\n  \"FileName\": \"" + path + "\",\n", 0), 0u) << r.out.substr(0, 200);
    EXPECT_NE(r.out.find("\"LoopShow\": true,"), std::string::npos);
    // Both kinds of record give the same text: the folder of C:\P\One.jpg is dropped and the name
    // is put in lower case.
    EXPECT_NE(r.out.find("\"Text\": \"one.jpg\","), std::string::npos);
    EXPECT_NE(r.out.find("\"ThumbnailCount\": " + std::string(VersionFlags(v) & 0x02 ? "1" : "0") + ","),
              std::string::npos);
    EXPECT_NE(r.out.find("\"NewShowCounter\": 0\n}\n"), std::string::npos);
    std::filesystem::remove_all(std::filesystem::path(path).parent_path());
  }
}

TEST(CliInfo, ScreenSizeGivesTheDefaults) {
  const std::string path = WriteFixture(ShowWriter(Version::v20).bytes());
  RunResult r = Info({path, "--screen", "640x480"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("\"DesignSize\": {\n    \"Width\": 640,\n    \"Height\": 480\n  }"), std::string::npos);
  EXPECT_NE(r.out.find("\"Width\": 160,"), std::string::npos);  // caption width: a quarter of the screen
  r = Info({path});
  EXPECT_NE(r.out.find("\"Width\": 1024,\n    \"Height\": 768"), std::string::npos);
  // In turn: no height, a zero width, no number at all, and a third dimension.
  for (const char* bad : {"640", "0x480", "x", "640x480x2"}) {
    r = Info({path, "--screen", bad});
    EXPECT_EQ(r.status, 64) << bad;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(Info({}).status, 64);
  std::filesystem::remove_all(std::filesystem::path(path).parent_path());
}

// A missing file and a file that is no show both give status 1 and print nothing on stdout. A show
// that breaks off part way gives status 2, and what was read before the break is still printed.
TEST(CliInfo, FalseResultsAndErrors) {
  const std::string folder = TempFolder();
  RunResult r = Info({folder + "Gone.bld"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Missing File: Slide Show file " + folder + "Gone.bld cannot be found.\n");

  const std::string not_show = WriteFixture({1, 2, 3}, "Notes.txt");
  r = Info({not_show});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "diascope: File " + not_show +
                       " is not a slide show file or is from a later version of Vorantellisquade\n");

  ShowWriter w(Version::v70);
  TStyleSheet ss;
  ss.Additional_Time = 4321;
  w.StyleSheet(ss);
  TSlide s;
  s.FileName = "first.jpg";
  w.Slide(s);
  // The size after one slide is where the second begins, so the cut below leaves the style sheet
  // and the first slide whole.
  const size_t second = w.bytes().size();
  w.Slide(s);
  auto bytes = w.bytes();
  bytes.resize(second + 8);  // inside the second slide's texture string
  const std::string cut = WriteFixture(bytes);
  r = Info({cut});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "Stream read error\n");
  EXPECT_NE(r.out.find("\"Additional_Time\": 4321,"), std::string::npos);
  EXPECT_NE(r.out.find("\"Text\": \"first.jpg\""), std::string::npos);
  // The second search starts one past the first match, so finding nothing means that the text
  // occurs once.
  EXPECT_EQ(r.out.find("\"Text\"", r.out.find("\"Text\"") + 1), std::string::npos);  // one slide only
  EXPECT_NE(r.out.find("\"NewShowCounter\": 1\n"), std::string::npos);               // never loaded to the end
  for (const std::string& p : {not_show, cut}) std::filesystem::remove_all(std::filesystem::path(p).parent_path());
  std::filesystem::remove_all(folder);
}

TEST(CliInfo, DemoShow) {
  const RunResult r = Info({DIASCOPE_BUILD_DIR "/demo/demo.bld"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("\"ThumbnailCount\": 14,"), std::string::npos);
  // The first slide's picture is found beside the show file: a photograph
  // when the backgrounds package is installed, else a drawn picture.
  const std::string folder = DIASCOPE_BUILD_DIR "/demo/";
  const std::string photo = folder + "Dune.jpg", drawn = folder + "dune.bmp";
  const bool has_photo = std::filesystem::exists(photo);
  EXPECT_TRUE(has_photo || std::filesystem::exists(drawn));
  // When both pictures exist the photograph is the one expected.
  EXPECT_NE(r.out.find("\"FileName\": \"" + (has_photo ? photo : drawn) + "\""), std::string::npos);
}

}  // namespace
}  // namespace diascope
