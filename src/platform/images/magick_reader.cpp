#include "platform/images/magick_reader.h"

#include <wand/MagickWand.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/images/image_error.h"

namespace diascope::platform {
namespace {

constexpr const char* kNotValid = "Picture is not valid";

void EnsureMagick() {
  static std::once_flag once;
  std::call_once(once, [] { MagickWandGenesis(); });
}

struct WandDeleter {
  void operator()(MagickWand* w) const { DestroyMagickWand(w); }
};
using Wand = std::unique_ptr<MagickWand, WandDeleter>;

// A refusal by the policy says so, so that a good file that does not show
// is not taken for a damaged one. The pixel cache reports a width or height
// beyond the policy's limit as a plain image error; its text tells it.
std::string FailureText(ExceptionType severity, const char* text) {
  static const std::string kSizeLimit = "width or height exceeds limit";
  const bool policy = severity == PolicyError || severity == ResourceLimitError || severity == CacheError ||
                      severity == ResourceLimitFatalError || severity == CacheFatalError ||
                      std::string_view(text).starts_with(kSizeLimit);
  return policy ? kMagickPolicyRefused + std::string(text) : std::string(text);
}

// ImageMagick's text of the wand's failure, or of its current image's: a
// colour-space change or an export leaves its exception with the image.
std::string MagickFailure(MagickWand* w) {
  ExceptionType severity;
  char* text = MagickGetException(w, &severity);
  std::string message;
  if (text && *text) message = FailureText(severity, text);
  if (text) MagickRelinquishMemory(text);
  if (message.empty() && MagickGetNumberImages(w) > 0) {
    const Image* image = GetImageFromMagickWand(w);
    if (image && image->exception.severity != UndefinedException && image->exception.reason)
      message = FailureText(image->exception.severity, image->exception.reason);
  }
  return message;
}

[[noreturn]] void Fail(MagickWand* w, const char* fallback) {
  const std::string message = MagickFailure(w);
  throw ImageError(message.empty() ? fallback : message);
}

Wand NewWand(const char* coder, const MagickReadOptions& options) {
  Wand w(NewMagickWand());
  if (!w) throw ImageError(kOutOfMemory);
  // Naming the format on the wand makes ImageMagick read "CODER:" and skip
  // its own detection of the blob's content.
  if (MagickSetFormat(w.get(), coder) == MagickFalse) Fail(w.get(), "Unknown picture format");
  // A scene range after the name limits what the coder reads: "[0]", the
  // first image alone.
  if (options.first_image_only && MagickSetFilename(w.get(), "[0]") == MagickFalse) Fail(w.get(), kNotValid);
  return w;
}

bool Uniform(const Bitmap& bitmap) {
  const uint32_t first = bitmap.row32(0)[0];
  for (int y = 0; y < bitmap.height(); ++y) {
    const uint32_t* row = bitmap.row32(y);
    if (!std::all_of(row, row + bitmap.width(), [&](uint32_t p) { return p == first; })) return false;
  }
  return true;
}

Bitmap DecodeMagick(const char* coder, std::span<const uint8_t> bytes, const MagickReadOptions& options) {
  EnsureMagick();
  if (bytes.empty()) throw ImageError("Picture file is empty");
  {
    // Size first, from the header alone, so that an absurd size is refused
    // before any pixel memory is taken.
    Wand ping = NewWand(coder, options);
    if (MagickPingImageBlob(ping.get(), bytes.data(), bytes.size()) == MagickFalse) Fail(ping.get(), kNotValid);
    MagickSetFirstIterator(ping.get());
    RequirePictureSize(MagickGetImageWidth(ping.get()), MagickGetImageHeight(ping.get()));
  }
  Wand w = NewWand(coder, options);
  if (MagickReadImageBlob(w.get(), bytes.data(), bytes.size()) == MagickFalse) Fail(w.get(), kNotValid);
  // A coder may report an error and still hand over an image; what it
  // could not read is then left blank, which is judged below.
  const std::string read_error = MagickGetExceptionType(w.get()) >= ErrorException ? MagickFailure(w.get()) : "";
  MagickSetFirstIterator(w.get());
  const size_t width = MagickGetImageWidth(w.get()), height = MagickGetImageHeight(w.get());
  RequirePictureSize(static_cast<int64_t>(width), static_cast<int64_t>(height));
  // Photo-CD comes as YCC, some TIFF and Photoshop files as CMYK: pixels are
  // exported as sRGB whatever the file's own colour space.
  const ColorspaceType space = MagickGetImageColorspace(w.get());
  const bool as_stored = space == sRGBColorspace || (options.rgb_labelled_ycbcr && space == YCbCrColorspace);
  if (!as_stored && MagickTransformImageColorspace(w.get(), sRGBColorspace) == MagickFalse) Fail(w.get(), kNotValid);
  Bitmap bitmap(static_cast<int>(width), static_cast<int>(height), PixelFormat::pf32bit);
  // 32-bit rows are never padded, so the pixels go straight into place.
  if (MagickExportImagePixels(w.get(), 0, 0, width, height, "BGRP", CharPixel, bitmap.data()) == MagickFalse)
    Fail(w.get(), kNotValid);
  if (!read_error.empty() && Uniform(bitmap)) throw ImageError(read_error);
  return bitmap;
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

Result<Bitmap> DecodeWithMagick(const char* coder, std::span<const uint8_t> bytes, const MagickReadOptions& options) {
  return CatchImageErrors([&] { return DecodeMagick(coder, bytes, options); });
}

}  // namespace diascope::platform
