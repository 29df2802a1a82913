/*
 * Turns pictures and sound handed over by one caller into a muxed video file, using a bounded
 * queue and a single encoder thread. The public methods copy their input into queue items; the
 * thread converts each item, sends it to the picture or sound codec and writes the resulting
 * packets to a temporary file. Setup runs on the caller before the thread starts, and the trailer
 * and rename run after it is joined, so the FFmpeg objects need no lock. A failure on the thread
 * is stored and comes back from a later push or from finishing.
 */
#include "platform/media/video_encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/media/audio_source.h"
#include "platform/system/termination_cleanup.h"

namespace diascope::media {
namespace {

// Pictures and pieces of sound waiting for the encoder thread; the caller
// waits when it is this far ahead.
constexpr size_t kQueueItems = 12;
// The sound track's bit rates: AAC, and Opus (which does as well with less).
constexpr int64_t kAacBitRate = 192000;
constexpr int64_t kOpusBitRate = 128000;
// Opus takes 48 kHz; the mixer's 44.1 kHz is converted.
constexpr int kOpusSampleRate = 48000;

// Freeing a frame drops only its own reference to the pixel buffer, so clones made with
// av_frame_clone stay valid.
struct FrameDeleter {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// Changes ASCII letters only, whatever the locale, so the bytes of UTF-8 names pass through
// untouched.
std::string Lower(std::string s) {
  for (char& c : s) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return s;
}

// The length test comes first because s.size() - n is unsigned and would wrap for a string shorter
// than the tail.
bool EndsWith(const std::string& s, const char* tail) {
  const size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// Gives an empty pointer on failure, so callers test one thing. FFmpeg chooses the row alignment,
// so linesize can exceed the visible row and rows must be stepped by it.
FramePtr NewFrame(AVPixelFormat format, TSize size) {
  FramePtr f(av_frame_alloc());
  if (!f) return f;
  f->format = format;
  f->width = size.Width;
  f->height = size.Height;
  if (av_frame_get_buffer(f.get(), 0) < 0) f.reset();
  return f;
}

}  // namespace

// Lowers a copy of the whole path and compares its tail, so "Talk.MP4" gives Mp4 and
// "talk.mp4.bak" gives none.
std::optional<VideoContainer> ContainerForName(const std::string& path) {
  const std::string name = Lower(path);
  if (EndsWith(name, ".mp4")) return VideoContainer::Mp4;
  if (EndsWith(name, ".mkv")) return VideoContainer::Mkv;
  if (EndsWith(name, ".webm")) return VideoContainer::WebM;
  return std::nullopt;
}

// Owns the FFmpeg state, the temporary file and the thread. The order is Open, then any number of
// Push calls, then Finish; destruction without a successful Finish discards the file.
class VideoEncoder::Worker {
 public:
  // The thread must be joined before anything is freed, since it uses the codecs and the muxer.
  // Open may have stopped at any step, so the contexts freed here can still be null.
  ~Worker() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      closing_ = true;
      abandoned_ = true;  // unfinished: nothing more is encoded
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
    sws_freeContext(sws_);
    avcodec_free_context(&codec_);
    swr_free(&swr_);
    if (fifo_) av_audio_fifo_free(fifo_);
    avcodec_free_context(&sound_codec_);
    if (format_) {
      avio_closep(&format_->pb);
      avformat_free_context(format_);
    }
    // The guard is a member and is destroyed after this body, so the file stays guarded until it
    // has been unlinked.
    if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
  }

  // The order matters: the streams must exist before the header is written, and the thread starts
  // last, so that a failed step leaves no thread behind.
  Status Open(const std::string& path, const EncoderSettings& settings) {
    path_ = path;
    settings_ = settings;
    if (Status made = MakeTemporary(); !made) return made;
    if (Status ready = OpenCodec(); !ready) return ready;
    if (settings_.sound) {
      if (Status ready = OpenSound(); !ready) return ready;
    }
    if (Status ready = WriteHeader(); !ready) return ready;
    thread_ = std::thread([this] { Run(); });
    return {};
  }

  // What the encoder thread takes: a picture (none: the previous one
  // again), or a piece of sound.
  struct Item {
    // Already at the video's size, in BGR0.
    FramePtr picture;
    // Interleaved samples, so its size is the number of sound frames times kChannels.
    std::vector<float> sound;
    bool is_sound = false;
  };

  // Blocks while the queue is full, which bounds memory: at 1920 by 1080 a picture takes about 8.3
  // MB, so twelve take about 100 MB. A failure also ends the wait, because the thread has then
  // stopped taking items and room would never come.
  Status Push(Item item) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return failed_ || queue_.size() < kQueueItems; });
    if (failed_) return error_;
    queue_.push_back(std::move(item));
    lock.unlock();
    changed_.notify_all();
    return {};
  }

  // Sets closing_ without abandoned_, so the thread still encodes what is queued and flushes the
  // codecs before the join returns.
  Status Finish() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      closing_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
    // Read without the lock: the join has ended the only other thread that writes it.
    if (failed_) return error_;
    if (const int rc = av_write_trailer(format_); rc < 0) return WriteError(rc);
    // Closing flushes the last buffered bytes and can itself fail, for example on a full disk, so
    // it must succeed before the rename.
    if (const int rc = avio_closep(&format_->pb); rc < 0) return WriteError(rc);
    if (std::rename(temp_.c_str(), path_.c_str()) != 0)
      return Error{1, "cannot write " + path_ + ": " + std::strerror(errno)};
    // Tells the destructor that the temporary name is gone and there is nothing to unlink.
    committed_ = true;
    return {};
  }

 private:
  // Checks for a folder up front, since otherwise the rename would fail only after the whole video
  // had been encoded.
  Status MakeTemporary() {
    struct stat st {};
    if (::stat(path_.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      return Error{1, "cannot write " + path_ + ": it is a folder"};
    const size_t slash = path_.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path_.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path_ : path_.substr(slash + 1);
    // For "/a/b.mp4" this is "/a/.b.mp4.XXXXXX"; for a bare "b.mp4" it is ".b.mp4.XXXXXX" in the
    // current folder.
    std::string temp = folder + "." + name + ".XXXXXX";
    // A signal between making the file and guarding it would leave it
    // behind: the signals wait meanwhile.
    platform::TerminationCleanup::BlockSignals();
    // mkstemp writes the chosen letters into temp, so temp_ is set from it afterwards. On failure
    // temp_ stays empty and the destructor unlinks nothing.
    const int fd = ::mkstemp(temp.data());
    // Saved at once, because the calls before the error is reported may change errno.
    const int made_errno = errno;
    if (fd >= 0) {
      temp_ = temp;
      guard_ = std::make_unique<platform::TerminationFileGuard>(temp_);
    }
    platform::TerminationCleanup::UnblockSignals();
    if (fd < 0) return Error{1, "cannot write " + path_ + ": " + std::strerror(made_errno)};
    // The finished file gets the usual permissions, not the private ones
    // of a temporary file.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    (void)::fchmod(fd, 0666 & ~mask);
    ::close(fd);
    return {};
  }

  Error WriteError(int rc) const { return Error{1, "cannot write " + path_ + ": " + AvError(rc)}; }

  // Sets up the muxer, the picture codec, its stream and the colour converter, in that order: the
  // codec's flags depend on the muxer and the stream's parameters on the opened codec.
  Status OpenCodec() {
    // This level is global to FFmpeg, so it silences its messages in the whole process.
    av_log_set_level(AV_LOG_QUIET);
    const bool vp9 = settings_.container == VideoContainer::WebM;
    const char* muxer = vp9 ? "webm" : settings_.container == VideoContainer::Mkv ? "matroska" : "mp4";
    // The muxer is given by name, because the temporary file's random ending would not tell FFmpeg
    // the format.
    if (avformat_alloc_output_context2(&format_, nullptr, muxer, temp_.c_str()) < 0 || !format_)
      return Error{2, std::string("FFmpeg has no ") + muxer + " writer"};
    const char* encoder_name = vp9 ? "libvpx-vp9" : "libx264";
    const AVCodec* encoder = avcodec_find_encoder_by_name(encoder_name);
    if (!encoder) return Error{2, std::string("FFmpeg has no ") + encoder_name + " encoder"};
    codec_ = avcodec_alloc_context3(encoder);
    if (!codec_) return Error{2, "out of memory"};
    codec_->width = settings_.size.Width;
    codec_->height = settings_.size.Height;
    codec_->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick is one picture, so picture k simply has time stamp k.
    codec_->time_base = AVRational{1, settings_.fps};
    codec_->framerate = AVRational{settings_.fps, 1};
    // These four only label the stream. The converter set up below makes the pixels match, so
    // change both together.
    codec_->color_range = AVCOL_RANGE_MPEG;
    codec_->colorspace = AVCOL_SPC_BT709;
    codec_->color_primaries = AVCOL_PRI_BT709;
    codec_->color_trc = AVCOL_TRC_BT709;
    codec_->thread_count = 0;  // every core
    // Such containers keep the codec's headers in the file header instead of in the packets. The
    // flag must be set before the codec is opened, which is when those headers are made.
    if (format_->oformat->flags & AVFMT_GLOBALHEADER) codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    av_dict_set_int(&options, "crf", settings_.crf, 0);
    if (vp9) {
      // Constant quality, the quicker of the good-quality speeds, rows in
      // parallel.
      av_dict_set(&options, "b", "0", 0);
      av_dict_set(&options, "deadline", "good", 0);
      av_dict_set(&options, "cpu-used", "5", 0);
      av_dict_set(&options, "row-mt", "1", 0);
    } else {
      av_dict_set(&options, "preset", "veryfast", 0);
    }
    const int opened = avcodec_open2(codec_, encoder, &options);
    // Freed before the result is tested, so both ways out release it.
    av_dict_free(&options);
    if (opened < 0)
      return Error{2, std::string("the ") + encoder_name + " encoder refuses the settings: " + AvError(opened)};

    stream_ = avformat_new_stream(format_, nullptr);
    if (!stream_ || avcodec_parameters_from_context(stream_->codecpar, codec_) < 0) return Error{2, "out of memory"};
    stream_->time_base = codec_->time_base;
    stream_->avg_frame_rate = codec_->framerate;

    // Both sizes are the same: this changes the pixel format and never scales.
    sws_ = sws_getContext(codec_->width, codec_->height, AV_PIX_FMT_BGR0, codec_->width, codec_->height,
                          AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!sws_) return Error{2, "no converter to 4:2:0"};
    // BT.709 into the limited range, as the stream is tagged.
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    // The 1 marks full-range input and the 0 after the second table limited-range output, so white
    // 255 becomes luma 235 and black 0 becomes 16. The last three values are neutral brightness,
    // contrast and saturation, where 1 << 16 is 1.0.
    sws_setColorspaceDetails(sws_, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
    return {};
  }

  // The sound track: the mixer's 44.1 kHz stereo converted to what the
  // codec takes, and cut into the codec's frames.
  Status OpenSound() {
    const bool opus = settings_.container == VideoContainer::WebM;
    const char* encoder_name = opus ? "libopus" : "aac";
    const AVCodec* encoder = avcodec_find_encoder_by_name(encoder_name);
    if (!encoder) return Error{2, std::string("FFmpeg has no ") + encoder_name + " encoder"};
    sound_codec_ = avcodec_alloc_context3(encoder);
    if (!sound_codec_) return Error{2, "out of memory"};
    AVCodecContext* c = sound_codec_;
    c->sample_rate = opus ? kOpusSampleRate : kSampleRate;
    // Both are 32-bit float; Opus gets the channels interleaved, AAC gets one plane per channel.
    // EncodeSound relies on the four bytes per sample.
    c->sample_fmt = opus ? AV_SAMPLE_FMT_FLT : AV_SAMPLE_FMT_FLTP;
    c->bit_rate = opus ? kOpusBitRate : kAacBitRate;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (av_channel_layout_copy(&c->ch_layout, &stereo) < 0) return Error{2, "out of memory"};
    c->time_base = AVRational{1, c->sample_rate};
    if (format_->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (const int opened = avcodec_open2(c, encoder, nullptr); opened < 0)
      return Error{2, std::string("the ") + encoder_name + " encoder refuses the settings: " + AvError(opened)};
    sound_stream_ = avformat_new_stream(format_, nullptr);
    if (!sound_stream_ || avcodec_parameters_from_context(sound_stream_->codecpar, c) < 0)
      return Error{2, "out of memory"};
    sound_stream_->time_base = c->time_base;
    // Output settings come first, then input. For Opus a second of 44100 frames becomes about
    // 48000; for AAC the rate stays and only the layout changes.
    if (swr_alloc_set_opts2(&swr_, &c->ch_layout, c->sample_fmt, c->sample_rate, &stereo, AV_SAMPLE_FMT_FLT,
                            kSampleRate, 0, nullptr) < 0 ||
        swr_init(swr_) < 0)
      return Error{2, "no converter for the sound"};
    // 4096 is just the starting room; the FIFO grows when more is written.
    fifo_ = av_audio_fifo_alloc(c->sample_fmt, kChannels, 4096);
    if (!fifo_) return Error{2, "out of memory"};
    // A codec that takes frames of any size gets the usual AAC frame.
    sound_frame_size_ = c->frame_size > 0 ? c->frame_size : 1024;
    return {};
  }

  Status WriteHeader() {
    // The "file:" prefix keeps a colon in the path from being read as a protocol name. Opening the
    // existing file keeps the permissions set by MakeTemporary.
    if (const int rc = avio_open(&format_->pb, ("file:" + temp_).c_str(), AVIO_FLAG_WRITE); rc < 0)
      return WriteError(rc);
    AVDictionary* muxing = nullptr;
    // The index is moved to the front in a second pass while the trailer is written, so Finish
    // takes longer for a large file.
    if (settings_.container == VideoContainer::Mp4) av_dict_set(&muxing, "movflags", "+faststart", 0);
    const int header = avformat_write_header(format_, &muxing);
    av_dict_free(&muxing);
    if (header < 0) return WriteError(header);
    return {};
  }

  // Takes items in order until the queue is empty and closing_ is set, then flushes the picture
  // codec and after it the sound. Any failure returns early, with the error already stored by
  // Fail.
  void Run() {
    for (;;) {
      Item item;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return closing_ || !queue_.empty(); });
        // Tested before the queue, so destruction drops waiting items while Finish lets them
        // drain.
        if (abandoned_) return;
        if (queue_.empty()) break;
        item = std::move(queue_.front());
        queue_.pop_front();
      }
      // Caller and thread wait on the same condition variable; this tells a blocked Push that
      // there is room.
      changed_.notify_all();
      if (item.is_sound) {
        if (!EncodeSound(item.sound.data(), static_cast<int>(item.sound.size() / kChannels))) return;
        continue;
      }
      FramePtr picture = std::move(item.picture);
      const bool repeat = !picture;
      FramePtr yuv;
      if (repeat && last_) {
        // The clone shares the converted pixels, so a repeat costs neither conversion nor copy,
        // yet has a time stamp of its own.
        yuv.reset(av_frame_clone(last_.get()));
      } else if (picture) {
        yuv = NewFrame(AV_PIX_FMT_YUV420P, settings_.size);
        if (yuv) sws_scale(sws_, picture->data, picture->linesize, 0, picture->height, yuv->data, yuv->linesize);
      }
      if (!yuv) {
        Fail(Error{2, "out of memory"});
        return;
      }
      // Repeats advance it too, so at 30 fps the picture with stamp 45 is shown at 1.5 s.
      yuv->pts = next_pts_++;
      last_.reset(av_frame_clone(yuv.get()));
      if (!Encode(codec_, stream_, yuv.get())) return;
    }
    if (!Encode(codec_, stream_, nullptr)) return;
    if (sound_codec_ && EncodeSound(nullptr, 0)) Encode(sound_codec_, sound_stream_, nullptr);
  }

  // Converts `frames` of the mixer's sound (none: the end, what the
  // converter holds and the last short frame) and encodes every whole
  // frame of the codec's.
  bool EncodeSound(const float* frames, int count) {
    const bool end = frames == nullptr;
    // An upper bound that includes samples the converter still holds; the number actually made is
    // n below.
    const int room = swr_get_out_samples(swr_, count);
    if (room < 0) return Fail(Error{2, "the sound could not be converted"});
    if (room > 0) {
      std::vector<uint8_t> converted(static_cast<size_t>(room) * kChannels * 4);
      // With room for 1000 samples the buffer has 8000 bytes and the second plane starts at byte
      // 4000. Interleaved output uses the whole buffer as one plane.
      uint8_t* planes[kChannels] = {converted.data(), converted.data() + static_cast<size_t>(room) * 4};
      if (!av_sample_fmt_is_planar(sound_codec_->sample_fmt)) planes[1] = nullptr;
      const uint8_t* in = reinterpret_cast<const uint8_t*>(frames);
      // A null input makes the converter give out what it has held back for resampling.
      const int n = swr_convert(swr_, planes, room, end ? nullptr : &in, count);
      if (n < 0) return Fail(Error{2, "the sound could not be converted"});
      if (n > 0 && av_audio_fifo_write(fifo_, reinterpret_cast<void**>(planes), n) < n)
        return Fail(Error{2, "out of memory"});
    }
    // With 1024-sample frames and an empty FIFO, 44100 samples give 43 frames and leave 68 for the
    // next piece. Only at the end are those 68 sent as a short frame, since the codec accepts one
    // only as its last.
    while (av_audio_fifo_size(fifo_) >= sound_frame_size_ || (end && av_audio_fifo_size(fifo_) > 0)) {
      FramePtr frame(av_frame_alloc());
      if (!frame) return Fail(Error{2, "out of memory"});
      frame->nb_samples = std::min(av_audio_fifo_size(fifo_), sound_frame_size_);
      frame->format = sound_codec_->sample_fmt;
      frame->sample_rate = sound_codec_->sample_rate;
      if (av_channel_layout_copy(&frame->ch_layout, &sound_codec_->ch_layout) < 0 ||
          av_frame_get_buffer(frame.get(), 0) < 0)
        return Fail(Error{2, "out of memory"});
      av_audio_fifo_read(fifo_, reinterpret_cast<void**>(frame->data), frame->nb_samples);
      // Counted in samples at the codec's rate, matching its time base of 1 / sample_rate.
      frame->pts = next_sound_pts_;
      next_sound_pts_ += frame->nb_samples;
      if (!Encode(sound_codec_, sound_stream_, frame.get())) return false;
    }
    return true;
  }

  // Sends a frame (none: the end) to `codec` and writes the packets that
  // come out into `stream`.
  bool Encode(AVCodecContext* codec, AVStream* stream, const AVFrame* frame) {
    // Since each call reads packets until the codec asks for more input, the codec has room for
    // the next frame here. A null frame starts the final flush.
    if (const int rc = avcodec_send_frame(codec, frame); rc < 0)
      return Fail(Error{2, "encoding failed: " + AvError(rc)});
    AVPacket* packet = av_packet_alloc();
    if (!packet) return Fail(Error{2, "out of memory"});
    bool ok = true;
    for (;;) {
      const int rc = avcodec_receive_packet(codec, packet);
      // Neither is a failure: EAGAIN means the codec wants more frames first, EOF that the flush
      // is complete.
      if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) break;
      if (rc < 0) {
        ok = Fail(Error{2, "encoding failed: " + AvError(rc)});
        break;
      }
      // The muxer may have changed the stream's time base when it wrote the header. With 1/30 in
      // the codec and 1/15360 in the stream, stamp 3 becomes 1536.
      av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      // Takes over the packet's data and leaves it blank, so the same packet serves the next
      // round.
      if (const int written = av_interleaved_write_frame(format_, packet); written < 0) {
        ok = Fail(WriteError(written));
        break;
      }
    }
    av_packet_free(&packet);
    return ok;
  }

  // Keeps the first error, as later ones tend to follow from it, and wakes a Push waiting for
  // room. It returns false so that callers can return its result directly.
  bool Fail(Error error) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!failed_) error_ = std::move(error);
      failed_ = true;
    }
    changed_.notify_all();
    return false;
  }

  std::string path_, temp_;
  EncoderSettings settings_;
  // Held until destruction, so it covers the whole time the temporary file exists.
  std::unique_ptr<platform::TerminationFileGuard> guard_;
  bool committed_ = false;
  AVFormatContext* format_ = nullptr;
  AVCodecContext* codec_ = nullptr;
  AVStream* stream_ = nullptr;
  SwsContext* sws_ = nullptr;
  FramePtr last_;  // encoder thread only
  // The next picture's stamp, which is also the number of pictures sent to the codec.
  int64_t next_pts_ = 0;
  // The sound track (none without sound).
  AVCodecContext* sound_codec_ = nullptr;
  AVStream* sound_stream_ = nullptr;
  SwrContext* swr_ = nullptr;
  // Holds converted samples that do not yet fill a codec frame, from one piece of sound to the
  // next.
  AVAudioFifo* fifo_ = nullptr;
  int sound_frame_size_ = 1024;
  int64_t next_sound_pts_ = 0;

  // Guards the queue, the three flags and the error below. The codec and muxer fields belong to
  // the thread while it runs.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Item> queue_;
  bool closing_ = false;
  bool abandoned_ = false;
  bool failed_ = false;
  Error error_;
  std::thread thread_;
};

// On failure the half-opened encoder is destroyed on return, which removes the temporary file.
Result<std::unique_ptr<VideoEncoder>> VideoEncoder::create(const std::string& path, const EncoderSettings& settings) {
  std::unique_ptr<VideoEncoder> encoder(new VideoEncoder());
  encoder->worker_ = std::make_unique<Worker>();
  if (Status opened = encoder->worker_->Open(path, settings); !opened) return opened.error();
  encoder->size_ = settings.size;
  encoder->sound_ = settings.sound;
  return encoder;
}

// Defined here because the header only declares Worker, and deleting it needs the complete class.
VideoEncoder::~VideoEncoder() = default;

// Works from the top left corner: a 1280 by 720 picture in a 1920 by 1080 video fills 1280 pixels
// of rows 0 to 719, the other 640 are cleared, and rows from 720 on are black.
Status VideoEncoder::add_frame(const platform::Bitmap& picture) {
  FramePtr copy = NewFrame(AV_PIX_FMT_BGR0, size_);
  if (!copy) return Error{2, "out of memory"};
  const int w = std::min(size_.Width, picture.width()), h = std::min(size_.Height, picture.height());
  for (int y = 0; y < size_.Height; ++y) {
    uint8_t* row = copy->data[0] + static_cast<ptrdiff_t>(y) * copy->linesize[0];
    if (y < h && w > 0) {
      picture.read_row_bgrx(y, 0, w, reinterpret_cast<uint32_t*>(row));
      std::memset(row + static_cast<size_t>(w) * 4, 0, static_cast<size_t>(size_.Width - w) * 4);
    } else {
      std::memset(row, 0, static_cast<size_t>(size_.Width) * 4);
    }
  }
  if (Status pushed = worker_->Push({std::move(copy), {}, false}); !pushed) return pushed;
  // Counts pictures accepted into the queue, which may not be encoded yet.
  ++frames_;
  return {};
}

Status VideoEncoder::repeat_frame() {
  // With no picture to repeat yet, a new bitmap goes in as the first frame, so the thread has one
  // to clone later.
  if (frames_ == 0) return add_frame(platform::Bitmap(size_.Width, size_.Height));
  // An empty item has neither picture nor sound, which Run takes as a repeat.
  if (Status pushed = worker_->Push({}); !pushed) return pushed;
  ++frames_;
  return {};
}

// A count of 100000 is queued as 44100, 44100 and 11800 frames; zero queues nothing. When a push
// fails, the pieces before it have already been accepted.
Status VideoEncoder::add_sound(const float* frames, int64_t count) {
  if (!sound_) return Error{2, "the video has no sound track"};
  // In pieces of at most a second, so that the queue stays small.
  for (int64_t at = 0; at < count; at += kSampleRate) {
    const int64_t n = std::min<int64_t>(count - at, kSampleRate);
    Worker::Item item;
    // Copies the samples, so the caller may reuse its buffer. Offsets are in floats, hence the
    // factor kChannels.
    item.sound.assign(frames + at * kChannels, frames + (at + n) * kChannels);
    item.is_sound = true;
    if (Status pushed = worker_->Push(std::move(item)); !pushed) return pushed;
  }
  return {};
}

// Blocks until everything queued has been encoded and written.
Status VideoEncoder::finish() { return worker_->Finish(); }

}  // namespace diascope::media
