#pragma once
// Loading a slide's picture file into a picture holder. The loader never
// shows anything: it returns a status and a message, and the composition
// looks only at the status.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/images/jpeg_reader.h"
#include "platform/images/movie_frame.h"
#include "platform/images/pack_format.h"
#include "render/picture.h"

namespace diascope {

class TSlide;

using PictureLoadStatus = uint16_t;
inline constexpr PictureLoadStatus kPictureLoaded = 1;
inline constexpr PictureLoadStatus kPictureNotLoaded = 2;
inline constexpr PictureLoadStatus kPictureFailed = 7;

// The system's messages.
inline constexpr const char* kFileNotAvailablePrefix = "File ";
inline constexpr const char* kFileNotAvailableSuffix = " is not available.";
inline constexpr const char* kDoesNotRecognizeFormat = " does not recognize the format of ";
inline constexpr const char* kMovieUnableToOpen = "Unable to open file";
inline constexpr const char* kMovieNoAviSupport = "Your system does not support AVI files";
inline constexpr const char* kMovieAudioOnly = "Audio file--unsupported";
inline constexpr const char* kMovieFrameOpen = "Error on frame open";
inline constexpr const char* kMovieNoDrawing = "Unable to open a DIB for drawing";
inline constexpr const char* kMovieBeginFailed = "Error on AVIBegin";

struct PictureLoadResult {
  PictureLoadStatus Status = kPictureNotLoaded;
  std::string Message;
  // What the loader decided, for reports: the classified kind and the
  // format that claimed the file by content.
  std::optional<uint8_t> Kind;
  std::optional<platform::PackFormat> Format;
};

// Fills `picture` from the file. `drawn`, when known, is the size the
// picture will be stretched to; JPEG pictures then decode at the smallest
// DCT scale that still covers it.
PictureLoadResult LoadPicture(const std::string& FileName, TPicture& Picture, TSize drawn = {});

// The movie branch: the first video frame as a bitmap. Status 1 or 2 only.
PictureLoadResult LoadMovieFrame(const std::string& FileName, TPicture& Picture);

// The status and message of each outcome of reading a movie's first frame;
// with a frame (or an empty one) the holder gets it as a bitmap.
PictureLoadResult MovieFrameOutcome(platform::MovieFrame frame, TPicture& Picture);

// Whether the slide's picture file is a movie (kind avi).
bool IsMovieSlide(const TSlide& slide);

}  // namespace diascope
