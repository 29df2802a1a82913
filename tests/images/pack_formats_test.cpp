// The formats recognised by content: each recogniser claims its own files
// made by real tools, the order decides, and each decodes to the picture
// the tool wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "built_fixtures.h"
#include "fixtures.h"
#include "platform/images/image_error.h"
#include "platform/images/magick_reader.h"
#include "platform/images/pack_format.h"
#include "platform/images/pack_reader.h"
#include "platform/images/psp_reader.h"

namespace diascope::platform {
namespace {

using testing::Made;
using testing::ReferencePng;
using testing::Slurp;

uint32_t Rgb(const Bitmap& b, int x, int y) { return b.row32(y)[x] & 0xFFFFFF; }

// What ImageMagick's own command line makes of a file, as raw RGB: an
// oracle independent of our export path.
std::vector<uint8_t> OracleRgb(const std::string& coder, const std::filesystem::path& file) {
  const auto out = testing::ScratchDir() / (file.filename().string() + ".rgb");
  // Only the first picture of an animation or of a layered Photoshop file;
  // a Photo-CD's first is its base image.
  const std::string frame = coder == "gif" || coder == "psd" ? "[0]" : "";
  testing::Run("convert '" + coder + ":" + file.string() + frame + "' -depth 8 'rgb:" + out.string() + "'");
  return Slurp(out);
}

void ExpectMatchesOracle(const Bitmap& b, const std::vector<uint8_t>& rgb) {
  ASSERT_EQ(rgb.size(), static_cast<size_t>(b.width()) * b.height() * 3);
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x) {
      const size_t at = (static_cast<size_t>(y) * b.width() + x) * 3;
      const uint32_t want = (rgb[at] << 16) | (rgb[at + 1] << 8) | rgb[at + 2];
      ASSERT_EQ(Rgb(b, x, y), want) << "at " << x << "," << y;
    }
}

// The picture a pack reader makes of the bytes; an empty bitmap, after a
// failure, when it makes none.
Bitmap Read(PackFormat format, const std::vector<uint8_t>& bytes) {
  Result<Bitmap> read = ReadPackPicture(format, bytes);
  if (!read) {
    ADD_FAILURE() << read.error().text;
    return Bitmap();
  }
  return std::move(read).value();
}

void ExpectReference(const Bitmap& b) {
  ASSERT_EQ(b.width(), 7);
  ASSERT_EQ(b.height(), 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) ASSERT_EQ(Rgb(b, x, y), testing::ReferencePixel(x, y)) << x << "," << y;
}

struct ToolCase {
  const char* name;     // fixture file name
  const char* command;  // makes {out} from the reference picture
  PackFormat format;
  const char* oracle_coder;
  bool exact;  // lossless: must equal the reference
};

const ToolCase kToolCases[] = {
    {"a.tga", "convert {ref} -orient TopLeft tga:{out}", PackFormat::Targa, "tga", true},
    {"rle.tga", "convert {ref} -orient TopLeft -compress RLE tga:{out}", PackFormat::Targa, "tga", true},
    {"a.tif", "convert {ref} tiff:{out}", PackFormat::TIFF, "tiff", true},
    {"mm.tif", "convert {ref} -endian MSB -compress lzw tiff:{out}", PackFormat::TIFF, "tiff", true},
    {"a.pcx", "convert {ref} pcx:{out}", PackFormat::PCX, "pcx", true},
    {"a.sgi", "convert {ref} sgi:{out}", PackFormat::SGI, "sgi", true},
    {"a.psd", "convert {ref} -type TrueColor psd:{out}", PackFormat::Photoshop, "psd", true},
    {"a.ppm", "convert {ref} ppm:{out}", PackFormat::PortableMap, "pnm", true},
    {"text.ppm", "convert {ref} -compress none ppm:{out}", PackFormat::PortableMap, "pnm", true},
    {"a.pgm", "convert {ref} pgm:{out}", PackFormat::PortableMap, "pnm", false},
    {"a.pbm", "convert {ref} pbm:{out}", PackFormat::PortableMap, "pnm", false},
    {"a.pcd", "convert {ref} pcd:{out}", PackFormat::PhotoCD, "pcd", false},
    {"a.gif", "convert {ref} gif:{out}", PackFormat::GIF, "gif", true},
    {"anim.gif", "convert -delay 10 {ref} -negate {ref} gif:{out}", PackFormat::GIF, "gif", false},
    {"a.png", "convert {ref} png:{out}", PackFormat::PNG, "png", true},
};

void PrintTo(const ToolCase& c, std::ostream* os) { *os << c.name; }

class ToolMadeFormats : public ::testing::TestWithParam<ToolCase> {};

TEST_P(ToolMadeFormats, RecognisedByContentAndDecoded) {
  const ToolCase& c = GetParam();
  std::string command = c.command;
  command.replace(command.find("{ref}"), 5, "'" + ReferencePng().string() + "'");
  if (auto at = command.find("{ref}"); at != std::string::npos)
    command.replace(at, 5, "'" + ReferencePng().string() + "'");
  const auto file = Made(c.name, command);
  const auto bytes = Slurp(file);
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(RecognisePackFormat(bytes), c.format);
  const Result<Bitmap> read = ReadPackPicture(c.format, bytes);
  ASSERT_TRUE(read) << read.error().text;
  const Bitmap& b = *read;
  if (c.exact) ExpectReference(b);
  ExpectMatchesOracle(b, OracleRgb(c.oracle_coder, file));
}

INSTANTIATE_TEST_SUITE_P(Pack, ToolMadeFormats, ::testing::ValuesIn(kToolCases), [](const auto& info) {
  std::string n = info.param.name;
  for (char& ch : n)
    if (ch == '.') ch = '_';
  return n;
});

TEST(BuiltFormats, RlaDecodesToTheReference) {
  const auto bytes = testing::MakeRla();
  EXPECT_EQ(RecognisePackFormat(bytes), PackFormat::RLA);
  ExpectReference(Read(PackFormat::RLA, bytes));
}

TEST(BuiltFormats, CutDecodesItsRuns) {
  const auto bytes = testing::MakeCut();
  EXPECT_EQ(RecognisePackFormat(bytes), PackFormat::CUT);
  const Result<Bitmap> read = ReadPackPicture(PackFormat::CUT, bytes);
  ASSERT_TRUE(read) << read.error().text;
  const Bitmap& b = *read;
  ASSERT_EQ(b.width(), 7);
  ASSERT_EQ(b.height(), 5);
  // Without its palette file a CUT picture shows its values as gray levels.
  ExpectMatchesOracle(b, OracleRgb("cut", testing::Write("a.cut", bytes)));
  EXPECT_NE(Rgb(b, 6, 4), Rgb(b, 2, 0));
  EXPECT_EQ(Rgb(b, 0, 3), Rgb(b, 1, 3));
}

TEST(BuiltFormats, AutodeskDecodesThroughItsPalette) {
  const auto bytes = testing::MakeAutodesk();
  EXPECT_EQ(RecognisePackFormat(bytes), PackFormat::Autodesk);
  ExpectReference(Read(PackFormat::Autodesk, bytes));
}

TEST(BuiltFormats, EpsIsItsTiffPreview) {
  const auto tiff = Slurp(Made("eps-preview.tif", "convert '" + ReferencePng().string() + "' tiff:{out}"));
  const auto bytes = testing::MakeEps(tiff);
  EXPECT_EQ(RecognisePackFormat(bytes), PackFormat::EPS);
  ExpectReference(Read(PackFormat::EPS, bytes));
  // Without a preview (PostScript only) it is not ours.
  auto no_preview = bytes;
  no_preview[24] = no_preview[25] = no_preview[26] = no_preview[27] = 0;
  EXPECT_FALSE(IsEPS(no_preview));
}

struct PspCase {
  const char* name;
  int major;
  testing::PspCompression compression;
  bool composite;
};

void PrintTo(const PspCase& c, std::ostream* os) { *os << c.name; }

class PaintShopPro : public ::testing::TestWithParam<PspCase> {};

TEST_P(PaintShopPro, ReadsCompositeOrFirstRasterLayer) {
  const PspCase& c = GetParam();
  const auto bytes = testing::MakePsp(c.major, c.compression, c.composite);
  EXPECT_EQ(RecognisePackFormat(bytes), PackFormat::PaintShopPro);
  ExpectReference(Read(PackFormat::PaintShopPro, bytes));
}

INSTANTIATE_TEST_SUITE_P(Pack, PaintShopPro,
                         ::testing::Values(PspCase{"v5_none", 3, testing::PspCompression::None, false},
                                           PspCase{"v5_rle", 3, testing::PspCompression::Rle, false},
                                           PspCase{"v5_lz77", 3, testing::PspCompression::Lz77, false},
                                           PspCase{"v6_layer_rle", 4, testing::PspCompression::Rle, false},
                                           PspCase{"v7_composite_none", 5, testing::PspCompression::None, true},
                                           PspCase{"v7_composite_rle", 5, testing::PspCompression::Rle, true},
                                           PspCase{"v8_composite_lz77", 6, testing::PspCompression::Lz77, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A picture of no bits a pixel whose channels hold nothing: refused as
// damaged, without copying from channel data that is not there.
TEST(PaintShopProDamage, EmptyChannelsOfNoDepth) {
  auto bytes = testing::MakePsp(4, testing::PspCompression::None, false);
  const uint8_t kMagic[] = {'~', 'B', 'K', 0};
  for (size_t at = 36; at + 10 <= bytes.size(); ++at) {
    if (std::memcmp(bytes.data() + at, kMagic, 4) != 0) continue;
    const unsigned id = bytes[at + 4] | (bytes[at + 5] << 8);
    const size_t body = at + 10;
    if (id == 0) bytes[body + 23] = bytes[body + 24] = 0;  // depth
    if (id == 5)
      std::fill(bytes.begin() + static_cast<ptrdiff_t>(body + 4), bytes.begin() + static_cast<ptrdiff_t>(body + 12), 0);
  }
  const Result<Bitmap> read = ReadPackPicture(PackFormat::PaintShopPro, bytes);
  ASSERT_FALSE(read) << "read";
  EXPECT_EQ(read.error().text, kPspNotValid);
}

// A layer of 2^28 pixels whose channels state all their bytes but carry
// a few: no coding expands that far, so each is refused before its
// memory (256 MB a channel) is taken.
TEST(PaintShopProDamage, ChannelsLargerThanTheirDataCanMake) {
  for (auto compression :
       {testing::PspCompression::None, testing::PspCompression::Rle, testing::PspCompression::Lz77}) {
    auto bytes = testing::MakePsp(4, compression, false);
    const auto put32 = [&](size_t at, uint32_t v) {
      for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    const uint8_t kMagic[] = {'~', 'B', 'K', 0};
    for (size_t at = 36; at + 10 <= bytes.size(); ++at) {
      if (std::memcmp(bytes.data() + at, kMagic, 4) != 0) continue;
      const unsigned id = bytes[at + 4] | (bytes[at + 5] << 8);
      const size_t body = at + 10;
      if (id == 0) {  // image attributes: width, height
        put32(body + 4, 16384);
        put32(body + 8, 16384);
      } else if (id == 4) {  // layer: after its name, the type and the rectangle
        const size_t name = bytes[body + 4] | (bytes[body + 5] << 8);
        const size_t rect = body + 6 + name + 1;
        for (uint32_t i = 0; i < 4; ++i) put32(rect + 4 * i, i < 2 ? 0u : 16384u);
      } else if (id == 5) {  // channel: its expanded size
        put32(body + 8, 16384u * 16384u);
      }
    }
    const Result<Bitmap> read = ReadPackPicture(PackFormat::PaintShopPro, bytes);
    ASSERT_FALSE(read) << "read";
    EXPECT_EQ(read.error().text, kPspNotValid) << static_cast<int>(compression);
  }
}

TEST(PaintShopProPalette, EightBitLayerThroughPalette) {
  for (auto compression : {testing::PspCompression::None, testing::PspCompression::Lz77}) {
    const auto bytes = testing::MakePspPalette(compression);
    ExpectReference(Read(PackFormat::PaintShopPro, bytes));
  }
}

TEST(PaintShopProPalette, OldVersionsAreRefused) {
  auto bytes = testing::MakePsp(3, testing::PspCompression::None, false);
  bytes[32] = 2;
  const Result<Bitmap> read = ReadPackPicture(PackFormat::PaintShopPro, bytes);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().text, kPspVersionUnsupported);
}

// The order of the recognisers decides, and the extension plays no part:
// files of the built-in kinds are claimed by none of them.
TEST(Recognition, BuiltInKindsAreNotClaimed) {
  const std::string ref = "'" + ReferencePng().string() + "'";
  for (const char* fmt : {"bmp", "bmp3", "jpg", "ico"}) {
    const auto file = Made(std::string("builtin.") + fmt, "convert " + ref + " " + fmt + ":{out}");
    EXPECT_FALSE(RecognisePackFormat(Slurp(file)).has_value()) << fmt;
  }
  const auto wmf = Made("builtin.wmf", "printf '\\327\\315\\306\\232\\0\\0\\0\\0\\0\\0d\\0d\\0' > {out}");
  EXPECT_FALSE(RecognisePackFormat(Slurp(wmf)).has_value());
}

// Photo-CD is recognised by a mark far into the file, so files of other
// formats can carry it as well: the format asked first wins.
TEST(Recognition, TheFirstFormatToAcceptWins) {
  const std::string ref = "'" + ReferencePng().string() + "'";
  const struct {
    const char* name;
    const char* coder;
    PackFormat format;
  } cases[] = {
      {"both.tga", "tga", PackFormat::Targa},       {"both.tif", "tiff", PackFormat::TIFF},
      {"both.ppm", "ppm", PackFormat::PortableMap}, {"both.gif", "gif", PackFormat::PhotoCD},
      {"both.png", "png", PackFormat::PhotoCD},
  };
  for (const auto& c : cases) {
    auto bytes = Slurp(Made(c.name, "convert " + ref + " " + c.coder + ":{out}"));
    bytes.resize(0x900, 0);
    std::memcpy(bytes.data() + 0x800, "PCD_IPI", 7);
    EXPECT_TRUE(IsPhotoCD(bytes)) << c.name;
    EXPECT_EQ(RecognisePackFormat(bytes), c.format) << c.name;
  }
}

TEST(Recognition, TargaHeaderIsValidated) {
  auto bytes = Slurp(Made("valid.tga", "convert '" + ReferencePng().string() + "' tga:{out}"));
  ASSERT_TRUE(IsTarga(bytes));
  auto bad = bytes;
  bad[2] = 4;  // no such image type
  EXPECT_FALSE(IsTarga(bad));
  bad = bytes;
  bad[16] = 13;  // no such depth
  EXPECT_FALSE(IsTarga(bad));
  bad = bytes;
  bad.resize(bytes.size() - 10);  // pixels cut off
  EXPECT_FALSE(IsTarga(bad));
}

TEST(Magick, TheNamedCoderIsUsedNotDetection) {
  // PNG bytes handed to the Targa coder must fail, not be read as PNG.
  const auto png = Slurp(ReferencePng());
  EXPECT_FALSE(DecodeWithMagick("TGA", png));
  EXPECT_TRUE(DecodeWithMagick("PNG", png));
}

TEST(Magick, CodersWeUseAreAllowedByPolicy) {
  for (int i = 0; i < kPackFormatCount; ++i) {
    const char* coder = MagickCoderFor(static_cast<PackFormat>(i));
    if (coder) {
      EXPECT_TRUE(MagickCoderReadable(coder)) << coder;
    }
  }
  EXPECT_FALSE(MagickCoderReadable("EPS"));  // Ghostscript formats are blocked
}

}  // namespace
}  // namespace diascope::platform
