// The first frame of an AVI movie through FFmpeg, from a file.
#include <cstdint>

#include "picture_fuzz_support.h"
#include "platform/images/movie_frame.h"

using namespace diascope;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::WriteInput(data, size, "avi");
  const platform::MovieFrame frame = platform::ReadFirstMovieFrame(path);
  volatile uint32_t sink = fuzz::Checksum(frame.frame);
  (void)sink;
  return 0;
}
