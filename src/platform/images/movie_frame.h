#pragma once
// The first video frame of an AVI movie, decoded with FFmpeg at the
// frame's natural size. The steps are those of opening a movie for a still
// picture: open the file, find its first video stream, open a decoder for
// it, make a converter to our bitmap form, start reading, take the frame.
// Each step that can fail has its own failure.
#include <string>

#include "platform/graphics/bitmap.h"

namespace diascope::platform {

enum class MovieFrameStep : uint8_t {
  Done,             // a frame was read, or the stream gave none
  NoAviSupport,     // FFmpeg has no AVI reader
  OpenFailed,       // not an AVI file we can read
  NoVideoStream,    // the movie has no video stream
  NoFrameDecoder,   // no decoder for the video stream
  NoConverter,      // the frame cannot be converted to a bitmap
  StreamingFailed,  // reading the movie failed before its first frame
};

struct MovieFrame {
  MovieFrameStep step = MovieFrameStep::Done;
  // The first frame, 32-bit. Empty when the stream ended or its data could
  // not be decoded before a frame came out.
  Bitmap frame;
};

// `demuxer` names FFmpeg's reader for the container; only tests name
// another one, to see a missing reader handled.
MovieFrame ReadFirstMovieFrame(const std::string& path, const char* demuxer = "avi");

}  // namespace diascope::platform
