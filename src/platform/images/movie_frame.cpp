#include "platform/images/movie_frame.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <cstring>
#include <mutex>

#include "platform/images/image_error.h"

namespace diascope::platform {
namespace {

struct Resources {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  AVFrame* converted = nullptr;
  SwsContext* sws = nullptr;
  ~Resources() {
    sws_freeContext(sws);
    av_frame_free(&converted);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
  }
};

void Quiet() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

// Converts the decoded frame into a 32-bit bitmap of its own size.
bool Convert(Resources& res, Bitmap& out) {
  const AVFrame* f = res.frame;
  res.sws = sws_getContext(f->width, f->height, static_cast<AVPixelFormat>(f->format), f->width, f->height,
                           AV_PIX_FMT_BGR0, SWS_POINT, nullptr, nullptr, nullptr);
  if (!res.sws) return false;
  // The converter writes whole blocks of pixels, up to 60 bytes past the
  // end of a picture whose rows are exactly as wide as it: it gets a frame
  // of FFmpeg's own, aligned and padded for that, and the rows are copied
  // out of it.
  res.converted = av_frame_alloc();
  if (!res.converted) return false;
  res.converted->format = AV_PIX_FMT_BGR0;
  res.converted->width = f->width;
  res.converted->height = f->height;
  if (av_frame_get_buffer(res.converted, 0) < 0) return false;
  sws_scale(res.sws, f->data, f->linesize, 0, f->height, res.converted->data, res.converted->linesize);
  out = Bitmap(f->width, f->height, PixelFormat::pf32bit);
  const size_t row = static_cast<size_t>(f->width) * 4;
  for (int y = 0; y < f->height; ++y)
    std::memcpy(out.row(y), res.converted->data[0] + static_cast<ptrdiff_t>(y) * res.converted->linesize[0], row);
  return true;
}

}  // namespace

MovieFrame ReadFirstMovieFrame(const std::string& path, const char* demuxer) {
  Quiet();
  MovieFrame result;
  Resources res;
  const AVInputFormat* avi = av_find_input_format(demuxer);
  if (!avi) {
    result.step = MovieFrameStep::NoAviSupport;
    return result;
  }
  // The AVI reader is named, as the file's extension chose it; content of
  // another kind fails to open rather than being read as something else.
  if (avformat_open_input(&res.format, path.c_str(), avi, nullptr) < 0 ||
      avformat_find_stream_info(res.format, nullptr) < 0) {
    result.step = MovieFrameStep::OpenFailed;
    return result;
  }
  int index = -1;
  for (unsigned i = 0; i < res.format->nb_streams; ++i) {
    if (res.format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
      index = static_cast<int>(i);
      break;
    }
  }
  if (index < 0) {
    result.step = MovieFrameStep::NoVideoStream;
    return result;
  }
  const AVCodecParameters* par = res.format->streams[index]->codecpar;
  const AVCodec* decoder = avcodec_find_decoder(par->codec_id);
  const bool sane_size = par->width > 0 && par->height > 0 &&
                         static_cast<uint64_t>(par->width) * static_cast<uint64_t>(par->height) <= kMaxPicturePixels;
  if (!decoder || !sane_size || !(res.codec = avcodec_alloc_context3(decoder)) ||
      avcodec_parameters_to_context(res.codec, par) < 0 || avcodec_open2(res.codec, decoder, nullptr) < 0) {
    result.step = MovieFrameStep::NoFrameDecoder;
    return result;
  }
  res.packet = av_packet_alloc();
  res.frame = av_frame_alloc();
  if (!res.packet || !res.frame) {
    result.step = MovieFrameStep::NoConverter;
    return result;
  }
  bool read_any = false, got = false, draining = false;
  while (!got) {
    if (!draining) {
      const int rc = av_read_frame(res.format, res.packet);
      if (rc == AVERROR_EOF) {
        draining = true;
        avcodec_send_packet(res.codec, nullptr);
      } else if (rc < 0) {
        if (!read_any) {
          result.step = MovieFrameStep::StreamingFailed;
          return result;
        }
        draining = true;
        avcodec_send_packet(res.codec, nullptr);
      } else {
        read_any = true;
        if (res.packet->stream_index == index) avcodec_send_packet(res.codec, res.packet);
        av_packet_unref(res.packet);
      }
    }
    const int rc = avcodec_receive_frame(res.codec, res.frame);
    if (rc == 0) {
      got = true;
    } else if (rc == AVERROR(EAGAIN)) {
      if (draining) break;
    } else {
      break;  // end of stream, or undecodable data: no frame
    }
  }
  if (got && res.frame->width > 0 && res.frame->height > 0 &&
      static_cast<uint64_t>(res.frame->width) * static_cast<uint64_t>(res.frame->height) <= kMaxPicturePixels) {
    if (!Convert(res, result.frame)) {
      result.step = MovieFrameStep::NoConverter;
      result.frame = Bitmap();
    }
  }
  return result;
}

}  // namespace diascope::platform
