#include "platform/images/pack_reader.h"

#include "platform/graphics/png_io.h"
#include "platform/images/autodesk_reader.h"
#include "platform/images/image_error.h"
#include "platform/images/magick_reader.h"
#include "platform/images/pcx_reader.h"
#include "platform/images/psp_reader.h"
#include "platform/images/rla_reader.h"
#include "platform/images/tga_reader.h"
#include "platform/images/tiff_reader.h"

namespace diascope::platform {

const char* MagickCoderFor(PackFormat format) {
  switch (format) {
    case PackFormat::TIFF: return "TIFF";
    // ImageMagick's own EPS readers go through Ghostscript, which the
    // system's security policy blocks; the preview is a TIFF of its own.
    case PackFormat::EPS: return "TIFF";
    case PackFormat::SGI: return "SGI";
    case PackFormat::Photoshop: return "PSD";
    case PackFormat::PortableMap: return "PNM";
    case PackFormat::PhotoCD: return "PCD";
    case PackFormat::GIF: return "GIF";
    case PackFormat::CUT: return "CUT";
    case PackFormat::Targa:
    case PackFormat::PCX:
    case PackFormat::RLA:
    case PackFormat::Autodesk:
    case PackFormat::PaintShopPro:
    case PackFormat::PNG: return nullptr;
  }
  return nullptr;
}

Result<Bitmap> ReadPackPicture(PackFormat format, std::span<const uint8_t> bytes) {
  // ImageMagick's own limits would refuse some absurd sizes with texts of
  // their own; where the header says the size plainly, ours speaks first.
  if (const auto size = DeclaredPictureSize(format, bytes)) {
    if (const Status fits = CheckPictureSize(size->Width, size->Height); !fits) return fits.error();
  }
  switch (format) {
    case PackFormat::Targa: return ReadTargaPicture(bytes);
    case PackFormat::PCX: return ReadPcxPicture(bytes);
    case PackFormat::RLA: return ReadRlaPicture(bytes);
    case PackFormat::Autodesk: return ReadAutodeskPicture(bytes);
    case PackFormat::PaintShopPro: return ReadPaintShopProPicture(bytes);
    case PackFormat::PNG: return decode_png_picture(bytes);
    case PackFormat::TIFF: return ReadTiffPicture(bytes);
    case PackFormat::EPS: {
      const auto preview = FindEpsTiffPreview(bytes);
      if (!preview) return Error{kImageNotReadable, kEpsNoPreview};
      return ReadTiffPicture(bytes.subspan(preview->offset, preview->length));
    }
    default: return DecodeWithMagick(MagickCoderFor(format), bytes);
  }
}

}  // namespace diascope::platform
