// diascope sound on the headless sink, and the sounds of the demo show as
// diascope simulate reports them.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "../support/run_tool.h"
#include "../support/show_writer.h"
#include "../support/sound_fixtures.h"

namespace diascope::fixtures {
namespace {

// Made by the build, so the simulate test needs the demo to have been built first.
const std::string kDemo = std::string(DIASCOPE_BUILD_DIR) + "/demo/demo.bld";

// Quotes a path for the shell. The text must not hold a single quote itself, as that would end the
// quoting.
std::string Q(const std::string& s) { return "'" + s + "'"; }

// Text after the last newline is dropped: "a\nb" gives only a. A count of two lines therefore also
// shows that the second one was ended properly.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  for (size_t nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1) out.push_back(text.substr(at, nl - at));
  return out;
}

// The format fields of a canonical WAV header, and its frames.
struct WavInfo {
  uint16_t format = 0, channels = 0, bits = 0;
  uint32_t rate = 0;
  uint32_t frames = 0;
};

// Reads fixed offsets, which holds only for a header of 44 bytes with no extra chunks before the
// data. A missing or short file leaves zeros, and the format check then fails. The data size at 40
// is divided by 4 because a frame is two channels of two bytes.
WavInfo ReadWav(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> h(44);
  in.read(reinterpret_cast<char*>(h.data()), 44);
  const auto u16 = [&](size_t at) { return static_cast<uint16_t>(h[at] | (h[at + 1] << 8)); };
  const auto u32 = [&](size_t at) { return static_cast<uint32_t>(u16(at) | (u16(at + 2) << 16)); };
  return {u16(20), u16(22), u16(34), u32(24), u32(40) / 4};
}

TEST(SoundCommand, PlaysIntoAWavFileAndReportsWhereItGot) {
  ScratchFolder dir;
  const std::string tone = dir.file("tone.wav");
  ASSERT_TRUE(MakeTone(tone, Tone{4.0, 440, 0.5}));
  struct Case {
    std::string options;
    std::string result;
    double seconds;  // of the WAV file
  };
  // The tone lasts 4000 ms. Starting at 1000 and playing 1500 ends at 2500; looping for 9000
  // passes the end twice and stops at 1000. While paused, the file still gets its 500 ms although
  // the position stays at 0. The fade is silent after 11 ticks of 272 ms, which is 2992.
  const Case cases[] = {
      {"", R"({"Position":4000,"Volume":255,"Ended":true})", 4.0},
      {"--start 1000 --duration 1500 --volume 128", R"({"Position":2500,"Volume":128,"Ended":false})", 1.5},
      {"--loop --duration 9000", R"({"Position":1000,"Volume":255,"Ended":false})", 9.0},
      {"--paused --duration 500", R"({"Position":0,"Volume":255,"Ended":false})", 0.5},
      // 255 to 0 over 3000 ms: ticks 272 ms apart; silence ends the sound.
      {"--fade-to 0 --fade-time 3000", R"({"Position":2992,"Volume":0,"Ended":true})", 2.992},
  };
  for (const Case& c : cases) {
    const std::string out = dir.file("out.wav");
    const ToolRun r = RunDiascope("sound " + Q(tone) + " " + c.options + " -o " + Q(out));
    EXPECT_EQ(r.status, 0) << c.options;
    const std::vector<std::string> lines = Lines(r.out);
    // Fatal, because both lines are read by index just below.
    ASSERT_EQ(lines.size(), 2u) << c.options << ": " << r.out;
    EXPECT_EQ(lines[0], R"({"Open":true,"IsMidi":false,"Length":4000})") << c.options;
    EXPECT_EQ(lines[1], c.result) << c.options;
    // Frames at 44100 a second give the length: the whole tone of 4 seconds is 176400 frames.
    const WavInfo w = ReadWav(out);
    EXPECT_EQ(w.format, 1) << c.options;
    EXPECT_EQ(w.channels, 2) << c.options;
    EXPECT_EQ(w.bits, 16) << c.options;
    EXPECT_EQ(w.rate, 44100u) << c.options;
    // A sound that ends is reported within one block of the sink.
    EXPECT_NEAR(w.frames / 44100.0, c.seconds, 0.011) << c.options;
  }
}

TEST(SoundCommand, MidiFilesAndFilesThatAreNoSound) {
  ScratchFolder dir;
  MidiSpec spec;
  spec.notes = {MidiNote{0, 960, 60}};
  // The upper-case ending checks that letter case in the name doesn't keep a MIDI file from being
  // opened.
  ASSERT_TRUE(WriteBytes(dir.file("Tune.MID"), MakeMidi(spec)));
  ASSERT_TRUE(WriteBytes(dir.file("text.mp3"), {'n', 'o', ' ', 's', 'o', 'u', 'n', 'd', '\n'}));
  const ToolRun midi = RunDiascope("sound " + Q(dir.file("Tune.MID")) + " -o " + Q(dir.file("m.wav")));
  EXPECT_EQ(midi.status, 0);
  EXPECT_EQ(midi.out, "{\"Open\":true,\"IsMidi\":true,\"Length\":1000}\n{\"Position\":1000,\"Volume\":255,\"Ended\":true}\n");
  // A file with no sound in it and a file that doesn't exist give the same report: only the
  // opening line, with no line for a position, and status 1.
  for (const char* name : {"text.mp3", "missing.wav"}) {
    const ToolRun r = RunDiascope("sound " + Q(dir.file(name)) + " -o " + Q(dir.file("x.wav")));
    EXPECT_EQ(r.status, 1) << name;
    EXPECT_EQ(r.out, "{\"Open\":false,\"IsMidi\":false,\"Length\":0}\n") << name;
  }
}

TEST(SoundCommand, BadArgumentsAreUsageErrors) {
  ScratchFolder dir;
  // The file is never made, so status 64 rather than 1 shows that arguments are checked before
  // anything is opened. Among the refusals are half of a fade pair, a loop or a pause without a
  // duration, a volume above 255, and a number with text after it.
  const std::string f = Q(dir.file("any.wav"));
  for (const std::string& args :
       {std::string("sound"), "sound " + f + " " + f, "sound " + f + " --volume 256", "sound " + f + " --volume",
        "sound " + f + " --start -1", "sound " + f + " --fade-to 10", "sound " + f + " --fade-time 100",
        "sound " + f + " --loop", "sound " + f + " --paused -o x.wav", "sound " + f + " --duration 12x",
        "sound " + f + " --speed 2"}) {
    EXPECT_EQ(RunDiascope(args).status, 64) << args;
  }
}

// The demo show's pad fades in on the first slide and plays on; the second
// slide's tune plays to its end while the pad dips under it.
TEST(SoundCommand, SimulateReportsTheDemoShowsSounds) {
  const ToolRun r = RunDiascope("simulate " + Q(kDemo) + " --silent 0 --until 30000");
  ASSERT_EQ(r.status, 0);
  // Only the sound events are kept, in the order reported, so indexes 0 and 1 mean the first two
  // sounds whatever other events lie between them.
  std::vector<std::string> sounds;
  for (const std::string& line : Lines(r.out))
    if (line.find("\"event\":\"sound\"") != std::string::npos) sounds.push_back(line);
  ASSERT_GE(sounds.size(), 6u) << r.out;
  // The time is left open as \d+, but regex_match needs the whole line to fit, so an added or
  // reordered field fails too. Kind 1 is the looping pad, and kind 0 below is the tune.
  const std::regex start(
      R"(\{"t":\d+,"event":"sound","kind":1,"action":"start","file":"pad.wav","position":0,"volume":4,"loop":true\})");
  EXPECT_TRUE(std::regex_match(sounds[0], start)) << sounds[0];
  EXPECT_TRUE(std::regex_match(sounds[1], std::regex(R"(\{"t":\d+,"event":"sound","kind":1,"action":"volume","volume":14\})")))
      << sounds[1];
  // Finds a matching event anywhere in the list, so the checks below say that each event happens
  // but not in which order.
  const auto has = [&](const std::string& pattern) {
    return std::any_of(sounds.begin(), sounds.end(), [&](const std::string& s) { return std::regex_match(s, std::regex(pattern)); });
  };
  EXPECT_TRUE(has(R"(\{"t":\d+,"event":"sound","kind":1,"action":"volume","volume":200\})"));
  EXPECT_TRUE(has(R"(\{"t":\d+,"event":"sound","kind":0,"action":"start","file":"tune.mid","position":0,"volume":255,"loop":false\})"));
  EXPECT_TRUE(has(R"(\{"t":\d+,"event":"sound","kind":1,"action":"volume","volume":110\})"));
  EXPECT_TRUE(has(R"(\{"t":\d+,"event":"sound","kind":0,"action":"end"\})"));
  // Silent, the show has no sounds.
  const ToolRun silent = RunDiascope("simulate " + Q(kDemo) + " --silent 1 --until 30000");
  // Looks for the quoted word in the whole output, not just in event lines.
  EXPECT_EQ(silent.out.find("\"sound\""), std::string::npos);
}

}  // namespace
}  // namespace diascope::fixtures
