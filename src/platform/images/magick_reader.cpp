#include "platform/images/magick_reader.h"

#include <wand/MagickWand.h>

#include <memory>
#include <mutex>
#include <string>

#include "platform/images/image_error.h"

namespace diascope::platform {
namespace {

void EnsureMagick() {
  static std::once_flag once;
  std::call_once(once, [] { MagickWandGenesis(); });
}

struct WandDeleter {
  void operator()(MagickWand* w) const { DestroyMagickWand(w); }
};
using Wand = std::unique_ptr<MagickWand, WandDeleter>;

[[noreturn]] void Fail(MagickWand* w, const char* fallback) {
  ExceptionType severity;
  char* text = MagickGetException(w, &severity);
  std::string message = text && *text ? text : fallback;
  if (text) MagickRelinquishMemory(text);
  throw ImageError(message);
}

Wand NewWand(const char* coder) {
  Wand w(NewMagickWand());
  if (!w) throw ImageError("Out of memory");
  // Naming the format on the wand makes ImageMagick read "CODER:" and skip
  // its own detection of the blob's content.
  if (MagickSetFormat(w.get(), coder) == MagickFalse) Fail(w.get(), "Unknown picture format");
  return w;
}

}  // namespace

bool MagickCoderReadable(const char* coder) {
  EnsureMagick();
  ExceptionInfo* e = AcquireExceptionInfo();
  const MagickInfo* info = GetMagickInfo(coder, e);
  DestroyExceptionInfo(e);
  if (!info || info->decoder == nullptr) return false;
  return IsRightsAuthorized(CoderPolicyDomain, ReadPolicyRights, coder) != MagickFalse;
}

namespace {

Bitmap DecodeMagick(const char* coder, std::span<const uint8_t> bytes, std::vector<uint8_t>* alpha) {
  EnsureMagick();
  if (bytes.empty()) throw ImageError("Picture file is empty");
  {
    // Size first, from the header alone, so that an absurd size is refused
    // before any pixel memory is taken.
    Wand ping = NewWand(coder);
    if (MagickPingImageBlob(ping.get(), bytes.data(), bytes.size()) == MagickFalse)
      Fail(ping.get(), "Picture is not valid");
    MagickSetFirstIterator(ping.get());
    RequirePictureSize(MagickGetImageWidth(ping.get()), MagickGetImageHeight(ping.get()));
  }
  Wand w = NewWand(coder);
  if (MagickReadImageBlob(w.get(), bytes.data(), bytes.size()) == MagickFalse) Fail(w.get(), "Picture is not valid");
  MagickSetFirstIterator(w.get());
  const size_t width = MagickGetImageWidth(w.get()), height = MagickGetImageHeight(w.get());
  RequirePictureSize(static_cast<int64_t>(width), static_cast<int64_t>(height));
  // Photo-CD comes as YCC, some TIFF and Photoshop files as CMYK: pixels are
  // exported as sRGB whatever the file's own colour space.
  if (MagickGetImageColorspace(w.get()) != sRGBColorspace &&
      MagickTransformImageColorspace(w.get(), sRGBColorspace) == MagickFalse)
    Fail(w.get(), "Picture is not valid");
  Bitmap bitmap(static_cast<int>(width), static_cast<int>(height), PixelFormat::pf32bit);
  // 32-bit rows are never padded, so the pixels go straight into place.
  if (MagickExportImagePixels(w.get(), 0, 0, width, height, alpha ? "BGRA" : "BGRP", CharPixel, bitmap.data()) ==
      MagickFalse)
    Fail(w.get(), "Picture is not valid");
  if (alpha) {
    alpha->resize(width * height);
    for (size_t y = 0; y < height; ++y) {
      uint8_t* row = bitmap.row(static_cast<int>(y));
      for (size_t x = 0; x < width; ++x) {
        (*alpha)[y * width + x] = row[x * 4 + 3];
        row[x * 4 + 3] = 0;
      }
    }
  }
  return bitmap;
}

}  // namespace

Result<Bitmap> DecodeWithMagick(const char* coder, std::span<const uint8_t> bytes, std::vector<uint8_t>* alpha) {
  return CatchImageErrors([&] { return DecodeMagick(coder, bytes, alpha); });
}

}  // namespace diascope::platform
