#include "platform/images/jpeg_reader.h"

// clang-format off
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <csetjmp>
#include <cstring>

#include "platform/images/image_error.h"

namespace diascope::platform {
namespace {

// libjpeg reports errors by calling back; we jump out of the decoder and
// turn the message into an ImageError once no libjpeg frame is live. The
// functions that call setjmp hold only plain data.
struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void OnError(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  if (cinfo->err->msg_code == JERR_NO_BACKING_STORE) {
    // Its work memory would pass the limit below.
    std::snprintf(err->message, sizeof err->message, "%s", kPictureTooLarge);
    std::longjmp(err->jump, 1);
  }
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

void OnMessage(j_common_ptr cinfo, int level) {
  // A file that stops early decodes to gray at its end; we refuse it
  // instead of showing half a picture. Other warnings (stray bytes and the
  // like) are the everyday flaws of real files and are let through.
  if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::snprintf(err->message, sizeof err->message, "%s", kJpegTruncated);
    std::longjmp(err->jump, 1);
  }
}

struct Job {
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  bool created = false;

  Job() {
    std::memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = OnError;
    err.base.emit_message = OnMessage;
    err.message[0] = 0;
  }
  ~Job() {
    if (created) jpeg_destroy_decompress(&cinfo);
  }
};

bool Start(Job& job, const uint8_t* data, size_t size) {
  if (setjmp(job.err.jump)) return false;
  jpeg_create_decompress(&job.cinfo);
  job.created = true;
  // A picture of several scans is held whole as coefficients, two bytes a
  // sample, before any row comes out: for the largest allowed picture with
  // four components that is 2 GiB, stated by a header of a few hundred
  // bytes. libjpeg keeps to this limit and fails past it.
  job.cinfo.mem->max_memory_to_use = kMaxJpegWorkBytes;
  jpeg_mem_src(&job.cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&job.cinfo, TRUE);
  return true;
}

bool Configure(Job& job, int denom) {
  if (setjmp(job.err.jump)) return false;
  j_decompress_ptr c = &job.cinfo;
  c->scale_num = 1;
  c->scale_denom = static_cast<unsigned>(denom);
  // Four-component pictures come out as CMYK and are converted by us; all
  // others go straight into our B, G, R, X pixel layout.
  c->out_color_space = c->num_components == 4 ? JCS_CMYK : JCS_EXT_BGRX;
  jpeg_calc_output_dimensions(c);
  return true;
}

bool Decode(Job& job, Bitmap& bitmap) {
  if (setjmp(job.err.jump)) return false;
  j_decompress_ptr c = &job.cinfo;
  jpeg_start_decompress(c);
  // Only now the pixels: a progressive file is read whole by the call
  // above, and one that ends early fails there without them. The decoder
  // writes every row whole, also from damaged data.
  bitmap = Bitmap::uninitialized(static_cast<int>(c->output_width), static_cast<int>(c->output_height),
                                 PixelFormat::pf32bit);
  const bool cmyk = c->out_color_space == JCS_CMYK;
  // Adobe writes CMYK inverted; the marker tells us.
  const bool inverted = c->saw_Adobe_marker;
  while (c->output_scanline < c->output_height) {
    JSAMPROW row = bitmap.row(static_cast<int>(c->output_scanline));
    jpeg_read_scanlines(c, &row, 1);
    if (cmyk) {
      // In place: each pixel keeps its four bytes.
      for (unsigned x = 0; x < c->output_width; ++x) {
        uint8_t* p = row + x * 4;
        unsigned cy = p[0], m = p[1], y = p[2], k = p[3];
        if (!inverted) cy = 255 - cy, m = 255 - m, y = 255 - y, k = 255 - k;
        p[0] = static_cast<uint8_t>(y * k / 255);
        p[1] = static_cast<uint8_t>(m * k / 255);
        p[2] = static_cast<uint8_t>(cy * k / 255);
        p[3] = 0;
      }
    }
  }
  jpeg_finish_decompress(c);
  return true;
}

}  // namespace

int JpegScaleFor(int width, int height, TSize drawn) {
  if (drawn.IsEmpty()) return 1;
  for (int denom : {8, 4, 2}) {
    const int w = (width + denom - 1) / denom, h = (height + denom - 1) / denom;
    if (w >= drawn.Width && h >= drawn.Height) return denom;
  }
  return 1;
}

bool ReadJpegSize(std::span<const uint8_t> bytes, int& width, int& height) {
  Job job;
  if (!Start(job, bytes.data(), bytes.size())) return false;
  width = static_cast<int>(job.cinfo.image_width);
  height = static_cast<int>(job.cinfo.image_height);
  return true;
}

namespace {

JpegPicture ReadJpegRaising(std::span<const uint8_t> bytes, TSize drawn) {
  if (bytes.empty()) throw ImageError("Empty input file");
  Job job;
  if (!Start(job, bytes.data(), bytes.size())) throw ImageError(job.err.message);
  JpegPicture picture;
  picture.width = static_cast<int>(job.cinfo.image_width);
  picture.height = static_cast<int>(job.cinfo.image_height);
  RequirePictureSize(picture.width, picture.height);
  picture.scale_denom = JpegScaleFor(picture.width, picture.height, drawn);
  if (!Configure(job, picture.scale_denom)) throw ImageError(job.err.message);
  if (!Decode(job, picture.pixels)) throw ImageError(job.err.message);
  return picture;
}

}  // namespace

Result<JpegPicture> ReadJpeg(std::span<const uint8_t> bytes, TSize drawn) {
  return CatchImageErrors([&] { return ReadJpegRaising(bytes, drawn); });
}

}  // namespace diascope::platform
