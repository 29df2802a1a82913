// Sound files through FFmpeg: demuxed, decoded and converted to the
// mixer's format a piece at a time, so a file is never held whole.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cctype>
#include <cmath>
#include <mutex>
#include <vector>

#include "platform/media/audio_source.h"
#include "platform/system/files.h"

namespace diascope::media {
namespace {

void QuietFfmpeg() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

// A sound file is opened only by the demuxers of sound formats, and only
// as a local file: a show's sound must not make FFmpeg read a playlist of
// other files or addresses, or take a picture or a text for a stream.
constexpr const char* kSoundFormats =
    "mp3,wav,w64,ogg,flac,aiff,au,voc,caf,mov,asf,matroska,aac,ac3,eac3,amr,ape,wv,mpc,mpc8,tta,dsf,xwma";

// A file whose packets fail to decode this many times in a row has a
// broken decoder state: it ends there.
constexpr int kMostFailuresInARow = 64;

struct FormatDeleter {
  void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
using FormatContext = std::unique_ptr<AVFormatContext, FormatDeleter>;

// Who may read the file: the demuxers of sound formats, or the AVI reader
// alone for the sound of a video clip (named, never guessed from the
// content).
enum class Reader : uint8_t { Sound, Clip };

Result<FormatContext> OpenFormat(const std::string& path, Reader reader) {
  const AVInputFormat* forced = nullptr;
  AVDictionary* options = nullptr;
  if (reader == Reader::Clip) {
    forced = av_find_input_format("avi");
    if (!forced) return Error{kSourceNotSound, "FFmpeg has no AVI reader"};
  } else {
    av_dict_set(&options, "format_whitelist", kSoundFormats, 0);
  }
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  AVFormatContext* raw = nullptr;
  // "file:" keeps a colon in the name from being read as a protocol.
  const int r = avformat_open_input(&raw, ("file:" + path).c_str(), forced, &options);
  av_dict_free(&options);
  if (r < 0) return Error{kSourceNotSound, "not a sound file"};
  return FormatContext(raw);
}

// The end of the last packet of `stream`, in microseconds, by reading
// every packet once (no decoding).
int64_t ScanLength(const std::string& path, Reader reader, int stream) {
  Result<FormatContext> f = OpenFormat(path, reader);
  if (!f || stream >= static_cast<int>((*f)->nb_streams)) return 0;
  const AVStream* st = (*f)->streams[stream];
  const int64_t start = st->start_time == AV_NOPTS_VALUE ? 0 : st->start_time;
  AVPacket* pkt = av_packet_alloc();
  int64_t end = 0, summed = 0;
  while (av_read_frame(f->get(), pkt) >= 0) {
    if (pkt->stream_index == stream) {
      summed += std::max<int64_t>(pkt->duration, 0);
      if (pkt->pts != AV_NOPTS_VALUE) end = std::max(end, pkt->pts - start + pkt->duration);
    }
    av_packet_unref(pkt);
  }
  av_packet_free(&pkt);
  return av_rescale_q(std::max(end, summed), st->time_base, AV_TIME_BASE_Q);
}

class FileSource : public AudioSource {
 public:
  ~FileSource() override {
    swr_free(&swr_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avcodec_free_context(&decoder_);
    av_channel_layout_uninit(&swr_layout_);
  }

  static Result<std::unique_ptr<AudioSource>> Open(const std::string& path, Reader reader) {
    QuietFfmpeg();
    // Only a regular file: a named pipe or a device could block or never end.
    if (platform::file_kind(path) != platform::FileKind::Regular) return Error{kSourceMissing, "no such file"};
    Result<FormatContext> format = OpenFormat(path, reader);
    if (!format) return format.error();
    auto s = std::unique_ptr<FileSource>(new FileSource);
    s->format_ = std::move(*format);
    s->reader_ = reader;
    AVFormatContext* f = s->format_.get();
    if (avformat_find_stream_info(f, nullptr) < 0) return Error{kSourceNotSound, "not a sound file"};
    const AVCodec* codec = nullptr;
    s->stream_ = av_find_best_stream(f, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (s->stream_ < 0 || !codec) return Error{kSourceNotSound, "no sound in the file"};
    for (unsigned i = 0; i < f->nb_streams; ++i)
      if (static_cast<int>(i) != s->stream_) f->streams[i]->discard = AVDISCARD_ALL;
    AVStream* st = f->streams[s->stream_];
    s->decoder_ = avcodec_alloc_context3(codec);
    s->packet_ = av_packet_alloc();
    s->frame_ = av_frame_alloc();
    if (!s->decoder_ || !s->packet_ || !s->frame_ || avcodec_parameters_to_context(s->decoder_, st->codecpar) < 0)
      return Error{kSourceNotSound, "no decoder for the sound"};
    s->decoder_->pkt_timebase = st->time_base;
    s->decoder_->thread_count = 1;
    if (avcodec_open2(s->decoder_, codec, nullptr) < 0) return Error{kSourceNotSound, "no decoder for the sound"};
    // The first samples must come out, or this is no sound we can play.
    if (!s->DecodeMore()) return Error{kSourceNotSound, "the sound cannot be decoded"};
    s->length_ = FramesOf(s->LengthMicroseconds(path) / 1000);
    return std::unique_ptr<AudioSource>(std::move(s));
  }

  int64_t length_frames() const override { return length_; }

  int read(float* out, int frames) override {
    int done = 0;
    while (done < frames) {
      const size_t left = (pending_.size() - pending_at_) / kChannels;
      if (left == 0) {
        pending_.clear();
        pending_at_ = 0;
        if (!DecodeMore()) break;
        continue;
      }
      const size_t n = std::min<size_t>(left, static_cast<size_t>(frames - done));
      std::copy_n(pending_.data() + pending_at_, n * kChannels, out + done * kChannels);
      pending_at_ += n * kChannels;
      done += static_cast<int>(n);
    }
    return done;
  }

  bool seek(int64_t frame) override {
    AVStream* st = format_->streams[stream_];
    const int64_t start = st->start_time == AV_NOPTS_VALUE ? 0 : st->start_time;
    const int64_t ts = start + av_rescale_q(frame, AVRational{1, kSampleRate}, st->time_base);
    if (av_seek_frame(format_.get(), stream_, ts, AVSEEK_FLAG_BACKWARD) < 0 &&
        avformat_seek_file(format_.get(), stream_, INT64_MIN, ts, ts, 0) < 0) {
      ended_ = true;
      return false;
    }
    avcodec_flush_buffers(decoder_);
    // The converter may hold samples of before the seek.
    swr_free(&swr_);
    pending_.clear();
    pending_at_ = 0;
    ended_ = draining_ = false;
    failures_ = 0;
    seek_target_ = frame;
    return true;
  }

 private:
  FileSource() = default;

  int64_t LengthMicroseconds(const std::string& path) {
    const AVFormatContext* f = format_.get();
    const AVStream* st = f->streams[stream_];
    int64_t us = -1;
    if (st->duration != AV_NOPTS_VALUE && st->duration > 0) {
      us = av_rescale_q(st->duration, st->time_base, AV_TIME_BASE_Q);
    } else if (f->duration != AV_NOPTS_VALUE && f->duration > 0 && reader_ == Reader::Sound) {
      // A clip's own length is its picture's, not its sound's.
      us = f->duration;
    }
    // A length guessed from the bit rate (an MP3 without a header of its
    // frames), or one that needs more bytes than the file has (a header
    // claiming more data than is there), is measured instead.
    bool reliable = us > 0 && f->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE;
    const int64_t rate = st->codecpar->bit_rate;
    const int64_t file_size = f->pb ? avio_size(f->pb) : -1;
    if (reliable && rate > 0 && file_size > 0 &&
        static_cast<double>(us) / 1e6 * static_cast<double>(rate) / 8 > file_size * 1.25 + 4096)
      reliable = false;
    return reliable ? us : ScanLength(path, reader_, stream_);
  }

  // Decodes until some samples have been added to pending_; false at the
  // end of the file or when decoding has broken down.
  bool DecodeMore() {
    while (!ended_) {
      int r = avcodec_receive_frame(decoder_, frame_);
      if (r == 0) {
        const bool got = Convert(*frame_);
        av_frame_unref(frame_);
        if (got) {
          failures_ = 0;
          return true;
        }
        if (++failures_ > kMostFailuresInARow) ended_ = true;
        continue;
      }
      if (r != AVERROR(EAGAIN)) {
        // The end after draining, or a decoder that cannot go on.
        ended_ = true;
        break;
      }
      if (draining_) {
        ended_ = true;
        break;
      }
      r = av_read_frame(format_.get(), packet_);
      if (r < 0) {
        // The end of the file (or a read error): what the decoder holds
        // comes out, then it ends.
        draining_ = true;
        avcodec_send_packet(decoder_, nullptr);
        continue;
      }
      if (packet_->stream_index == stream_) {
        r = avcodec_send_packet(decoder_, packet_);
        if (r < 0 && ++failures_ > kMostFailuresInARow) ended_ = true;
      }
      av_packet_unref(packet_);
    }
    return false;
  }

  // The converter for the frame's format (a file may change it on the way).
  bool ConfigureConverter(const AVFrame& frame) {
    AVChannelLayout layout{};
    if (frame.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || frame.ch_layout.nb_channels <= 0) {
      av_channel_layout_default(&layout, std::max(frame.ch_layout.nb_channels, 1));
    } else if (av_channel_layout_copy(&layout, &frame.ch_layout) < 0) {
      return false;
    }
    if (swr_ && frame.format == swr_format_ && frame.sample_rate == swr_rate_ &&
        av_channel_layout_compare(&layout, &swr_layout_) == 0) {
      av_channel_layout_uninit(&layout);
      return true;
    }
    swr_free(&swr_);
    av_channel_layout_uninit(&swr_layout_);
    swr_layout_ = layout;
    swr_format_ = frame.format;
    swr_rate_ = frame.sample_rate;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (frame.sample_rate <= 0 ||
        swr_alloc_set_opts2(&swr_, &stereo, AV_SAMPLE_FMT_FLT, kSampleRate, &swr_layout_,
                            static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr) < 0 ||
        swr_init(swr_) < 0) {
      swr_free(&swr_);
      return false;
    }
    return true;
  }

  bool Convert(const AVFrame& frame) {
    if (frame.nb_samples <= 0 || !ConfigureConverter(frame)) return false;
    if (seek_target_ >= 0) {
      // After a seek the decoder starts at a packet at or before the
      // target: the samples before it are dropped.
      const AVStream* st = format_->streams[stream_];
      const int64_t start = st->start_time == AV_NOPTS_VALUE ? 0 : st->start_time;
      const int64_t pts = frame.best_effort_timestamp;
      drop_ = pts == AV_NOPTS_VALUE
                  ? 0
                  : std::max<int64_t>(0, seek_target_ - av_rescale_q(pts - start, st->time_base,
                                                                     AVRational{1, kSampleRate}));
      seek_target_ = -1;
    }
    const int capacity = swr_get_out_samples(swr_, frame.nb_samples);
    if (capacity <= 0) return false;
    const size_t old = pending_.size();
    pending_.resize(old + static_cast<size_t>(capacity) * kChannels);
    uint8_t* out = reinterpret_cast<uint8_t*>(pending_.data() + old);
    const int n = swr_convert(swr_, &out, capacity, const_cast<const uint8_t**>(frame.extended_data), frame.nb_samples);
    if (n <= 0) {
      pending_.resize(old);
      return false;
    }
    pending_.resize(old + static_cast<size_t>(n) * kChannels);
    if (drop_ > 0) {
      const int64_t k = std::min<int64_t>(drop_, n);
      pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(old),
                     pending_.begin() + static_cast<std::ptrdiff_t>(old + k * kChannels));
      drop_ -= k;
    }
    return pending_.size() > old;
  }

  FormatContext format_;
  Reader reader_ = Reader::Sound;
  AVCodecContext* decoder_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;
  SwrContext* swr_ = nullptr;
  AVChannelLayout swr_layout_{};
  int swr_format_ = -1;
  int swr_rate_ = 0;
  int stream_ = -1;
  int64_t length_ = 0;
  std::vector<float> pending_;  // converted samples not yet read
  size_t pending_at_ = 0;
  int64_t seek_target_ = -1;
  int64_t drop_ = 0;
  bool draining_ = false;
  bool ended_ = false;
  int failures_ = 0;
};

}  // namespace

Result<std::unique_ptr<AudioSource>> OpenFileSource(const std::string& path) {
  return FileSource::Open(path, Reader::Sound);
}

Result<std::unique_ptr<AudioSource>> OpenClipSoundSource(const std::string& path) {
  return FileSource::Open(path, Reader::Clip);
}

bool IsMidiFileName(std::string_view path) {
  const size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || path.find('/', dot) != std::string_view::npos) return false;
  std::string ext(path.substr(dot));
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".mid" || ext == ".midi";
}

}  // namespace diascope::media
