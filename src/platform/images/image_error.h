#pragma once
// How the picture readers fail. Every reader's entry point returns a
// Result: the picture, or an Error whose text is what the loader hands back
// as the failure message. Inside, a reader raises ImageError wherever it
// meets input it cannot read, and its entry point turns that into the Error
// (CatchImageErrors below); nothing raised leaves platform/images.
#include <cstdint>
#include <exception>
#include <new>
#include <span>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "common/result.h"

namespace diascope::platform {

// The codes of a reader's Error.
inline constexpr int kImageNotReadable = 1;  // the text says why
inline constexpr int kImageOutOfMemory = 2;
inline constexpr const char* kOutOfMemory = "Out of memory";

// What a reader raises inside.
class ImageError : public std::runtime_error {
 public:
  explicit ImageError(const std::string& what) : std::runtime_error(what) {}
};

// Runs `read`, a reader that raises, and returns its value or the Error.
template <typename Read>
auto CatchImageErrors(Read&& read) -> Result<std::invoke_result_t<Read>> {
  try {
    return read();
  } catch (const std::bad_alloc&) {
    return Error{kImageOutOfMemory, kOutOfMemory};
  } catch (const std::exception& e) {
    return Error{kImageNotReadable, e.what()};
  }
}

// The value of another reader's Result, raising its Error's text inside a
// reader.
template <typename T>
T ValueOrRaise(Result<T> result) {
  if (!result) throw ImageError(result.error().text);
  return std::move(result).value();
}

// The largest picture we decode: 2^28 pixels is a 1 GiB 32-bit bitmap,
// already far beyond any screen. Readers check a picture's declared size
// against it before they allocate anything.
inline constexpr uint64_t kMaxPicturePixels = uint64_t{1} << 28;
inline constexpr const char* kPictureTooLarge = "Picture is too large: it would decode to more than 2^28 pixels";
inline constexpr const char* kPictureSizeInvalid = "Picture has no valid size";

// A picture file is read whole; one larger than this is refused.
inline constexpr uint64_t kMaxPictureFileBytes = uint64_t{1} << 30;
inline constexpr const char* kPictureFileTooLarge = "Picture file is too large";

// An Error unless width x height is a drawable size within the limit
// above; RequirePictureSize raises it instead, inside a reader.
Status CheckPictureSize(int64_t width, int64_t height);
void RequirePictureSize(int64_t width, int64_t height);

// The whole file, read once; readers work on the bytes in memory. An Error
// with a message naming the file when it cannot be read.
Result<std::vector<uint8_t>> ReadFileBytes(const std::string& path);

}  // namespace diascope::platform
