#include "platform/graphics/png_io.h"

#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace diascope::platform {

namespace {

// libpng reports errors by a long jump back into the function that set it
// up; everything that owns memory lives outside that function's frame, in
// these contexts, so that nothing is skipped by the jump.
struct WriteContext {
  std::vector<uint8_t> out;
  std::vector<uint8_t> line;
  char message[256] = {};
};

struct ReadContext {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t pos = 0;
  std::vector<uint8_t> line;
  char message[256] = {};
};

void on_error(png_structp png, png_const_charp msg) {
  char* target = static_cast<char*>(png_get_error_ptr(png));
  std::snprintf(target, 256, "%s", msg);
  png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

void write_bytes(png_structp png, png_bytep data, png_size_t length) {
  auto* ctx = static_cast<WriteContext*>(png_get_io_ptr(png));
  ctx->out.insert(ctx->out.end(), data, data + length);
}

void flush_nothing(png_structp) {}

void read_bytes(png_structp png, png_bytep data, png_size_t length) {
  auto* ctx = static_cast<ReadContext*>(png_get_io_ptr(png));
  if (length > ctx->size - ctx->pos) png_error(png, "PNG data ends too early");
  std::memcpy(data, ctx->data + ctx->pos, length);
  ctx->pos += length;
}

bool encode(png_structp png, png_infop info, const Bitmap& bm, PngSpeed speed, WriteContext& ctx) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, &ctx, write_bytes, flush_nothing);
  if (speed == PngSpeed::Fast) {
    // Trying every filter on every row and searching for matches far back
    // cost most of the time; after the up filter, repeated rows and flat
    // areas are runs of zeros, which the run-only strategy packs well.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_compression_level(png, 1);
    png_set_compression_strategy(png, Z_RLE);
  }
  const auto w = static_cast<png_uint_32>(bm.width()), h = static_cast<png_uint_32>(bm.height());
  switch (bm.format()) {
    case PixelFormat::pf1bit:
      png_set_IHDR(png, info, w, h, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                   PNG_FILTER_TYPE_DEFAULT);
      break;
    case PixelFormat::pf8bit:
      png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                   PNG_FILTER_TYPE_DEFAULT);
      break;
    default:
      png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                   PNG_FILTER_TYPE_DEFAULT);
      break;
  }
  png_write_info(png, info);
  for (int y = 0; y < bm.height(); ++y) {
    const uint8_t* r = bm.row(y);
    if (bm.format() == PixelFormat::pf24bit || bm.format() == PixelFormat::pf32bit) {
      const int step = bm.format() == PixelFormat::pf24bit ? 3 : 4;
      uint8_t* d = ctx.line.data();
      for (int x = 0; x < bm.width(); ++x) {
        d[3 * x] = r[step * x + 2];
        d[3 * x + 1] = r[step * x + 1];
        d[3 * x + 2] = r[step * x];
      }
      png_write_row(png, ctx.line.data());
    } else {
      png_write_row(png, r);
    }
  }
  png_write_end(png, info);
  return true;
}

// What a decoded PNG becomes: the form of decode_png, or the 32-bit form of
// decode_png_picture, the fourth byte zero or the pixel's alpha.
enum class PngTarget : uint8_t { Native, Picture, PictureWithAlpha };

bool decode(png_structp png, png_infop info, ReadContext& ctx, PngTarget target, Bitmap& out) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, &ctx, read_bytes);
  png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
  png_read_info(png, info);
  const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  const int color = png_get_color_type(png, info);
  const int depth = png_get_bit_depth(png, info);
  if (static_cast<uint64_t>(w) * h > kMaxPngPixels) {
    std::snprintf(ctx.message, sizeof ctx.message, "PNG picture of %ux%u pixels is too large", w, h);
    return false;
  }
  // libpng keeps two rows of the file's own form, up to eight bytes a
  // pixel; a picture one row high within the pixel limit would have it
  // take gigabytes for rows no real picture has.
  if (png_get_rowbytes(png, info) > kMaxPngRowBytes) {
    std::snprintf(ctx.message, sizeof ctx.message, "PNG picture of %ux%u pixels is too large", w, h);
    return false;
  }
  PixelFormat format = PixelFormat::pf24bit;
  const bool gray = (color & PNG_COLOR_MASK_COLOR) == 0 && color != PNG_COLOR_TYPE_PALETTE;
  if (target != PngTarget::Native) {
    // No gamma is applied: no png_set_gamma, so the samples stay as stored.
    format = PixelFormat::pf32bit;
    png_set_expand(png);
    if (gray) png_set_gray_to_rgb(png);
    png_set_bgr(png);
    if (depth == 16) png_set_scale_16(png);  // to the nearest 8-bit level
    if (target == PngTarget::Picture) {
      png_set_strip_alpha(png);
      png_set_filler(png, 0, PNG_FILLER_AFTER);
    } else {
      png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    }
  } else if (gray && depth == 1 && color == PNG_COLOR_TYPE_GRAY && !png_get_valid(png, info, PNG_INFO_tRNS)) {
    format = PixelFormat::pf1bit;
  } else if (gray) {
    format = PixelFormat::pf8bit;
    if (depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  } else {
    if (color == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    png_set_bgr(png);
  }
  if (target == PngTarget::Native) {
    if (depth == 16) png_set_strip_16(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    png_set_strip_alpha(png);
  }
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const size_t rowbytes = png_get_rowbytes(png, info);
  // Every row is read whole below (an interlaced picture's over its passes),
  // or the decoding fails.
  out = Bitmap::uninitialized(static_cast<int>(w), static_cast<int>(h), format);
  if (rowbytes > out.stride()) png_error(png, "unexpected PNG row size");
  for (int pass = 0; pass < passes; ++pass) {
    for (png_uint_32 y = 0; y < h; ++y) png_read_row(png, out.row(static_cast<int>(y)), nullptr);
  }
  png_read_end(png, nullptr);
  // A 1-bit picture's last byte may carry bits past the width; clear them
  // so that equal pictures compare equal.
  if (format == PixelFormat::pf1bit && (w % 8) != 0) {
    for (png_uint_32 y = 0; y < h; ++y) out.row(static_cast<int>(y))[w / 8] &= static_cast<uint8_t>(0xFF00u >> (w % 8));
  }
  return true;
}

Error png_error_of(std::string text) { return Error{kPngError, std::move(text)}; }

}  // namespace

std::vector<uint8_t> encode_png(const Bitmap& bitmap, PngSpeed speed) {
  if (bitmap.empty()) return {};
  WriteContext ctx;
  ctx.line.resize(static_cast<size_t>(bitmap.width()) * 3);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, ctx.message, on_error, on_warning);
  if (!png) return {};
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return {};
  }
  const bool ok = encode(png, info, bitmap, speed, ctx);
  png_destroy_write_struct(&png, &info);
  if (!ok) return {};
  return std::move(ctx.out);
}

Status write_png(const std::string& path, const Bitmap& bitmap) {
  const std::vector<uint8_t> bytes = encode_png(bitmap);
  if (bytes.empty()) return png_error_of("cannot encode the picture as PNG");
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return png_error_of("cannot create " + path);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) return png_error_of("cannot write " + path);
  return {};
}

namespace {

Result<Bitmap> decode_as(const uint8_t* data, size_t size, PngTarget target) {
  if (size < 8 || png_sig_cmp(data, 0, 8) != 0) return png_error_of("not a PNG file");
  // The size is known from the header chunk, which must come first; a
  // picture too large is refused before the decoder is even set up.
  if (size >= 24 && std::memcmp(data + 12, "IHDR", 4) == 0) {
    auto be32 = [&](size_t at) {
      return (uint32_t{data[at]} << 24) | (uint32_t{data[at + 1]} << 16) | (uint32_t{data[at + 2]} << 8) | data[at + 3];
    };
    const uint64_t w = be32(16), h = be32(20);
    if (w * h > kMaxPngPixels)
      return png_error_of("PNG picture of " + std::to_string(w) + "x" + std::to_string(h) + " pixels is too large");
  }
  // libpng takes in some chunks (text among them) whole, allocating their
  // stated length before it reads them: a damaged length would have it
  // allocate gigabytes for a small file. No chunk can be longer than the
  // bytes after it.
  for (size_t at = 8; size - at >= 8;) {
    const size_t length =
        (size_t{data[at]} << 24) | (size_t{data[at + 1]} << 16) | (size_t{data[at + 2]} << 8) | data[at + 3];
    if (length > size - at - 8) return png_error_of("PNG chunk is longer than the file");
    if (std::memcmp(data + at + 4, "IEND", 4) == 0) break;
    at += 8 + length;
    if (size - at < 4) break;
    at += 4;  // the chunk's check sum
  }
  ReadContext ctx;
  ctx.data = data;
  ctx.size = size;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, ctx.message, on_error, on_warning);
  if (!png) return png_error_of("out of memory");
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return png_error_of("out of memory");
  }
  Bitmap out;
  const bool ok = decode(png, info, ctx, target, out);
  png_destroy_read_struct(&png, &info, nullptr);
  if (!ok) return png_error_of(ctx.message[0] ? ctx.message : "bad PNG data");
  return out;
}

}  // namespace

Result<Bitmap> decode_png(const uint8_t* data, size_t size) { return decode_as(data, size, PngTarget::Native); }

Result<Bitmap> decode_png_picture(std::span<const uint8_t> bytes, std::vector<uint8_t>* alpha) {
  Result<Bitmap> decoded =
      decode_as(bytes.data(), bytes.size(), alpha ? PngTarget::PictureWithAlpha : PngTarget::Picture);
  if (!decoded || !alpha) return decoded;
  Bitmap& bitmap = *decoded;
  const size_t width = static_cast<size_t>(bitmap.width());
  alpha->resize(width * static_cast<size_t>(bitmap.height()));
  for (int y = 0; y < bitmap.height(); ++y) {
    uint8_t* row = bitmap.row(y);
    for (size_t x = 0; x < width; ++x) {
      (*alpha)[static_cast<size_t>(y) * width + x] = row[4 * x + 3];
      row[4 * x + 3] = 0;
    }
  }
  return decoded;
}

Result<Bitmap> read_png(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return png_error_of("cannot open " + path);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return decode_png(bytes.data(), bytes.size());
}

}  // namespace diascope::platform
