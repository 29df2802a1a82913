// `diascope export` of the demo saver at 1920x1080 and 30 fps, with its
// sound track, against `ffmpeg` encoding the same number of frames from raw
// pictures and the same sound from raw samples with the same settings
// (libx264, the same preset and CRF, BT.709 4:2:0; AAC at 192 kbit/s),
// measured in the same run. The raw pictures and samples are the export's
// own, decoded into files beforehand (in /dev/shm when there is one), so
// that both encoders see the same input.
//
// Counters: export_s and ffmpeg_s (wall time), ratio (export / ffmpeg: the
// cost of presenting, composing and transitions on top of encoding) and
// realtime (video seconds per second of export).
//
// DIASCOPE_BENCH_EXPORT_MS sets the length of video (default 15000 ms).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

const std::string kBuild = DIASCOPE_BUILD_DIR;
// The encoder's settings as `diascope export` uses them by default.
const char* const kSameSettings =
    "-c:v libx264 -preset veryfast -crf 20 -pix_fmt yuv420p -vf scale=out_color_matrix=bt709:out_range=tv "
    "-colorspace bt709 -color_primaries bt709 -color_trc bt709 -c:a aac -b:a 192k";

double Seconds(const std::string& command, bool& ok) {
  const auto start = std::chrono::steady_clock::now();
  ok = std::system(command.c_str()) == 0;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string ScratchFolder() {
  const std::string base =
      fs::is_directory("/dev/shm") ? "/dev/shm" : (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
  std::string tmpl = base + "/diascope-export-bench-XXXXXX";
  return mkdtemp(tmpl.data()) ? tmpl + "/" : "";
}

void BM_ExportDemo1080p(benchmark::State& state) {
  const char* length = std::getenv("DIASCOPE_BENCH_EXPORT_MS");
  const int ms = length ? std::atoi(length) : 15000;
  const int frames = static_cast<int>(static_cast<long long>(ms) * 30 / 1000);
  const std::string dir = ScratchFolder();
  if (dir.empty()) {
    state.SkipWithError("no scratch folder");
    return;
  }
  const std::string ours = dir + "export.mp4", raw = dir + "frames.bgr0", sound = dir + "sound.f32",
                    theirs = dir + "ffmpeg.mp4";
  double export_s = 0, ffmpeg_s = 0;
  bool ok = true;
  for (auto _ : state) {
    export_s = Seconds(kBuild + "/app/diascope export '" + kBuild + "/demo/Demo.scr' -o '" + ours +
                           "' --size 1920x1080 --fps 30 --duration " + std::to_string(ms) + " >/dev/null 2>&1",
                       ok);
    if (!ok) break;
    state.PauseTiming();
    bool decoded = false;
    Seconds("ffmpeg -v error -y -nostdin -i '" + ours + "' -map 0:v -f rawvideo -pix_fmt bgr0 '" + raw + "' -map 0:a " +
                "-f f32le -ac 2 -ar 44100 '" + sound + "'",
            decoded);
    state.ResumeTiming();
    ok = decoded;
    if (!ok) break;
    ffmpeg_s = Seconds("ffmpeg -v error -y -nostdin -f rawvideo -pix_fmt bgr0 -s 1920x1080 -r 30 -i '" + raw +
                           "' -f f32le -ar 44100 -ac 2 -i '" + sound + "' -frames:v " + std::to_string(frames) + " " +
                           kSameSettings + " '" + theirs + "'",
                       ok);
    if (!ok) break;
  }
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  if (!ok) {
    state.SkipWithError("diascope export or ffmpeg failed");
    return;
  }
  state.counters["frames"] = frames;
  state.counters["export_s"] = export_s;
  state.counters["ffmpeg_s"] = ffmpeg_s;
  state.counters["ratio"] = export_s / ffmpeg_s;
  state.counters["realtime"] = ms / 1000.0 / export_s;
}
BENCHMARK(BM_ExportDemo1080p)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
