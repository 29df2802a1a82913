#include "platform/media/video_player.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace diascope::media {
namespace {

// A posted message that wakes the user-interface side when the decoder
// has caught up, and the sound's end notice.
constexpr uint32_t kFrameReadyMessage = ui::WM_USER + 0x70;
constexpr uint32_t kSoundEndedMessage = ui::WM_USER + 0x71;
// The sound's clock counts whole samples: a frame is due when the clock is
// within a sample of its time.
constexpr double kSampleTime = 1000.0 / kSampleRate;
// Damaged time stamps must not hold a frame for ever: no frame waits
// longer than this for the next.
constexpr double kMaxFrameGap = 10000;
// The clip's frame time when its stream does not say.
constexpr double kDefaultFrameTime = 40;
// Frames decoded ahead: as many as fit this budget, at least two, at most
// eight.
constexpr size_t kQueueBytes = size_t{48} << 20;

void Quiet() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

struct FrameDeleter {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;

// A converted frame (32-bit BGRX at the clip's size) and its time in ms
// from the clip's start.
struct ReadyFrame {
  double time = 0;
  FramePtr pixels;
};

// The clip: FFmpeg's reader, decoder and converter. open() on the
// user-interface thread, then next() on the decoder thread only.
class Clip {
 public:
  ~Clip() {
    sws_freeContext(sws_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avcodec_free_context(&codec_);
    avformat_close_input(&format_);
  }

  Status open(const std::string& path) {
    Quiet();
    const AVInputFormat* avi = av_find_input_format("avi");
    if (!avi) return Error{1, "FFmpeg has no AVI reader"};
    AVDictionary* options = nullptr;
    // The clip comes from a show: it may read only its own file.
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const int opened = avformat_open_input(&format_, path.c_str(), avi, &options);
    av_dict_free(&options);
    if (opened < 0 || avformat_find_stream_info(format_, nullptr) < 0) return Error{2, "not an AVI file we can read"};
    const AVCodec* decoder = nullptr;
    stream_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (stream_ < 0) return Error{3, "the clip has no video"};
    const AVStream* s = format_->streams[stream_];
    const AVCodecParameters* par = s->codecpar;
    if (!SaneSize(par->width, par->height)) return Error{4, "the clip's picture size is out of range"};
    if (!decoder || !(codec_ = avcodec_alloc_context3(decoder)) || avcodec_parameters_to_context(codec_, par) < 0)
      return Error{5, "no decoder for the clip's video"};
    codec_->thread_count = 0;  // as many as the machine has
    if (avcodec_open2(codec_, decoder, nullptr) < 0) return Error{5, "no decoder for the clip's video"};
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    if (!packet_ || !frame_) return Error{6, "out of memory"};
    size_ = TSize{par->width, par->height};
    time_base_ = av_q2d(s->time_base);
    const AVRational rate = s->avg_frame_rate.num > 0 ? s->avg_frame_rate : s->r_frame_rate;
    if (rate.num > 0 && rate.den > 0) frame_time_ = std::clamp(1000.0 / av_q2d(rate), 1.0, kMaxFrameGap);
    return {};
  }

  TSize size() const { return size_; }
  double frame_time() const { return frame_time_; }

  // The next frame; false at the end of the clip or when it cannot go on.
  bool next(ReadyFrame& out) {
    for (;;) {
      const int rc = avcodec_receive_frame(codec_, frame_);
      if (rc == 0) {
        const bool made = Convert(out);
        av_frame_unref(frame_);
        if (made) return true;
        continue;
      }
      if (rc != AVERROR(EAGAIN) || draining_) return false;
      const int read = av_read_frame(format_, packet_);
      if (read < 0) {
        // The end of the file, or a read error: what the decoder still
        // holds comes out, then the clip ends.
        draining_ = true;
        avcodec_send_packet(codec_, nullptr);
        continue;
      }
      // Packets of other streams (the sound) are skipped; a packet the
      // decoder refuses is skipped too, and decoding goes on with the next.
      if (packet_->stream_index == stream_) (void)avcodec_send_packet(codec_, packet_);
      av_packet_unref(packet_);
    }
  }

 private:
  static bool SaneSize(int w, int h) {
    return w > 0 && h > 0 && w <= kMaxVideoSide && h <= kMaxVideoSide && static_cast<int64_t>(w) * h <= kMaxVideoPixels;
  }

  bool Convert(ReadyFrame& out) {
    const AVFrame* f = frame_;
    if (!SaneSize(f->width, f->height)) return false;
    sws_ = sws_getCachedContext(sws_, f->width, f->height, static_cast<AVPixelFormat>(f->format), f->width, f->height,
                                AV_PIX_FMT_BGR0, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!sws_) return false;
    FramePtr converted(av_frame_alloc());
    if (!converted) return false;
    converted->format = AV_PIX_FMT_BGR0;
    converted->width = f->width;
    converted->height = f->height;
    // FFmpeg's own buffer: the converter may write a little past a row.
    if (av_frame_get_buffer(converted.get(), 0) < 0) return false;
    sws_scale(sws_, f->data, f->linesize, 0, f->height, converted->data, converted->linesize);

    double time = last_time_ < 0 ? 0 : last_time_ + frame_time_;
    if (f->best_effort_timestamp != AV_NOPTS_VALUE) {
      const double stamp = static_cast<double>(f->best_effort_timestamp) * time_base_ * 1000.0;
      if (first_stamp_ < -0.5) first_stamp_ = stamp;
      time = stamp - first_stamp_;
    }
    // Frames never go back in time, and no gap is longer than kMaxFrameGap.
    if (last_time_ >= 0) time = std::clamp(time, last_time_, last_time_ + kMaxFrameGap);
    if (!std::isfinite(time) || time < 0) time = last_time_ < 0 ? 0 : last_time_;
    last_time_ = time;
    out.time = time;
    out.pixels = std::move(converted);
    return true;
  }

  AVFormatContext* format_ = nullptr;
  AVCodecContext* codec_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;
  SwsContext* sws_ = nullptr;
  int stream_ = -1;
  TSize size_;
  double time_base_ = 0;
  double frame_time_ = kDefaultFrameTime;
  double first_stamp_ = -1;
  double last_time_ = -1;
  bool draining_ = false;
};

}  // namespace

class VideoPlayer::Playback : public ui::MessageTarget {
 public:
  // `sound`: the clip's sound, a paused stream of `engine`, or 0.
  Playback(ui::Loop& loop, std::unique_ptr<Clip> clip, AudioEngine* engine, StreamId sound)
      : ui::MessageTarget(loop),
        clip_(std::move(clip)),
        timer_(loop),
        virtual_time_(loop.backend().capabilities().virtual_time),
        engine_(engine),
        sound_(sound) {
    const TSize s = clip_->size();
    const size_t frame_bytes = static_cast<size_t>(s.Width) * static_cast<size_t>(s.Height) * 4;
    capacity_ = std::clamp<size_t>(kQueueBytes / std::max<size_t>(frame_bytes, 1), 2, 8);
    timer_.OnTimer = [this] { Tick(); };
  }

  ~Playback() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    if (decoder_.joinable()) decoder_.join();
    if (sound_) engine_->close(sound_);
  }

  TSize size() const { return clip_->size(); }
  bool has_sound() const { return sound_ != 0; }

  VideoStats stats() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return stats_;
  }

  void Start(ui::Window& window, platform::Bitmap& picture, TPoint position, std::function<void()> ended) {
    window_ = &window;
    picture_ = &picture;
    position_ = position;
    ended_ = std::move(ended);
    clock_at_ = loop().Now();
    if (sound_) {
      engine_->set_end_notice(sound_, EndNotice{&loop(), Handle(), ui::Message{kSoundEndedMessage, 0, 0}});
      engine_->set_paused(sound_, false);
    }
    decoder_ = std::thread([this] { Decode(); });
    // The first frame goes on screen at once (with virtual time; on the
    // real clock as soon as it is decoded).
    starting_ = true;
    Tick();
    starting_ = false;
  }

  void HandleMessage(const ui::Message& message) override {
    if (message.Msg == kSoundEndedMessage && sound_ && !sound_over_) {
      // The loop's clock goes on from where the sound ended.
      clock_ = ClipTime();
      clock_at_ = loop().Now();
      sound_over_ = true;
    }
    if ((message.Msg == kFrameReadyMessage || message.Msg == kSoundEndedMessage) && !finished_) Tick();
  }

 private:
  // The clip's time now, in ms from its start: the loop's clock from the
  // last moment the clock was set, which is every mix of the sound while
  // it plays.
  double ClipTime() {
    const double now = loop().Now();
    double t = clock_ + (now - clock_at_);
    if (sound_ && !sound_over_) {
      const double heard = engine_->exact_position(sound_).value_or(heard_);
      if (heard != heard_) {
        heard_ = clock_ = t = heard;
        clock_at_ = now;
      } else {
        t = std::min(t, heard + kMostAheadOfSound);
      }
    }
    // The clock never goes back, also when a mix comes late.
    last_clock_ = std::max(last_clock_, t);
    return last_clock_;
  }

  bool SoundOver() const { return !sound_ || sound_over_; }

  void Decode() {
    for (;;) {
      ReadyFrame frame;
      const bool more = clip_->next(frame);
      std::unique_lock<std::mutex> lock(mutex_);
      if (!more) {
        end_time_ = (last_time_ < 0 ? 0 : last_time_ + clip_->frame_time());
        decoded_all_ = true;
      } else {
        changed_.wait(lock, [&] { return stop_ || queue_.size() < capacity_; });
        if (stop_) return;
        last_time_ = frame.time;
        queue_.push_back(std::move(frame));
        ++stats_.decoded;
      }
      const bool wake = waiting_;
      waiting_ = false;
      lock.unlock();
      changed_.notify_all();
      if (wake) loop().Post(Handle(), ui::Message{kFrameReadyMessage, 0, 0});
      if (!more) return;
    }
  }

  // Puts on screen the frame that is due now (the latest of those due) and
  // arms the timer for the next one, or ends the clip when it is over.
  void Tick() {
    timer_.SetEnabled(false);
    if (finished_) return;
    const double now = ClipTime();
    ReadyFrame due;
    bool have = false, more = false, over = false;
    double next_time = 0, end_time = 0;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      for (;;) {
        // With virtual time, what comes next must be known before time
        // goes on: wait for the decoder.
        if (virtual_time_) changed_.wait(lock, [&] { return !queue_.empty() || decoded_all_; });
        if (queue_.empty() || queue_.front().time > now + kSampleTime) break;
        if (have) ++stats_.dropped;
        due = std::move(queue_.front());
        queue_.pop_front();
        have = true;
        changed_.notify_all();  // the decoder may be waiting for room
      }
      more = !queue_.empty();
      if (more) next_time = queue_.front().time;
      over = !more && decoded_all_;
      end_time = end_time_;
      // Behind on the real clock: the decoder posts when it has a frame.
      if (!more && !over) waiting_ = true;
      if (have) ++stats_.presented;
    }
    if (have) Show(*due.pixels);
    if (more) {
      Arm(next_time);
    } else if (over) {
      const bool picture_over = ClipTime() + kSampleTime >= end_time;
      // The end is never told from inside play().
      if (picture_over && SoundOver() && !starting_) {
        Finish();
      } else if (!picture_over || SoundOver()) {
        Arm(end_time);
      }
      // Else the last frame stays while the sound plays on; its end
      // notice comes back here.
    }
  }

  void Arm(double clip_time) {
    const double wait = std::ceil(clip_time - ClipTime());
    timer_.SetInterval(static_cast<uint32_t>(std::clamp(wait, 1.0, kMaxFrameGap)));
    timer_.SetEnabled(true);
  }

  void Finish() {
    finished_ = true;
    // Whoever is told may close us: nothing of ours is touched after this.
    if (ended_) ended_();
  }

  void Show(const AVFrame& frame) {
    platform::Bitmap& picture = *picture_;
    if (picture.format() != platform::PixelFormat::pf32bit) return;
    const TRect r = IntersectRect(Bounds(position_.X, position_.Y, frame.width, frame.height), picture.bounds());
    if (r.IsEmpty()) return;
    const size_t bytes = static_cast<size_t>(r.Width()) * 4;
    for (int y = r.Top; y < r.Bottom; ++y) {
      const uint8_t* src = frame.data[0] + static_cast<ptrdiff_t>(y - position_.Y) * frame.linesize[0] +
                           static_cast<ptrdiff_t>(r.Left - position_.X) * 4;
      std::memcpy(picture.row32(y) + r.Left, src, bytes);
    }
    window_->Update(picture, r);
    window_->Present();
  }

  std::unique_ptr<Clip> clip_;
  ui::Timer timer_;
  const bool virtual_time_;
  size_t capacity_ = 2;

  // The user-interface side.
  ui::Window* window_ = nullptr;
  platform::Bitmap* picture_ = nullptr;
  TPoint position_;
  std::function<void()> ended_;
  bool starting_ = false;
  bool finished_ = false;
  // The clip's clock: clock_ ms at the loop's time clock_at_.
  double clock_ = 0;
  double clock_at_ = 0;
  double last_clock_ = 0;
  AudioEngine* engine_;
  StreamId sound_;
  double heard_ = 0;  // the sound's position when the clock was last set by it
  bool sound_over_ = false;

  // Shared with the decoder thread.
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<ReadyFrame> queue_;
  double last_time_ = -1;
  double end_time_ = 0;
  bool decoded_all_ = false;
  bool waiting_ = false;
  bool stop_ = false;
  VideoStats stats_;
  std::thread decoder_;
};

VideoPlayer::VideoPlayer(ui::Loop& loop) : loop_(loop) {}
VideoPlayer::~VideoPlayer() { close(); }

Status VideoPlayer::open(const std::string& path, AudioEngine* sound) {
  close();
  auto clip = std::make_unique<Clip>();
  if (Status opened = clip->open(path); !opened) return opened;
  StreamId stream = 0;
  if (sound) {
    // Without a sound that decodes, the clip plays silently.
    if (Result<std::unique_ptr<AudioSource>> source = OpenClipSoundSource(path))
      stream = sound->open_source(std::move(*source), false);
  }
  playback_ = std::make_unique<Playback>(loop_, std::move(clip), sound, stream);
  return {};
}

TSize VideoPlayer::size() const { return playback_ ? playback_->size() : TSize{}; }

bool VideoPlayer::has_sound() const { return playback_ && playback_->has_sound(); }

void VideoPlayer::play(ui::Window& window, platform::Bitmap& picture, TPoint position, std::function<void()> ended) {
  if (playback_) playback_->Start(window, picture, position, std::move(ended));
}

void VideoPlayer::close() { playback_.reset(); }

bool VideoPlayer::is_open() const { return playback_ != nullptr; }

VideoStats VideoPlayer::stats() const { return playback_ ? playback_->stats() : VideoStats{}; }

}  // namespace diascope::media
