// `diascope export`, run as the built program: what ffprobe reports of the
// file, its frames against `simulate --snapshot` at the same times, the
// length of a pass, and what an unwritable output or an interruption leaves.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../support/clips.h"
#include "../support/run_tool.h"
#include "../support/show_writer.h"

namespace diascope {
namespace {

namespace fs = std::filesystem;
using fixtures::RunDiascope;

const std::string kBuild = DIASCOPE_BUILD_DIR;
const std::string kDemoShow = kBuild + "/demo/demo.bld";
const std::string kDemoSaver = kBuild + "/demo/Demo.scr";

// What a command prints on stdout and stderr together.
std::string Output(const std::string& command) {
  std::string out;
  FILE* p = popen(("{ " + command + "; } 2>&1").c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

struct Probe {
  double duration = -1;
  std::string rate, codec;
  int width = 0, height = 0, frames = 0, audio_streams = 0;
};

Probe ProbeVideo(const std::string& file) {
  Probe p;
  const std::string out = Output(
      "ffprobe -v error -count_frames -show_entries stream=codec_type,codec_name,width,height,"
      "r_frame_rate,nb_read_frames -show_entries format=duration -of default=nw=1 '" +
      file + "'");
  std::string line;
  for (size_t at = 0; at < out.size();) {
    const size_t end = out.find('\n', at);
    line = out.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? out.size() : end + 1;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "codec_type" && value == "audio") ++p.audio_streams;
    if (key == "codec_name" && p.codec.empty()) p.codec = value;
    if (key == "width") p.width = std::atoi(value.c_str());
    if (key == "height") p.height = std::atoi(value.c_str());
    if (key == "r_frame_rate") p.rate = value;
    if (key == "nb_read_frames") p.frames = std::atoi(value.c_str());
    if (key == "duration") p.duration = std::atof(value.c_str());
  }
  return p;
}

// The PSNR of frame `index` of the video against a PNG, both in the 4:2:0
// BT.709 form the video stores, so that only the encoding's error counts.
double FramePsnr(const std::string& video, int index, const std::string& png) {
  const std::string out = Output("ffmpeg -hide_banner -nostdin -i '" + video + "' -i '" + png +
                                 "' -lavfi \"[0:v]select=eq(n\\," + std::to_string(index) +
                                 ")[a];[1:v]scale=out_color_matrix=bt709:out_range=tv,format=yuv420p[b];[a][b]psnr\" "
                                 "-f null -");
  const size_t at = out.find("average:");
  if (at == std::string::npos) return -1;
  const std::string value = out.substr(at + 8, out.find(' ', at) - at - 8);
  return value == "inf" ? 1000 : std::atof(value.c_str());
}

// A plain show file: slides of a plain colour and a video slide.
std::string WriteShow(const std::string& folder, const std::string& clip, int32_t width, int32_t height) {
  fixtures::ShowHeader header;
  header.DesignWidth = width;
  header.DesignHeight = height;
  fixtures::ShowWriter w(fixtures::Version::v70, header);
  w.StyleSheet(TStyleSheet());
  const TColor colours[] = {0x2050A0, 0x30A040, 0x8040C0};
  for (int i = 0; i < 3; ++i) {
    TSlide s;
    s.Duration = TSlideDurationType::sdTimeElapsed;
    s.Additional_Time = 1000 + 500 * i;
    s.Background->Color = colours[i];
    s.Transition->TransitionNumber = i == 1 ? 0 : 55;  // a blend, else a cut
    s.Transition->Milliseconds = 600;
    if (i == 2 && !clip.empty()) {
      s.FileName = clip;
      s.PictureLeft = 24;
      s.PictureTop = 16;
      s.PictureWidth = 64;
      s.PictureHeight = 48;
    }
    w.Slide(s);
  }
  const std::string path = folder + "show.bld";
  fixtures::WriteBytes(path, w.bytes());
  return path;
}

class Export : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return scratch_.path() + name; }
  std::vector<std::string> Listing(const std::string& folder) const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  fixtures::ScratchFolder scratch_;
};

// Duration (within a frame), rate, size and codec of each container; the
// export has no sound yet, so no audio stream.
TEST_F(Export, ProbeReportsTheLengthRateAndSizeAskedFor) {
  struct Case {
    const char* name;
    const char* options;
    const char* codec;
    int fps;
    double seconds;
    int width, height;
  };
  for (const Case& c : {Case{"a.mp4", "--duration 3000 --fps 25 --size 320x240", "h264", 25, 3.0, 320, 240},
                        Case{"b.mkv", "--duration 2500 --size 256x192", "h264", 30, 2.5, 256, 192},
                        Case{"c.webm", "--duration 2000 --fps 10 --size 160x120", "vp9", 10, 2.0, 160, 120}}) {
    SCOPED_TRACE(c.name);
    const std::string out = Path(c.name);
    const fixtures::ToolRun run = RunDiascope("export '" + kDemoSaver + "' -o '" + out + "' " + c.options);
    ASSERT_EQ(run.status, 0);
    EXPECT_NE(run.out.find(std::to_string(c.width) + "x" + std::to_string(c.height)), std::string::npos) << run.out;
    const Probe p = ProbeVideo(out);
    EXPECT_EQ(p.codec, c.codec);
    EXPECT_EQ(p.width, c.width);
    EXPECT_EQ(p.height, c.height);
    EXPECT_EQ(p.rate, std::to_string(c.fps) + "/1");
    EXPECT_NEAR(p.duration, c.seconds, 1.0 / c.fps + 1e-3);
    EXPECT_NEAR(p.frames, c.seconds * c.fps, 1);
    EXPECT_EQ(p.audio_streams, 0);
  }
}

// One pass by default: every slide once, up to the moment the first would
// come again (the last slide's full time included), at the show's own
// design size. Two passes take twice that, less the start.
TEST_F(Export, APassEndsWhenTheFirstSlideWouldComeAgain) {
  const std::string show = WriteShow(scratch_.path(), "", 320, 240);
  // The change back to the first slide, as the simulated presentation has
  // it: a cut paints one frame of 10 ms before the slide is on screen.
  const std::string trace = RunDiascope("simulate '" + show + "' --screen 320x240 --until 20000").out;
  std::vector<int> first_shown;
  for (size_t at = trace.find("\"index\":0"); at != std::string::npos; at = trace.find("\"index\":0", at + 1)) {
    const size_t line = trace.rfind("{\"t\":", at);
    first_shown.push_back(std::atoi(trace.c_str() + line + 5));
  }
  ASSERT_GE(first_shown.size(), 3u) << trace;
  for (int passes : {1, 2}) {
    SCOPED_TRACE(passes);
    const double end = (first_shown[passes] - 10) / 1000.0;
    const std::string out = Path("pass" + std::to_string(passes) + ".mp4");
    ASSERT_EQ(RunDiascope("export '" + show + "' -o '" + out + "'" + (passes == 2 ? " --passes 2" : "")).status, 0);
    const Probe p = ProbeVideo(out);
    EXPECT_EQ(p.width, 320);
    EXPECT_EQ(p.height, 240);
    EXPECT_EQ(p.rate, "30/1");
    EXPECT_NEAR(p.duration, end, 1.0 / 30 + 1e-3);
  }
}

// A slide that waits for a key (its duration from a style sheet that says
// so) would hold a pass for ever: the video ends when it is on screen.
TEST_F(Export, APassEndsAtASlideThatWaitsForAKey) {
  fixtures::ShowWriter w(fixtures::Version::v70);
  TStyleSheet sheet;
  sheet.Duration = TSlideDurationType::sdEnterPressed;
  w.StyleSheet(sheet);
  for (int i = 0; i < 2; ++i) {
    TSlide s;
    s.Duration = TSlideDurationType::sdTimeElapsed;
    s.Additional_Time = 1000;
    s.Transition->TransitionNumber = 55;
    if (i == 1) s.Style_Sheet_Options.include(TStyleSheetOptions::ssDuration);
    w.Slide(s);
  }
  const std::string show = Path("waits.bld"), out = Path("waits.mp4");
  fixtures::WriteBytes(show, w.bytes());
  const std::string said = Output(kBuild + "/app/diascope export '" + show + "' -o '" + out + "' --size 64x48");
  EXPECT_NE(said.find("slide 2 waits for a key press"), std::string::npos) << said;
  // Slide 2 is on screen after the start (260 ms), slide 1's time and a cut.
  EXPECT_NEAR(ProbeVideo(out).duration, 1.27, 2.0 / 30);
}

// Frame k is the screen at k/fps seconds: the export's frames match the
// simulated presentation's snapshots within the encoding's error, in a
// transition, on a still slide and while a clip plays.
TEST_F(Export, FramesMatchTheSimulatedScreen) {
  const std::string clip = Path("clip.avi");
  ASSERT_TRUE(fixtures::MakeClip(clip, {"mjpeg", 64, 48, 20, 10}));
  const std::string show = WriteShow(scratch_.path(), clip, 320, 240);
  struct Case {
    std::string file;
    std::string size;
    std::vector<int> times;
  };
  for (const Case& c :
       {Case{kDemoSaver, "640x480", {2000, 6000, 8500}}, Case{show, "320x240", {1000, 3200, 5400, 6200}}}) {
    SCOPED_TRACE(c.file);
    const std::string out = Path("match.mp4");
    ASSERT_EQ(RunDiascope("export '" + c.file + "' -o '" + out + "' --duration 9000 --size " + c.size).status, 0);
    std::string snapshots;
    for (int t : c.times)
      snapshots += " --snapshot " + std::to_string(t) + ":'" + Path(std::to_string(t) + ".png") + "'";
    const fixtures::ToolRun sim =
        RunDiascope("simulate '" + c.file + "' --screen " + c.size + " --until 9000" + snapshots);
    ASSERT_EQ(sim.status, 0);
    for (int t : c.times) {
      const int k = t * 30 / 1000;
      EXPECT_GT(FramePsnr(out, k, Path(std::to_string(t) + ".png")), 35.0) << t << " ms";
    }
    if (c.file == show) {
      // The clip played: the frame at 3200 ms is one of its frames.
      EXPECT_NE(sim.out.find("\"event\":\"video\",\"action\":\"start\",\"file\":\"clip.avi\",\"width\":64,"
                             "\"height\":48}"),
                std::string::npos)
          << sim.out;
    }
  }
}

// Arguments export cannot use: status 64 and no file.
TEST_F(Export, RefusesArgumentsItCannotUse) {
  const std::string out = " -o '" + Path("x.mp4") + "'";
  for (const std::string& args :
       {"'" + kDemoShow + "'", "'" + kDemoShow + "' -o '" + Path("x.avi") + "'",
        "'" + kDemoShow + "'" + out + " --size 65x48", "'" + kDemoShow + "'" + out + " --duration 1000 --passes 2",
        "'" + kDemoShow + "'" + out + " --fps 0", "'" + kDemoShow + "'" + out + " --crf 52",
        "'" + kDemoShow + "'" + out + " --passes 0", "'" + kDemoShow + "'" + out + " --loud"}) {
    EXPECT_EQ(RunDiascope("export " + args).status, 64) << args;
  }
  EXPECT_TRUE(fs::is_empty(scratch_.path()));
}

// An output that cannot be written: a message, status 1, and no file of
// any name left in the output's folder.
TEST_F(Export, AnOutputThatCannotBeWrittenLeavesNothing) {
  fs::create_directory(Path("out"));
  fs::create_directory(Path("out/taken.mp4"));
  for (const std::string& out : {Path("missing/x.mp4"), Path("out/taken.mp4")}) {
    SCOPED_TRACE(out);
    const std::string said = Output(kBuild + "/app/diascope export '" + kDemoShow + "' -o '" + out +
                                    "' --duration 500 --size 64x48; echo status=$?");
    EXPECT_NE(said.find("diascope export: cannot write " + out), std::string::npos) << said;
    EXPECT_NE(said.find("status=1"), std::string::npos) << said;
  }
  EXPECT_EQ(Listing(Path("out")), std::vector<std::string>{"taken.mp4"});
  EXPECT_TRUE(fs::is_empty(Path("out/taken.mp4")));
}

// Interrupted (SIGINT, SIGTERM) while it encodes, with its progress bar on a
// terminal: the process ends by the signal and leaves neither the output,
// nor its temporary file, nor the package's extraction folder.
TEST_F(Export, AnInterruptedExportLeavesNothingBehind) {
  for (int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(sig);
    const std::string tmp = Path("tmp" + std::to_string(sig)), out_dir = Path("video" + std::to_string(sig));
    fs::create_directory(tmp);
    fs::create_directory(out_dir);
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string terminal = ptsname(master);
    const std::string program = kBuild + "/app/diascope", out = out_dir + "/demo.mp4";
    const pid_t child = fork();
    if (child == 0) {
      const int slave = open(terminal.c_str(), O_RDWR);
      dup2(slave, STDERR_FILENO);
      setenv("TMPDIR", tmp.c_str(), 1);
      execl(program.c_str(), program.c_str(), "export", kDemoSaver.c_str(), "-o", out.c_str(), "--size", "320x240",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    // The bar shows: the export is under way, its temporary file written.
    std::string bar;
    char buf[256];
    while (bar.find("frames") == std::string::npos) {
      const ssize_t n = read(master, buf, sizeof buf);
      ASSERT_GT(n, 0) << bar;
      bar.append(buf, static_cast<size_t>(n));
    }
    EXPECT_NE(bar.find("%"), std::string::npos) << bar;
    EXPECT_NE(bar.find("left"), std::string::npos) << bar;
    EXPECT_EQ(Listing(out_dir).size(), 1u);
    EXPECT_EQ(Listing(tmp).size(), 1u);  // the extraction folder
    kill(child, sig);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(master);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    EXPECT_EQ(Listing(out_dir), std::vector<std::string>{});
    EXPECT_EQ(Listing(tmp), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace diascope
