// Targa, PCX, TIFF and PNG slide pictures: files written by real tools
// (ImageMagick's convert, ffmpeg) and, where no tool writes the case, files
// built byte by byte. Each is compared pixel for pixel with the picture it
// should show, worked out from the source picture or from the bytes
// themselves, never from another decode by the same library.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <tuple>

#include "built_fixtures.h"
#include "fixtures.h"
#include "platform/images/image_error.h"
#include "platform/images/pack_format.h"
#include "platform/images/pack_reader.h"
#include "render/picture_loader.h"

namespace diascope::platform {
namespace {

using testing::ByteVec;
using testing::Made;
using testing::Slurp;
using testing::Write;

std::string Quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }
std::string Ref() { return Quoted(testing::ReferencePng()); }

using Expected = std::function<uint32_t(int x, int y)>;  // 0x00RRGGBB

// The picture the pack reader makes of the bytes, recognised as `format`.
Bitmap Read(PackFormat format, const ByteVec& bytes) {
  EXPECT_EQ(RecognisePackFormat(bytes), format);
  Result<Bitmap> read = ReadPackPicture(format, bytes);
  if (!read) {
    ADD_FAILURE() << read.error().text;
    return Bitmap();
  }
  return std::move(read).value();
}

// Every channel within `tolerance` of the expected picture's.
void ExpectPicture(const Bitmap& b, int width, int height, const Expected& want, int tolerance = 0) {
  ASSERT_EQ(b.width(), width);
  ASSERT_EQ(b.height(), height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint32_t got = b.row32(y)[x] & 0xFFFFFF, expected = want(x, y);
      for (int shift = 0; shift < 24; shift += 8) {
        const int d = static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((expected >> shift) & 0xFF);
        ASSERT_LE(std::abs(d), tolerance) << "at " << x << "," << y << ": " << std::hex << got << " for " << expected;
      }
    }
}

uint32_t Gray(uint32_t level) { return level * 0x010101u; }

// --- Targa -------------------------------------------------------------------

// convert stores the source's rows as they are, top row first, and writes
// the corner that -orient names into the header (without -orient the
// bottom-left one, the format's usual corner). The picture shows as the
// header says: turned over, mirrored or both.
TEST(Targa, OriginBitsPlaceTheRows) {
  const struct {
    const char* orient;  // nullptr: none given
    bool bottom, right;
  } origins[] = {
      {nullptr, true, false},      {"TopLeft", false, false},   {"TopRight", false, true},
      {"BottomLeft", true, false}, {"BottomRight", true, true},
  };
  const struct {
    const char* name;
    const char* options;
  } codings[] = {{"mapped", ""}, {"truecolor", "-type TrueColor"}, {"rle", "-compress RLE"}};
  for (const auto& o : origins) {
    for (const auto& c : codings) {
      const std::string name = std::string("origin-") + (o.orient ? o.orient : "none") + "-" + c.name + ".tga";
      SCOPED_TRACE(name);
      const std::string orient = o.orient ? std::string("-orient ") + o.orient : "";
      const ByteVec bytes = Slurp(Made(name, "convert " + Ref() + " " + orient + " " + c.options + " tga:{out}"));
      ASSERT_GE(bytes.size(), 18u);
      ASSERT_EQ((bytes[17] & 0x20) == 0, o.bottom);
      ASSERT_EQ((bytes[17] & 0x10) != 0, o.right);
      ExpectPicture(Read(PackFormat::Targa, bytes), 7, 5,
                    [&](int x, int y) { return testing::ReferencePixel(o.right ? 6 - x : x, o.bottom ? 4 - y : y); });
    }
  }
}

// ffmpeg writes the first row at the top, run-length coded unless told
// not to.
TEST(Targa, FilesOfAnotherWriter) {
  const auto gradient = Made("gradient.png", "convert -size 3x16 gradient:black-white -depth 8 {out}");
  const struct {
    const char* name;
    std::string source;
    const char* options;
    int width, height;
    Expected want;
  } cases[] = {
      {"ff24.tga", Ref(), "-pix_fmt bgr24 -rle 0", 7, 5, testing::ReferencePixel},
      {"ff32.tga", Ref(), "-pix_fmt bgra", 7, 5, testing::ReferencePixel},
      {"ffgray.tga", Quoted(gradient), "-pix_fmt gray", 3, 16, [](int, int y) { return Gray(17u * y); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ByteVec bytes =
        Slurp(Made(c.name, std::string("ffmpeg -loglevel error -y -i ") + c.source + " " + c.options + " {out}"));
    ExpectPicture(Read(PackFormat::Targa, bytes), c.width, c.height, c.want);
  }
}

// An 18-byte Targa header.
ByteVec TargaHeader(uint8_t type, uint8_t depth, uint16_t width, uint16_t height, uint8_t descriptor,
                    uint8_t map_type = 0, uint16_t map_first = 0, uint16_t map_length = 0, uint8_t map_bits = 0) {
  ByteVec v = {0, map_type, type};
  testing::Put16(v, map_first);
  testing::Put16(v, map_length);
  v.push_back(map_bits);
  testing::Put32(v, 0);  // x and y origin
  testing::Put16(v, width);
  testing::Put16(v, height);
  v.push_back(depth);
  v.push_back(descriptor);
  return v;
}

// 16-bit gray: a gray byte and an alpha byte a pixel, which no tool here
// writes. Bottom-left origin, uncompressed and run-length coded.
TEST(Targa, GrayWithAlpha) {
  const uint8_t gray[2][4] = {{10, 80, 160, 250}, {0, 33, 99, 255}};  // stored rows: bottom first
  for (const bool rle : {false, true}) {
    ByteVec v = TargaHeader(rle ? 11 : 3, 16, 4, 2, 0x08);
    for (const auto& row : gray)
      for (int x = 0; x < 4; ++x) {
        if (rle) v.push_back(0);  // a raw packet of one pixel
        v.push_back(row[x]);
        v.push_back(static_cast<uint8_t>(x * 80));  // alpha, not shown
      }
    ExpectPicture(Read(PackFormat::Targa, v), 4, 2, [&](int x, int y) { return Gray(gray[1 - y][x]); });
  }
}

// A true-colour or gray picture may carry a colour map it does not use: the
// map is passed over and the pixels after it are the picture.
TEST(Targa, UnusedColourMapIsSkipped) {
  const uint32_t colours[2][3] = {{0xFF0000, 0x00FF00, 0x0000FF}, {0x102030, 0xFFFFFF, 0x000000}};
  ByteVec v = TargaHeader(2, 24, 3, 2, 0x20, 1, 0, 5, 24);
  for (int i = 0; i < 15; ++i) v.push_back(0x77);  // five map entries
  for (const auto& row : colours)
    for (const uint32_t c : row) {
      v.push_back(static_cast<uint8_t>(c));
      v.push_back(static_cast<uint8_t>(c >> 8));
      v.push_back(static_cast<uint8_t>(c >> 16));
    }
  ExpectPicture(Read(PackFormat::Targa, v), 3, 2, [&](int x, int y) { return colours[y][x]; });
  ByteVec gray = TargaHeader(3, 8, 3, 1, 0x20, 1, 0, 2, 16);
  gray.insert(gray.end(), {1, 2, 3, 4, 40, 50, 60});
  ExpectPicture(Read(PackFormat::Targa, gray), 3, 1, [](int x, int) { return Gray(40u + 10u * x); });
}

// Indices count from the map's first index; those below it and past its
// end have no colour and show black. 16-bit 5-5-5 entries (full-scale
// levels stay full scale), 16-bit indices.
TEST(Targa, ColourMapFromItsFirstIndex) {
  ByteVec v = TargaHeader(1, 16, 5, 1, 0x20, 1, 2, 2, 16);
  testing::Put16(v, 0x7C00);  // index 2: red
  testing::Put16(v, 0x001F);  // index 3: blue
  for (const uint16_t index : {0, 2, 3, 4, 300}) testing::Put16(v, index);
  const uint32_t want[5] = {0, 0xFF0000, 0x0000FF, 0, 0};
  ExpectPicture(Read(PackFormat::Targa, v), 5, 1, [&](int x, int) { return want[x]; });
}

// --- PCX ---------------------------------------------------------------------

// A black rectangle in the top left corner of a white 13 x 3 picture.
uint32_t Mono(int x, int y) { return x <= 4 && y <= 1 ? 0x000000 : 0xFFFFFF; }
std::filesystem::path MonoPng() {
  return Made("mono.png", "convert -size 13x3 xc:white -fill black -draw 'rectangle 0,0 4,1' -type bilevel {out}");
}

// ffmpeg writes black as 0 and puts black and white into the header's first
// two colours; a 1-bit picture shows whatever colours the header holds.
TEST(Pcx, OneBitTakesItsColoursFromTheHeader) {
  const ByteVec written =
      Slurp(Made("ff-mono.pcx", "ffmpeg -loglevel error -y -i " + Quoted(MonoPng()) + " -pix_fmt monob {out}"));
  ASSERT_EQ(written[3], 1);   // bits a pixel
  ASSERT_EQ(written[65], 1);  // planes
  const struct {
    const char* name;
    uint8_t palette[6];
    uint32_t zero, one;
  } cases[] = {
      {"as written", {0, 0, 0, 255, 255, 255}, 0x000000, 0xFFFFFF},
      {"white and black", {255, 255, 255, 0, 0, 0}, 0xFFFFFF, 0x000000},
      {"red and blue", {200, 0, 0, 0, 0, 150}, 0xC80000, 0x000096},
      // Two equal colours are no palette at all: black and white.
      {"no palette", {0, 0, 0, 0, 0, 0}, 0x000000, 0xFFFFFF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ByteVec bytes = written;
    std::copy(std::begin(c.palette), std::end(c.palette), bytes.begin() + 16);
    ExpectPicture(Read(PackFormat::PCX, bytes), 13, 3, [&](int x, int y) { return Mono(x, y) == 0 ? c.zero : c.one; });
  }
}

// ImageMagick writes a black pixel as 1 and yet names colour 1 white in the
// header, so its 1-bit files show their source inverted, as every reader
// that follows the palette shows them (ffmpeg's among them).
TEST(Pcx, OneBitFromImageMagickFollowsItsPalette) {
  const auto file = Made("im-mono.pcx", "convert " + Quoted(MonoPng()) + " gif:- | convert - pcx:{out}");
  const ByteVec bytes = Slurp(file);
  ASSERT_EQ(bytes[3], 1);
  ExpectPicture(Read(PackFormat::PCX, bytes), 13, 3, [](int x, int y) { return Mono(x, y) ^ 0xFFFFFFu; });
  const auto rgb = testing::ScratchDir() / "im-mono.rgb";
  testing::Run("ffmpeg -loglevel error -y -i " + Quoted(file) + " -f rawvideo -pix_fmt rgb24 " + Quoted(rgb));
  const ByteVec ffmpeg = Slurp(rgb);
  ASSERT_EQ(ffmpeg.size(), 13u * 3 * 3);
  ExpectPicture(Read(PackFormat::PCX, bytes), 13, 3, [&](int x, int y) {
    const size_t at = (static_cast<size_t>(y) * 13 + x) * 3;
    return (uint32_t{ffmpeg[at]} << 16) | (uint32_t{ffmpeg[at + 1]} << 8) | ffmpeg[at + 2];
  });
}

// Sixteen colours in four 1-bit planes, which no tool here writes: plane k
// holds bit k of each index, and a run may carry on from one line into the
// next.
TEST(Pcx, FourPlanesOfOneBit) {
  ByteVec v(128, 0);
  v[0] = 0x0A, v[1] = 5, v[2] = 1, v[3] = 1;
  v[8] = 7;   // x max: 8 pixels
  v[10] = 1;  // y max: 2 lines
  const auto colour = [](int i) { return (uint32_t(i * 16) << 16) | (uint32_t(255 - i * 16) << 8) | uint32_t(i); };
  for (int i = 0; i < 16; ++i)
    for (int c = 0; c < 3; ++c) v[16 + 3 * i + c] = static_cast<uint8_t>(colour(i) >> (16 - 8 * c));
  v[65] = 4;  // planes
  v[66] = 1;  // bytes of a plane's line
  // Line 0: indices 8 to 15 (planes 01010101, 00110011, 00001111,
  // 11111111); line 1: all 15. The run of five 0xFF bytes covers line 0's
  // last plane and all of line 1.
  v.insert(v.end(), {0x55, 0x33, 0x0F, 0xC5, 0xFF});
  ExpectPicture(Read(PackFormat::PCX, v), 8, 2, [&](int x, int y) { return colour(y == 0 ? x + 8 : 15); });
}

// --- TIFF --------------------------------------------------------------------

// The stored samples of an uncompressed one-strip gray TIFF, each scaled
// to 0-255 as BlackIsZero would show it.
std::vector<uint32_t> StoredGrayLevels(const ByteVec& tiff, int& width, int& height) {
  const auto value = [&](uint16_t tag) {
    const auto t = testing::FindTiffTag(tiff, 0, tag);
    EXPECT_TRUE(t) << tag;
    return t ? testing::TiffValue(tiff, *t) : 0;
  };
  width = static_cast<int>(value(256));
  height = static_cast<int>(value(257));
  const uint32_t bits = value(258), strip = value(273);
  EXPECT_EQ(value(259), 1u);  // uncompressed
  const size_t row_bytes = (static_cast<size_t>(width) * bits + 7) / 8;
  std::vector<uint32_t> levels;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const size_t bit = static_cast<size_t>(x) * bits;
      const uint32_t sample = (tiff[strip + y * row_bytes + bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
      levels.push_back(sample * 255 / ((1u << bits) - 1));
    }
  return levels;
}

// WhiteIsZero gray: the stored samples count from white. convert writes it
// with quantum:polarity, in either byte order.
TEST(Tiff, WhiteIsZeroGrayOfEveryDepth) {
  for (const int depth : {1, 2, 4, 8}) {
    for (const char* endian : {"LSB", "MSB"}) {
      const std::string name = "miw" + std::to_string(depth) + endian + ".tif";
      SCOPED_TRACE(name);
      const ByteVec bytes =
          Slurp(Made(name, "convert " + Quoted(MonoPng()) + " -size 13x3 gradient:black-white " +
                               "-append -colorspace Gray -depth " + std::to_string(depth) + " -endian " + endian +
                               " -define quantum:polarity=min-is-white -compress none tiff:{out}"));
      const auto photometric = testing::FindTiffTag(bytes, 0, 262);
      ASSERT_TRUE(photometric);
      ASSERT_EQ(testing::TiffValue(bytes, *photometric), 0u);  // WhiteIsZero
      int width = 0, height = 0;
      const std::vector<uint32_t> levels = StoredGrayLevels(bytes, width, height);
      ExpectPicture(Read(PackFormat::TIFF, bytes), width, height,
                    [&](int x, int y) { return Gray(255 - levels[static_cast<size_t>(y) * width + x]); });
    }
  }
}

// Only the first page is read: a second page claiming 60000 x 60000 pixels
// (with the data of a small one) costs nothing and fails nothing.
TEST(Tiff, OnlyTheFirstPageIsRead) {
  ByteVec bytes = Slurp(Made("pages.tif", "convert " + Ref() + " rose: '(' " + Ref() + " -negate ')' tiff:{out}"));
  ExpectPicture(Read(PackFormat::TIFF, bytes), 7, 5, testing::ReferencePixel);
  for (const uint16_t tag : {256, 257}) {
    const auto t = testing::FindTiffTag(bytes, 1, tag);
    ASSERT_TRUE(t);
    testing::SetTiffValue(bytes, *t, 60000);
  }
  ExpectPicture(Read(PackFormat::TIFF, bytes), 7, 5, testing::ReferencePixel);
  // The first page's own size is pinged and refused before decoding.
  for (const uint16_t tag : {256, 257}) testing::SetTiffValue(bytes, *testing::FindTiffTag(bytes, 0, tag), 40000);
  const Result<Bitmap> huge = ReadPackPicture(PackFormat::TIFF, bytes);
  ASSERT_FALSE(huge);
  EXPECT_EQ(huge.error().text, kPictureTooLarge);
}

// Old-style JPEG, which no tool writes any more: a whole JPEG stream (here
// one convert wrote) inside the TIFF. Four flat 16 x 16 squares, so that
// JPEG's loss stays within a few levels.
TEST(Tiff, OldStyleJpegShowsItsColours) {
  const uint32_t squares[2][2] = {{0xFF0000, 0x00FF00}, {0x0000FF, 0x808000}};
  const auto square = [&](int x, int y) { return squares[y / 16][x / 16]; };
  for (const auto& [factor, h, v] : {std::tuple{"1x1", 1, 1}, std::tuple{"2x2", 2, 2}, std::tuple{"2x1", 2, 1}}) {
    SCOPED_TRACE(factor);
    const ByteVec jpeg = Slurp(Made(std::string("squares-") + factor + ".jpg",
                                    "convert -size 32x32 xc:white -fill red -draw 'rectangle 0,0 15,15' "
                                    "-fill lime -draw 'rectangle 16,0 31,15' -fill blue -draw 'rectangle 0,16 15,31' "
                                    "-fill '#808000' -draw 'rectangle 16,16 31,31' -quality 100 -sampling-factor " +
                                        std::string(factor) + " jpg:{out}"));
    ExpectPicture(Read(PackFormat::TIFF, testing::MakeOldJpegTiff(jpeg, 32, 32, h, v)), 32, 32, square, 4);
  }
}

// A tiled CMYK JPEG TIFF, which convert writes and libtiff then cannot
// read line by line: ImageMagick reports the error and hands back a blank
// picture. That is a failure with libtiff's words, never a loaded picture.
TEST(Tiff, BlankBecauseUnreadableIsAFailure) {
  const auto file =
      Made("tiled-cmyk.tif",
           "convert " + Ref() + " -colorspace CMYK -compress jpeg -define tiff:tile-geometry=16x16 tiff:{out}");
  const Result<Bitmap> read = ReadPackPicture(PackFormat::TIFF, Slurp(file));
  ASSERT_FALSE(read);
  EXPECT_NE(read.error().text.find("tiled"), std::string::npos) << read.error().text;
  TPicture picture;
  const auto r = LoadPicture(file.string(), picture);
  EXPECT_EQ(r.Status, kPictureFailed);
  EXPECT_EQ(r.Message, read.error().text);
  EXPECT_TRUE(picture.Empty());
}

// --- PNG ---------------------------------------------------------------------

// Every PNG shows its samples as stored, whatever its gamma chunk says: a
// gradient whose 16 rows step by 17 levels, red falling and blue rising.
TEST(PngSlides, SamplesAsStoredWhateverTheGammaChunk) {
  const std::string gradient = "convert -size 3x16 gradient:red-blue ";
  const struct {
    const char* name;
    const char* options;
  } cases[] = {
      {"gamma-1.png", "-set gamma 1.0 -define png:exclude-chunks=sRGB,cHRM png24:"},
      {"gamma-2.5.png", "-set gamma 2.5 -define png:exclude-chunks=sRGB,cHRM png24:"},
      {"gamma-0.45.png", "-set gamma 0.45455 -define png:exclude-chunks=sRGB,cHRM png24:"},
      {"srgb.png", "png24:"},
      {"no-gamma.png", "-define png:exclude-chunks=gAMA,sRGB,cHRM png24:"},
      {"gamma-1-16bit.png", "-set gamma 1.0 -define png:exclude-chunks=sRGB,cHRM png48:"},
      {"gamma-1-palette.png", "-set gamma 1.0 -define png:exclude-chunks=sRGB,cHRM png8:"},
      {"gamma-1-alpha.png", "-alpha set -channel A -evaluate set 50% +channel -set gamma 1.0 png32:"},
      {"gamma-1-interlaced.png", "-interlace PNG -set gamma 1.0 png24:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ByteVec bytes = Slurp(Made(c.name, gradient + c.options + "{out}"));
    ExpectPicture(Read(PackFormat::PNG, bytes), 3, 16, [](int, int y) {
      return (static_cast<uint32_t>(255 - 17 * y) << 16) | static_cast<uint32_t>(17 * y);
    });
  }
  const ByteVec gray = Slurp(Made("gamma-1-gray.png", "convert -size 3x16 gradient:black-white -set gamma 1.0 {out}"));
  ExpectPicture(Read(PackFormat::PNG, gray), 3, 16, [](int, int y) { return Gray(17u * y); });
}

}  // namespace
}  // namespace diascope::platform
