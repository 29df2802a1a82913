/*
 * Size checks shared by the picture decoders, and the loading of a whole file into memory. The
 * checks come as a returned Status or as a raised ImageError with the same text.
 */
#include "platform/images/image_error.h"

#include <fstream>

namespace diascope::platform {

Status CheckPictureSize(int64_t width, int64_t height) {
  if (width <= 0 || height <= 0) return Error{kImageNotReadable, kPictureSizeInvalid};
  // The product is exact for sides below 2^32; 16384 x 16384 is exactly 2^28 and still passes.
  if (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > kMaxPicturePixels)
    return Error{kImageNotReadable, kPictureTooLarge};
  return {};
}

void RequirePictureSize(int64_t width, int64_t height) {
  if (const Status size = CheckPictureSize(width, height); !size) throw ImageError(size.error().text);
}

Result<std::vector<uint8_t>> ReadFileBytes(const std::string& path) {
  return CatchImageErrors([&] {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ImageError("Cannot open file \"" + path + "\"");
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // tellg gives -1 on failure, which must be caught before the cast to unsigned below.
    if (size < 0) throw ImageError("Cannot read file \"" + path + "\"");
    if (static_cast<uint64_t>(size) > kMaxPictureFileBytes) throw ImageError(kPictureFileTooLarge);
    in.seekg(0, std::ios::beg);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size))
      throw ImageError("Cannot read file \"" + path + "\"");
    return bytes;
  });
}

}  // namespace diascope::platform
