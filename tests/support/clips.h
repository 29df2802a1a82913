#pragma once
// Video clips made by the real `ffmpeg` at test time, their frames as
// ffmpeg decodes them, and the picture comparison the video tests use.
#include <string>
#include <vector>

#include "common/geometry.h"
#include "platform/graphics/bitmap.h"
#include "scratch.h"

namespace diascope::fixtures {

struct ClipSpec {
  std::string codec;  // cinepak, msvideo1, mjpeg, rawvideo
  int width = 64;
  int height = 48;
  int frames = 10;
  int fps = 10;
  // The sound track: none when empty, else a codec of ffmpeg's (pcm_s16le,
  // pcm_u8, adpcm_ms, libmp3lame) and a stereo tone at half of full scale.
  std::string sound = {};
  double tone = 1000;        // Hz
  double sound_seconds = 0;  // 0: as long as the picture
  int sample_rate = 44100;
};

// Writes an AVI of moving test-pattern frames in `spec.codec`; false when
// ffmpeg failed.
bool MakeClip(const std::string& path, const ClipSpec& spec);

// Every frame of the clip, decoded by ffmpeg into 32-bit pixels.
std::vector<platform::Bitmap> DecodeClip(const std::string& path, TSize size);

// The peak signal-to-noise ratio in dB of `area` of `picture` against the
// whole of `reference` (of the area's size), over the three colour
// channels; +infinity when they are equal.
double Psnr(const platform::Bitmap& picture, const TRect& area, const platform::Bitmap& reference);

}  // namespace diascope::fixtures
