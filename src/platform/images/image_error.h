#pragma once
// The error every picture reader raises on input it cannot read. Its text
// is what the loader hands back to the caller as the failure message.
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace diascope::platform {

class ImageError : public std::runtime_error {
 public:
  explicit ImageError(const std::string& what) : std::runtime_error(what) {}
};

// The largest picture we decode: 2^28 pixels is a 1 GiB 32-bit bitmap,
// already far beyond any screen. Readers check a picture's declared size
// against it before they allocate anything.
inline constexpr uint64_t kMaxPicturePixels = uint64_t{1} << 28;
inline constexpr const char* kPictureTooLarge = "Picture is too large: it would decode to more than 2^28 pixels";
inline constexpr const char* kPictureSizeInvalid = "Picture has no valid size";

// A picture file is read whole; one larger than this is refused.
inline constexpr uint64_t kMaxPictureFileBytes = uint64_t{1} << 30;
inline constexpr const char* kPictureFileTooLarge = "Picture file is too large";

// Raises ImageError unless width x height is a drawable size within the
// limit above.
void CheckPictureSize(int64_t width, int64_t height);

// The whole file, read once; readers work on the bytes in memory. Raises
// ImageError with a message naming the file when it cannot be read.
std::vector<uint8_t> ReadFileBytes(const std::string& path);

}  // namespace diascope::platform
