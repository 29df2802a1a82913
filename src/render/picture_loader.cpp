#include "render/picture_loader.h"

#include <cstdlib>
#include <exception>

#include "document/slide.h"
#include "platform/graphics/bmp_reader.h"
#include "platform/images/icon_reader.h"
#include "platform/images/image_error.h"
#include "platform/images/metafile.h"
#include "platform/images/movie_frame.h"
#include "platform/images/pack_reader.h"
#include "platform/system/files.h"
#include "platform/system/message_box.h"
#include "render/picture_extension.h"

namespace diascope {
namespace {

// A file of a kind with a reader of its own that no format claimed: the
// bitmap reader refuses absurd sizes as damage, and a Targa file whose
// pixels are not all there is claimed by no format. A header that asks for
// more than the picture size limit is told so in plain words rather than
// taken for damage or for nothing at all.
Status CheckDeclaredSize(uint8_t kind, const std::vector<uint8_t>& b) {
  if (kind == kPictureKindTga || kind == kPictureKindVst || kind == kPictureKindIcb || kind == kPictureKindVda) {
    if (!platform::IsTargaHeader(b)) return {};
    const auto size = platform::DeclaredPictureSize(platform::PackFormat::Targa, b);
    return platform::CheckPictureSize(size->Width, size->Height);
  }
  if (kind != kPictureKindBmp || b.size() < 26 || b[0] != 'B' || b[1] != 'M') return {};
  const auto le16 = [&](size_t at) { return static_cast<int64_t>(b[at] | (b[at + 1] << 8)); };
  const auto le32 = [&](size_t at) {
    return static_cast<int32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
                                (static_cast<uint32_t>(b[at + 3]) << 24));
  };
  const int32_t header = le32(14);
  int64_t width = 0, height = 0;
  if (header == 12) {
    // The old core header has 16-bit sizes.
    width = le16(18);
    height = le16(20);
  } else if (header >= 16) {
    width = le32(18);
    height = std::abs(static_cast<int64_t>(le32(22)));
  }
  if (width > 0 && height > 0) return platform::CheckPictureSize(width, height);
  return {};
}

// A still-image kind: the content test first, then the built-in reader of
// the kind. An Error on any failure; the caller turns it into status 7.
Status LoadStill(const std::string& name, uint8_t kind, TPicture& picture, TSize drawn, PictureLoadResult& result) {
  const Result<std::vector<uint8_t>> read = platform::ReadFileBytes(name);
  if (!read) return read.error();
  const std::vector<uint8_t>& bytes = *read;
  if (const auto format = platform::RecognisePackFormat(bytes)) {
    result.Format = format;
    Result<platform::Bitmap> pack = platform::ReadPackPicture(*format, bytes);
    if (!pack) return pack.error();
    picture.SetGraphic(std::make_unique<TPackGraphic>(std::move(*pack), *format));
    return {};
  }
  // Only the kind's own reader looks at its header: bitmap data under
  // another extension is not loaded at all, whatever its sizes say.
  if (Status size = CheckDeclaredSize(kind, bytes); !size) return size;
  switch (kind) {
    case kPictureKindBmp: {
      auto bitmap = platform::decode_bmp(bytes);
      if (!bitmap) return Error{platform::kImageNotReadable, platform::kBitmapImageIsNotValid};
      picture.SetGraphic(std::make_unique<TBitmapGraphic>(std::move(*bitmap)));
      break;
    }
    case kPictureKindWmf: {
      Result<platform::Metafile> metafile = platform::Metafile::Read(bytes);
      if (!metafile) return metafile.error();
      picture.SetGraphic(std::make_unique<TMetafile>(std::move(*metafile)));
      break;
    }
    case kPictureKindIco: {
      Result<platform::IconImage> icon = platform::ReadIcon(bytes);
      if (!icon) return icon.error();
      picture.SetGraphic(std::make_unique<TIcon>(std::move(*icon)));
      break;
    }
    case kPictureKindJpg: {
      Result<platform::JpegPicture> jpeg = platform::ReadJpeg(bytes, drawn);
      if (!jpeg) return jpeg.error();
      picture.SetGraphic(
          std::make_unique<TJPEGImage>(jpeg->width, jpeg->height, std::move(jpeg->pixels), jpeg->scale_denom));
      break;
    }
    default:
      // A still-image kind with no reader of its own whose content no
      // format claimed: nothing is loaded, and that is not a failure.
      break;
  }
  return {};
}

}  // namespace

PictureLoadResult LoadPicture(const std::string& FileName, TPicture& Picture, TSize drawn) {
  PictureLoadResult result;
  if (!platform::opens_as_file(platform::file_kind(FileName))) {
    result.Message = std::string(kFileNotAvailablePrefix) + FileName + kFileNotAvailableSuffix;
    result.Status = kPictureFailed;
    return result;
  }
  result.Kind = ClassifyPictureExtension(FileName);
  if (!result.Kind) return result;
  switch (ClassOfPictureKind(*result.Kind)) {
    case PictureClass::StillImage:
      // The readers return their failures; what is caught here is our own
      // code's running out of memory or the like while keeping the picture.
      try {
        const Status loaded = LoadStill(FileName, *result.Kind, Picture, drawn, result);
        result.Status = loaded ? kPictureLoaded : kPictureFailed;
        if (!loaded) result.Message = loaded.error().text;
      } catch (const std::bad_alloc&) {
        result.Status = kPictureFailed;
        result.Message = platform::kOutOfMemory;
      } catch (const std::exception& e) {
        result.Status = kPictureFailed;
        result.Message = e.what();
      }
      return result;
    case PictureClass::Movie: {
      PictureLoadResult movie = LoadMovieFrame(FileName, Picture);
      result.Status = movie.Status;
      result.Message = std::move(movie.Message);
      return result;
    }
    case PictureClass::Unsupported:
      result.Message = platform::application_title() + kDoesNotRecognizeFormat + FileName;
      result.Status = kPictureFailed;
      return result;
  }
  return result;
}

PictureLoadResult LoadMovieFrame(const std::string& FileName, TPicture& Picture) {
  return MovieFrameOutcome(platform::ReadFirstMovieFrame(FileName), Picture);
}

PictureLoadResult MovieFrameOutcome(platform::MovieFrame movie, TPicture& Picture) {
  PictureLoadResult result;
  result.Kind = kPictureKindAvi;
  switch (movie.step) {
    case platform::MovieFrameStep::Done:
      // A stream that gives no frame still counts as loaded, with an empty
      // bitmap: the slide then shows no picture.
      result.Status = kPictureLoaded;
      Picture.SetGraphic(std::make_unique<TBitmapGraphic>(std::move(movie.frame)));
      return result;
    case platform::MovieFrameStep::NoAviSupport: result.Message = kMovieNoAviSupport; break;
    case platform::MovieFrameStep::OpenFailed: result.Message = kMovieUnableToOpen; break;
    case platform::MovieFrameStep::NoVideoStream: result.Message = kMovieAudioOnly; break;
    case platform::MovieFrameStep::NoFrameDecoder: result.Message = kMovieFrameOpen; break;
    case platform::MovieFrameStep::NoConverter: result.Message = kMovieNoDrawing; break;
    case platform::MovieFrameStep::StreamingFailed: result.Message = kMovieBeginFailed; break;
  }
  result.Status = kPictureNotLoaded;
  return result;
}

bool IsMovieSlide(const TSlide& slide) { return ClassifyPictureExtension(slide.FileName) == kPictureKindAvi; }

}  // namespace diascope
