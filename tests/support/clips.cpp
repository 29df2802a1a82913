/*
 * Has the ffmpeg command line make and decode test clips, and measures how close two pictures are.
 * MakeClip turns a ClipSpec into one shell command. DecodeClip lets ffmpeg write raw frames to a
 * file beside the clip, reads that back and cuts it into bitmaps. Both go through Shell, which
 * drops ffmpeg's messages, so a failure shows only as false or an empty list.
 */
#include "clips.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

namespace diascope::fixtures {

bool MakeClip(const std::string& path, const ClipSpec& spec) {
  std::string format;
  // A codec without a branch here, such as cinepak, leaves the pixel format to ffmpeg.
  if (spec.codec == "msvideo1") {
    format = " -pix_fmt rgb555le";
  } else if (spec.codec == "mjpeg") {
    format = " -pix_fmt yuvj420p -q:v 2";
  } else if (spec.codec == "rawvideo") {
    format = " -pix_fmt bgr24";
  }
  const double seconds = static_cast<double>(spec.frames) / spec.fps;
  std::string sound;
  if (!spec.sound.empty()) {
    const std::string wave = "0.5*sin(2*PI*" + std::to_string(spec.tone) + "*t)";
    // The bar separates the expressions of the two channels; the single quotes keep the shell from
    // taking it for a pipe.
    sound = " -f lavfi -i aevalsrc='" + wave + "|" + wave + ":s=" + std::to_string(spec.sample_rate) +
            ":d=" + std::to_string(spec.sound_seconds > 0 ? spec.sound_seconds : seconds) + "' -c:a " + spec.sound;
  }
  // A frame count would also cut the sound short: with sound, the
  // picture's source ends by itself.
  const std::string frames = sound.empty() ? " -frames:v " + std::to_string(spec.frames) : "";
  const std::string command = "ffmpeg -v error -y -f lavfi -i testsrc=size=" + std::to_string(spec.width) + "x" +
                              std::to_string(spec.height) + ":rate=" + std::to_string(spec.fps) +
                              ":duration=" + std::to_string(seconds) + sound + frames + " -c:v " + spec.codec + format +
                              " '" + path + "' </dev/null";
  return Shell(command);
}

std::vector<platform::Bitmap> DecodeClip(const std::string& path, TSize size) {
  std::vector<platform::Bitmap> frames;
  const std::string raw = path + ".bgr0";
  if (!Shell("ffmpeg -v error -y -i '" + path + "' -f rawvideo -pix_fmt bgr0 '" + raw + "' </dev/null")) return frames;
  std::ifstream in(raw, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(raw.c_str());
  // Raw video carries no dimensions, so the caller's size must be the clip's own. 64 by 48 makes
  // 12288 bytes a frame.
  const size_t frame_bytes = static_cast<size_t>(size.Width) * size.Height * 4;
  // A frame size of zero would never advance, so it ends the loop at once; an incomplete last
  // frame is dropped.
  for (size_t at = 0; frame_bytes && at + frame_bytes <= bytes.size(); at += frame_bytes) {
    platform::Bitmap b(size.Width, size.Height);
    for (int y = 0; y < size.Height; ++y)
      std::copy_n(bytes.data() + at + static_cast<size_t>(y) * size.Width * 4, size.Width * 4, b.row(y));
    frames.push_back(std::move(b));
  }
  return frames;
}

double Psnr(const platform::Bitmap& picture, const TRect& area, const platform::Bitmap& reference) {
  double sum = 0;
  int64_t n = 0;
  for (int y = 0; y < area.Height(); ++y) {
    for (int x = 0; x < area.Width(); ++x) {
      const uint32_t a = picture.pixel_bgrx(area.Left + x, area.Top + y), b = reference.pixel_bgrx(x, y);
      // The fourth byte of a pixel is left out of the comparison.
      for (int shift : {0, 8, 16}) {
        const double d = static_cast<double>((a >> shift) & 0xFF) - static_cast<double>((b >> shift) & 0xFF);
        sum += d * d;
        ++n;
      }
    }
  }
  // An empty area counts as equal too, which also avoids dividing by zero.
  if (n == 0 || sum == 0) return std::numeric_limits<double>::infinity();
  // The peak squared over the mean squared error: a difference of 1 in every channel gives about
  // 48.1 dB.
  return 10 * std::log10(255.0 * 255.0 / (sum / static_cast<double>(n)));
}

}  // namespace diascope::fixtures
