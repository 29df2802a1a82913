// `diascope export`, run as the built program: what ffprobe reports of the
// file, its frames against `simulate --snapshot` at the same times, its
// sound track against what `simulate --wav` mixes, the length of a pass,
// and what an unwritable output or an interruption leaves.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "../support/clips.h"
#include "../support/run_tool.h"
#include "../support/show_writer.h"
#include "../support/sound_fixtures.h"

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
  std::string rate, codec, audio_codec;
  int width = 0, height = 0, frames = 0, audio_streams = 0;
};

Probe ProbeVideo(const std::string& file) {
  Probe p;
  // One line a stream, then the format's: "stream|codec_name=h264|...".
  const std::string out = Output(
      "ffprobe -v error -count_frames -show_entries stream=codec_type,codec_name,width,height,"
      "r_frame_rate,nb_read_frames -show_entries format=duration -of compact '" +
      file + "'");
  for (size_t at = 0; at < out.size();) {
    const size_t end = std::min(out.find('\n', at), out.size());
    const std::string line = out.substr(at, end - at);
    at = end + 1;
    std::map<std::string, std::string> field;
    for (size_t f = line.find('|'); f != std::string::npos;) {
      const size_t next = line.find('|', f + 1);
      const std::string item = line.substr(f + 1, next == std::string::npos ? std::string::npos : next - f - 1);
      const size_t eq = item.find('=');
      if (eq != std::string::npos) field[item.substr(0, eq)] = item.substr(eq + 1);
      f = next;
    }
    if (line.rfind("format|", 0) == 0) {
      p.duration = std::atof(field["duration"].c_str());
    } else if (field["codec_type"] == "audio") {
      ++p.audio_streams;
      p.audio_codec = field["codec_name"];
    } else if (field["codec_type"] == "video") {
      p.codec = field["codec_name"];
      p.width = std::atoi(field["width"].c_str());
      p.height = std::atoi(field["height"].c_str());
      p.rate = field["r_frame_rate"];
      p.frames = std::atoi(field["nb_read_frames"].c_str());
    }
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

// The sound of a file (a video's sound track, a WAV file) as ffmpeg
// decodes it: interleaved stereo at 44100 Hz; empty when it has none.
std::vector<float> DecodeSound(const std::string& file) {
  const std::string raw = file + ".f32";
  std::vector<float> samples;
  if (!fixtures::Shell("ffmpeg -v error -nostdin -y -i '" + file + "' -map 0:a -f f32le -ac 2 -ar 44100 '" + raw + "'"))
    return samples;
  std::ifstream in(raw, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(raw.c_str());
  samples.resize(bytes.size() / sizeof(float));
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
  return samples;
}

// The ratio in dB of `reference`'s power to that of the difference, over
// the samples both have.
double Snr(const std::vector<float>& signal, const std::vector<float>& reference) {
  double power = 0, noise = 0;
  for (size_t i = 0; i < std::min(signal.size(), reference.size()); ++i) {
    power += static_cast<double>(reference[i]) * reference[i];
    noise += (static_cast<double>(signal[i]) - reference[i]) * (static_cast<double>(signal[i]) - reference[i]);
  }
  return noise == 0 ? 1000 : 10 * std::log10(power / noise);
}

// The time `t` of the first line of a simulate trace that holds `what`;
// -1 when none does.
double EventTime(const std::string& trace, const std::string& what) {
  const size_t at = trace.find(what);
  if (at == std::string::npos) return -1;
  return std::atof(trace.c_str() + trace.rfind("{\"t\":", at) + 5);
}

// A plain show file: slides of a plain colour, the third a video slide when
// `clip` is given, the second with a foreground sound of its own when
// `sound` is.
std::string WriteShow(const std::string& folder, const std::string& clip, int32_t width, int32_t height,
                      const std::string& sound = "") {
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
    if (i == 1 && !sound.empty()) {
      s.ForeSound->FileName = sound;
      s.ForeSound->Play_Sound = true;
      s.ForeSound->Volume = 255;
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

// Duration (within a frame), rate, size and codecs of each container: the
// demo has sounds, so a sound track, unless the export is silent.
TEST_F(Export, ProbeReportsTheLengthRateAndSizeAskedFor) {
  struct Case {
    const char* name;
    const char* options;
    const char* codec;
    const char* audio_codec;  // empty: no sound track
    int fps;
    double seconds;
    int width, height;
  };
  for (const Case& c : {Case{"a.mp4", "--duration 3000 --fps 25 --size 320x240", "h264", "aac", 25, 3.0, 320, 240},
                        Case{"b.mkv", "--duration 2500 --size 256x192", "h264", "aac", 30, 2.5, 256, 192},
                        Case{"c.webm", "--duration 2000 --fps 10 --size 160x120", "vp9", "opus", 10, 2.0, 160, 120},
                        Case{"d.mp4", "--duration 2000 --size 160x120 --silent", "h264", "", 30, 2.0, 160, 120}}) {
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
    EXPECT_EQ(p.audio_streams, *c.audio_codec ? 1 : 0);
    EXPECT_EQ(p.audio_codec, c.audio_codec);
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
    EXPECT_EQ(p.audio_streams, 0) << "a show without sounds has no sound track";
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

// A slide that waits for its foreground sound goes on when the sound has
// played (the export plays it): the pass ends when slide 1 comes again, as
// the simulated presentation with its sounds has it.
TEST_F(Export, ASlideWaitingForItsSoundGoesOnAfterIt) {
  const std::string tone = Path("tone.wav");
  ASSERT_TRUE(fixtures::MakeTone(tone, {1.5, 440, 0.25}));
  fixtures::ShowWriter w(fixtures::Version::v70);
  w.StyleSheet(TStyleSheet());
  for (int i = 0; i < 2; ++i) {
    TSlide s;
    s.Duration = i == 0 ? TSlideDurationType::sdTimeElapsed : TSlideDurationType::sdForeSoundEnded;
    s.Additional_Time = i == 0 ? 1000 : 300;
    s.Transition->TransitionNumber = 55;
    if (i == 1) {
      s.ForeSound->FileName = tone;
      s.ForeSound->Play_Sound = true;
      s.ForeSound->Volume = 255;
    }
    w.Slide(s);
  }
  const std::string show = Path("sound.bld"), out = Path("sound.mp4");
  fixtures::WriteBytes(show, w.bytes());
  const std::string trace = RunDiascope("simulate '" + show + "' --screen 64x48 --silent 0 --until 10000").out;
  const size_t second = trace.find("\"index\":0", trace.find("\"index\":1"));
  ASSERT_NE(second, std::string::npos) << trace;
  // A cut paints one frame of 10 ms before the slide is on screen.
  const double end = (std::atof(trace.c_str() + trace.rfind("{\"t\":", second) + 5) - 10) / 1000;
  EXPECT_GT(end, 2.5) << "the sound's 1.5 s are part of it";
  const std::string said = Output(kBuild + "/app/diascope export '" + show + "' -o '" + out + "' --size 64x48");
  EXPECT_EQ(said.find("waits for a key press"), std::string::npos) << said;
  EXPECT_NEAR(ProbeVideo(out).duration, end, 1.0 / 30 + 1e-3);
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

// The sound track is what the headless sink mixes of the same show over
// the same time (the WAV file of `simulate --wav`), within the encoding's
// error: the demo's background pad and foreground tune, and a show whose
// second slide starts a tone, heard from that slide on (within a frame),
// and whose third slide is a clip with a sound track, heard while the clip
// plays, the tone stopped for it.
TEST_F(Export, TheSoundTrackIsWhatTheSinkMixes) {
  const std::string clip = Path("clip.avi");
  fixtures::ClipSpec spec{"mjpeg", 64, 48, 20, 10};
  spec.sound = "pcm_s16le";
  ASSERT_TRUE(fixtures::MakeClip(clip, spec));
  const std::string tone = Path("a440.wav");
  ASSERT_TRUE(fixtures::MakeTone(tone, {6.0, 440, 0.25}));
  const std::string show = WriteShow(scratch_.path(), clip, 320, 240, tone);
  struct Case {
    std::string file;
    const char* out;
    int duration;
  };
  for (const Case& c :
       {Case{kDemoSaver, "demo.mp4", 13000}, Case{show, "show.mp4", 6000}, Case{show, "show.webm", 6000}}) {
    SCOPED_TRACE(c.out);
    const std::string out = Path(c.out), wav = Path("mix.wav"), length = std::to_string(c.duration);
    ASSERT_EQ(RunDiascope("export '" + c.file + "' -o '" + out + "' --size 160x120 --duration " + length).status, 0);
    const fixtures::ToolRun sim =
        RunDiascope("simulate '" + c.file + "' --screen 160x120 --silent 0 --until " + length + " --wav '" + wav + "'");
    ASSERT_EQ(sim.status, 0);
    const std::vector<float> heard = DecodeSound(out), mixed = DecodeSound(wav);
    ASSERT_EQ(mixed.size(), static_cast<size_t>(c.duration * 44.1) * 2);
    EXPECT_NEAR(static_cast<double>(heard.size()) / 2, c.duration * 44.1, 1470) << "the video's length";
    // A sound track a frame (or a sample) out of step would be far off.
    EXPECT_GT(Snr(heard, mixed), 30);

    if (c.file == kDemoSaver) {
      EXPECT_GT(EventTime(sim.out, "\"file\":\"pad.wav\""), 0) << sim.out;
      EXPECT_GT(EventTime(sim.out, "\"file\":\"tune.mid\""), 0) << sim.out;
      continue;
    }
    const double tone_at = EventTime(sim.out, "\"kind\":0,\"action\":\"start\"");
    const double clip_at = EventTime(sim.out, "\"event\":\"video\",\"action\":\"start\"");
    const double clip_end = EventTime(sim.out, "\"event\":\"video\",\"action\":\"end\"");
    ASSERT_GT(tone_at, 0) << sim.out;
    ASSERT_GT(clip_end, clip_at) << sim.out;
    size_t first = 0;
    while (first < heard.size() && std::fabs(heard[first]) < 0.05f) ++first;
    EXPECT_NEAR(static_cast<double>(first / 2) / 44.1, tone_at, 1000.0 / 30) << "the tone starts with its slide";
    const auto level = [&](double hz, double from, double to) {
      return fixtures::ToneAmplitude(heard, static_cast<size_t>(from * 44.1), static_cast<size_t>((to - from) * 44.1),
                                     hz);
    };
    EXPECT_NEAR(level(440, tone_at + 40, clip_at - 40), 0.25, 0.02);
    EXPECT_NEAR(level(1000, clip_at + 60, clip_end - 60), 0.5, 0.03);
    EXPECT_LT(level(440, clip_at + 60, clip_end - 60), 0.01);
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

// The same saver running as the screen saver has its files in its run
// folder: an export or a simulation of it beside it unpacks into a folder
// of its own and leaves that one as it is.
TEST_F(Export, ARunningSaversFilesAreLeftAlone) {
  for (const std::string& command :
       {"export '" + kDemoSaver + "' -o '" + Path("x.mp4") + "' --duration 500 --size 64x48",
        "simulate '" + kDemoSaver + "' --until 500"}) {
    SCOPED_TRACE(command);
    const std::string tmp = Path("tmp");
    fs::remove_all(tmp);
    fs::create_directory(tmp);
    ASSERT_EQ(::mkdir((tmp + "/Demo~s").c_str(), 0700), 0);
    { std::ofstream(tmp + "/Demo~s/demo.bld") << "the running saver's"; }
    const std::string said =
        Output("TMPDIR='" + tmp + "' " + kBuild + "/app/diascope " + command + " >/dev/null; echo status=$?");
    EXPECT_NE(said.find("status=0"), std::string::npos) << said;
    EXPECT_EQ(Listing(tmp), std::vector<std::string>{"Demo~s"});
    EXPECT_EQ(Listing(tmp + "/Demo~s"), std::vector<std::string>{"demo.bld"});
  }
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
