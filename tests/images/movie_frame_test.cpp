// The first video frame of AVI movies made by ffmpeg, and every movie
// failure with its status and message.
#include "platform/images/movie_frame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fixtures.h"
#include "render/picture_loader.h"

namespace diascope {
namespace {

using platform::Bitmap;
using platform::MovieFrameStep;
using testing::Made;
using testing::Slurp;
using testing::Write;

constexpr const char* kFfmpeg = "ffmpeg -hide_banner -loglevel error -y ";

std::string Movie(const char* name, const std::string& args) { return Made(name, kFfmpeg + args + " {out}").string(); }

// What ffmpeg itself decodes as the first frame, as B, G, R, X bytes.
std::vector<uint8_t> FfmpegFirstFrame(const std::string& file) {
  const auto out = testing::ScratchDir() / (std::filesystem::path(file).filename().string() + ".bgr0");
  testing::Run(std::string(kFfmpeg) + "-i '" + file + "' -frames:v 1 -f rawvideo -pix_fmt bgr0 '" + out.string() +
               "' >/dev/null 2>&1");
  return Slurp(out);
}

TEST(MovieFrame, FirstFrameAtItsNaturalSize) {
  // Lossless frames, each different, so the first can be told apart.
  const std::string file = Movie("raw.avi", "-f lavfi -i testsrc=size=40x30:rate=10 -t 1 -c:v rawvideo -pix_fmt bgr24");
  TPicture p;
  const auto r = LoadPicture(file, p);
  ASSERT_EQ(r.Status, kPictureLoaded) << r.Message;
  EXPECT_EQ(r.Message, "");
  ASSERT_EQ(p.Kind(), GraphicKind::Bitmap);
  const Bitmap b = p.ToBitmap();
  ASSERT_EQ(b.width(), 40);
  ASSERT_EQ(b.height(), 30);
  const auto want = FfmpegFirstFrame(file);
  ASSERT_EQ(want.size(), 40u * 30 * 4);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      const uint8_t* w = want.data() + (y * 40 + x) * 4;
      ASSERT_EQ(b.row32(y)[x] & 0xFFFFFF, static_cast<uint32_t>(w[0] | (w[1] << 8) | (w[2] << 16))) << x << "," << y;
    }
}

// FFmpeg's converter writes whole blocks of pixels, past the end of rows
// exactly as wide as the picture; small odd-sized subsampled frames are
// where that reached past the bitmap (the sanitizers do not see writes
// inside FFmpeg, so this shows only the frames come out whole).
TEST(MovieFrame, SmallOddSizedSubsampledFrames) {
  for (const char* size : {"1x2", "3x5", "13x7"}) {
    const std::string name = std::string("odd-") + size + ".avi";
    const std::string file = Movie(
        name.c_str(), std::string("-f lavfi -i testsrc=size=") + size + ":rate=5 -t 0.4 -c:v ffv1 -pix_fmt yuv420p");
    TPicture p;
    const auto r = LoadPicture(file, p);
    ASSERT_EQ(r.Status, kPictureLoaded) << size << ": " << r.Message;
    const Bitmap b = p.ToBitmap();
    EXPECT_EQ(std::to_string(b.width()) + "x" + std::to_string(b.height()), size);
  }
}

TEST(MovieFrame, CompressedVideoAfterAnAudioStream) {
  const std::string file =
      Movie("av.avi",
            "-f lavfi -i sine=frequency=440:duration=1 -f lavfi -i testsrc=size=64x48:rate=5 -t 1 -map 0:a -map 1:v "
            "-c:a pcm_s16le -c:v mjpeg");
  TPicture p;
  const auto r = LoadPicture(file, p);
  ASSERT_EQ(r.Status, kPictureLoaded) << r.Message;
  EXPECT_EQ(p.Width(), 64);
  EXPECT_EQ(p.Height(), 48);
  const Bitmap b = p.ToBitmap();
  const auto want = FfmpegFirstFrame(file);
  ASSERT_EQ(want.size(), 64u * 48 * 4);
  // Colour conversion may round differently: near, not equal.
  int worst = 0;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x)
      for (int c = 0; c < 3; ++c)
        worst = std::max(worst, std::abs(static_cast<int>(b.row(y)[x * 4 + c]) - want[(y * 64 + x) * 4 + c]));
  EXPECT_LE(worst, 8);
}

TEST(MovieFrame, FailureTable) {
  const std::string audio = Movie("audio.avi", "-f lavfi -i sine=frequency=440:duration=0.5 -c:a pcm_s16le");
  auto unknown = Slurp(Movie("mjpeg.avi", "-f lavfi -i testsrc=size=32x24:rate=5 -t 1 -c:v mjpeg"));
  // A codec nobody knows: every MJPG tag becomes ZZZZ.
  for (size_t i = 0; i + 4 <= unknown.size(); ++i)
    if (std::memcmp(&unknown[i], "MJPG", 4) == 0) std::memcpy(&unknown[i], "ZZZZ", 4);
  struct Case {
    const char* what;
    std::string file;
    const char* message;
  } cases[] = {
      {"audio only", audio, kMovieAudioOnly},
      {"garbage", Write("garbage.avi", std::vector<uint8_t>(300, 0x5A)).string(), kMovieUnableToOpen},
      {"empty", Write("empty.avi", {}).string(), kMovieUnableToOpen},
      {"a picture named avi", Write("png.avi", Slurp(testing::ReferencePng())).string(), kMovieUnableToOpen},
      {"no decoder", Write("unknown.avi", unknown).string(), kMovieFrameOpen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TPicture p;
    auto r = LoadPicture(c.file, p);
    EXPECT_EQ(r.Status, kPictureNotLoaded);
    EXPECT_EQ(r.Message, c.message);
    EXPECT_TRUE(p.Empty());
    r = LoadMovieFrame(c.file, p);
    EXPECT_EQ(r.Status, kPictureNotLoaded);
    EXPECT_EQ(r.Message, c.message);
  }
  // Without a reader for the container.
  EXPECT_EQ(platform::ReadFirstMovieFrame(audio, "no-such-reader").step, MovieFrameStep::NoAviSupport);
}

TEST(MovieFrame, EveryStepHasItsStatusAndMessage) {
  const struct {
    MovieFrameStep step;
    PictureLoadStatus status;
    const char* message;
  } cases[] = {
      {MovieFrameStep::Done, kPictureLoaded, ""},
      {MovieFrameStep::NoAviSupport, kPictureNotLoaded, "Your system does not support AVI files"},
      {MovieFrameStep::OpenFailed, kPictureNotLoaded, "Unable to open file"},
      {MovieFrameStep::NoVideoStream, kPictureNotLoaded, "Audio file--unsupported"},
      {MovieFrameStep::NoFrameDecoder, kPictureNotLoaded, "Error on frame open"},
      {MovieFrameStep::NoConverter, kPictureNotLoaded, "Unable to open a DIB for drawing"},
      {MovieFrameStep::StreamingFailed, kPictureNotLoaded, "Error on AVIBegin"},
  };
  for (const auto& c : cases) {
    TPicture p;
    platform::MovieFrame frame;
    frame.step = c.step;
    const auto r = MovieFrameOutcome(std::move(frame), p);
    EXPECT_EQ(r.Status, c.status) << c.message;
    EXPECT_EQ(r.Message, c.message);
    // Only a read frame fills the holder: an empty bitmap when the stream
    // gave none.
    EXPECT_EQ(p.Kind(), c.step == MovieFrameStep::Done ? GraphicKind::Bitmap : GraphicKind::None);
  }
}

TEST(MovieFrame, TruncatedMoviesNeverCrash) {
  const auto bytes = Slurp(Movie("cut.avi", "-f lavfi -i testsrc=size=32x24:rate=5 -t 1 -c:v mjpeg"));
  for (size_t n : {size_t{4}, size_t{12}, size_t{64}, size_t{200}, size_t{400}, bytes.size() / 4, bytes.size() / 2,
                   bytes.size() - 100}) {
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(n));
    TPicture p;
    const auto r = LoadPicture(Write("cut-" + std::to_string(n) + ".avi", cut).string(), p);
    EXPECT_TRUE(r.Status == kPictureLoaded || r.Status == kPictureNotLoaded) << n;
    if (r.Status == kPictureNotLoaded) {
      EXPECT_FALSE(r.Message.empty());
    }
  }
}

}  // namespace
}  // namespace diascope
