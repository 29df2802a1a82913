/*
 * Checks PNG writing and reading from both sides. Bitmaps built in memory go through encode_png
 * and come back through decode_png for comparison, once also through an outside decoder and once
 * through files on disk. Pictures stored as fixtures test the reader alone. For input that no
 * encoder would produce, Put32 and Crc assemble PNG chunks byte by byte with correct checksums, so
 * that a refusal comes from the stated sizes and not from a damaged chunk.
 */
#include "platform/graphics/png_io.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "art.h"

namespace diascope::platform {
namespace {

// Decodes, keeping the error's text; true when it decoded.
bool Decodes(const uint8_t* data, size_t size, std::string& error) {
  const auto decoded = decode_png(data, size);
  // The string is written only on failure, so a caller that reuses it clears it first; otherwise
  // an old message would pass for a new one.
  if (!decoded) error = decoded.error().text;
  return decoded.ok();
}

using testing::Art;
using testing::FromArt;
using Rows = std::vector<std::string>;

std::string Fixture(const char* name) { return std::string(DIASCOPE_TEST_DATA) + "/graphics/" + name; }

TEST(Png, RoundTripInEveryFormat) {
  const Rows art{"#.r.g.b.#", ".#b#.#.r.", "rrggbb##."};
  for (const PixelFormat f : {PixelFormat::pf24bit, PixelFormat::pf32bit}) {
    const Bitmap bm = FromArt(art, f);
    const std::vector<uint8_t> png = encode_png(bm);
    ASSERT_FALSE(png.empty());
    const auto back = decode_png(png.data(), png.size());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->format(), PixelFormat::pf24bit);
    // The 32-bit source also comes back as 24-bit, so the comparison is with a converted copy
    // rather than with the source itself.
    EXPECT_EQ(*back, bm.converted(PixelFormat::pf24bit));
  }
  for (const PixelFormat f : {PixelFormat::pf1bit, PixelFormat::pf8bit}) {
    Bitmap bm(9, 3, f);
    // Nine pixels need nine bits, so in the 1-bit format the last one falls into a second byte.
    // The diagonal reaches it: x = 8 is white in row 8 % 3 = 2.
    for (int x = 0; x < 9; ++x) bm.set_pixel(x, x % 3, clWhite);
    // Replaces the white at (4,1) with a middle grey, since black and white alone would not show a
    // loss of grey levels.
    if (f == PixelFormat::pf8bit) bm.row(1)[4] = 77;
    const std::vector<uint8_t> png = encode_png(bm);
    const auto back = decode_png(png.data(), png.size());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, bm) << bits_per_pixel(f);
  }
}

// Both encoder speeds are lossless on the rows that decide how a row is
// filtered and packed (flat runs, a repeat of the row above, noise, a
// gradient), and what they write is a PNG that another reader
// (ImageMagick) decodes to the same samples.
TEST(Png, EverySpeedIsLosslessAndReadableByOtherReaders) {
  const int w = 97, h = 24;
  Bitmap bm(w, h, PixelFormat::pf32bit);
  uint32_t seed = 12345;
  for (int y = 0; y < h; ++y) {
    uint32_t* row = bm.row32(y);
    for (int x = 0; x < w; ++x) {
      // Unsigned arithmetic wraps, so the fixed seed gives the same noise on every run. It
      // advances for every pixel, whichever row kind is being drawn.
      seed = seed * 1103515245u + 12345u;
      switch (y % 4) {
        case 0: row[x] = 0x00336699; break;
        // The channels climb at different rates. The largest product, at x = 96, is 0xC12060,
        // which still fits in 24 bits.
        case 1: row[x] = static_cast<uint32_t>(x * 0x020301); break;
        case 2: row[x] = (seed >> 8) & 0xFFFFFF; break;
        // Reached only when y % 4 is 3, so there is always a row above, and it is the noise row:
        // only the repetition makes this one easy to pack.
        default: row[x] = bm.row32(y - 1)[x]; break;
      }
    }
  }
  const Bitmap rgb = bm.converted(PixelFormat::pf24bit);
  const std::string dir = ::testing::TempDir();
  for (const PngSpeed speed : {PngSpeed::Fast, PngSpeed::Thorough}) {
    const char* name = speed == PngSpeed::Fast ? "fast" : "thorough";
    const std::vector<uint8_t> png = encode_png(bm, speed);
    const auto back = decode_png(png.data(), png.size());
    ASSERT_TRUE(back) << name;
    EXPECT_EQ(*back, rgb) << name;

    const std::string file = dir + "/diascope_png_speed_" + name + ".png", raw = file + ".rgb";
    std::FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(png.data(), 1, png.size(), f);
    std::fclose(f);
    const std::string convert = "convert '" + file + "' -depth 8 'rgb:" + raw + "'";
    // The test needs ImageMagick's convert command; a failing exit status stops it before a
    // missing or partial output is compared.
    ASSERT_EQ(std::system(convert.c_str()), 0) << name;
    std::FILE* r = std::fopen(raw.c_str(), "rb");
    ASSERT_TRUE(r);
    // One byte more than the 97 * 24 * 3 = 6984 expected, so an output that is too long yields
    // 6985 samples and fails instead of being cut to fit.
    std::vector<uint8_t> samples(static_cast<size_t>(w) * h * 3 + 1);
    samples.resize(std::fread(samples.data(), 1, samples.size(), r));
    std::fclose(r);
    std::vector<uint8_t> expected;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint8_t* p = rgb.row(y) + 3 * x;  // blue, green, red in memory
        expected.insert(expected.end(), {p[2], p[1], p[0]});
      }
    EXPECT_EQ(samples, expected) << name;
    std::filesystem::remove(file);
    std::filesystem::remove(raw);
  }
}

TEST(Png, WritesAndReadsFiles) {
  const std::string path = ::testing::TempDir() + "/diascope_png_test.png";
  const Bitmap bm = FromArt({"rg", "b#"});
  ASSERT_TRUE(write_png(path, bm));
  const auto back = read_png(path);
  ASSERT_TRUE(back);
  EXPECT_EQ(Art(*back), Art(bm));
  std::filesystem::remove(path);
  // The file has just been removed, so the same path now serves as the missing one.
  const auto missing = read_png(path);
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().text.find("cannot open"), std::string::npos);
  EXPECT_FALSE(write_png("/nonexistent-dir/x.png", bm));
  EXPECT_FALSE(write_png(path, Bitmap()));
}

TEST(Png, ReadsFilesOfOtherWriters) {
  // Made with ImageMagick: 4- and 8-bit palettes, RGBA, interlaced RGB.
  for (const char* name : {"rgb.png", "palette.png", "rgba.png", "interlaced.png"}) {
    const auto bm = read_png(Fixture(name));
    ASSERT_TRUE(bm) << name << ": " << bm.error().text;
    EXPECT_EQ(bm->format(), PixelFormat::pf24bit);
    // The '?' marks a colour the art has no letter for; the pixel check below pins its exact
    // value.
    EXPECT_EQ(Art(*bm), (Rows{"rgb", "#?."})) << name;
    EXPECT_EQ(bm->pixel(1, 1), RGB(10, 20, 30)) << name;
  }
  // Grey and two-colour pictures keep their compact formats instead of being widened to 24-bit.
  const auto gray = read_png(Fixture("gray16.png"));
  ASSERT_TRUE(gray);
  EXPECT_EQ(gray->format(), PixelFormat::pf8bit);
  EXPECT_EQ(gray->width(), 5);
  EXPECT_EQ(gray->pixel(0, 0), clBlack);
  EXPECT_EQ(gray->pixel(4, 2), clWhite);
  const auto mono = read_png(Fixture("mono.png"));
  ASSERT_TRUE(mono);
  EXPECT_EQ(mono->format(), PixelFormat::pf1bit);
  EXPECT_EQ(Art(*mono), (Rows{"#........", "........#"}));
}

// The CRC-32 that PNG uses, computed bit by bit: it starts from all ones and is inverted at the
// end. Over the four letters IEND alone it gives 0xAE426082.
uint32_t Crc(const uint8_t* p, size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    // The subtraction turns the low bit into a mask: 1 becomes all ones and applies the
    // polynomial, 0 becomes zero and leaves only the shift.
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
  }
  return ~c;
}

// PNG stores numbers with the high byte first: 13 is appended as 0, 0, 0, 13. The shift count must
// be signed, because the loop ends when it reaches -8.
void Put32(std::vector<uint8_t>& v, uint32_t x) {
  for (int s = 24; s >= 0; s -= 8) v.push_back(static_cast<uint8_t>(x >> s));
}

TEST(Png, RefusesAbsurdSizesBeforeTakingMemory) {
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Put32(png, 13);
  // The checksum covers the chunk's type and data but not its length, so its start is noted after
  // the length is written.
  const size_t type_at = png.size();
  png.insert(png.end(), {'I', 'H', 'D', 'R'});
  // 100000 * 100000 is 10^10 pixels, more than 32 bits can count, so a product taken in 32 bits
  // would look far smaller.
  Put32(png, 100000);
  Put32(png, 100000);
  png.insert(png.end(), {8, 2, 0, 0, 0});
  Put32(png, Crc(png.data() + type_at, png.size() - type_at));
  std::string error;
  EXPECT_FALSE(Decodes(png.data(), png.size(), error));
  EXPECT_NE(error.find("too large"), std::string::npos) << error;
}

// A chunk whose stated length runs past the file, and a picture whose one
// row is longer than any real picture's, are refused without libpng first
// allocating what they state (gigabytes, for files of a few dozen bytes).
TEST(Png, RefusesLengthsBeyondTheFileAndAbsurdRows) {
  // The stated length is separate from the data, so a chunk can lie about its size while its
  // checksum still matches the bytes present.
  const auto chunk = [](std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data,
                        uint32_t stated) {
    Put32(png, stated);
    const size_t type_at = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    Put32(png, Crc(png.data() + type_at, png.size() - type_at));
  };
  const auto header = [&](uint32_t width, uint32_t height) {
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    Put32(ihdr, width);
    Put32(ihdr, height);
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
    chunk(png, "IHDR", ihdr, 13);
    return png;
  };
  std::vector<uint8_t> text = header(7, 5);
  // Three bytes of data under a stated length of almost two billion. The 7 x 5 header is ordinary,
  // so only the length can be the reason for refusal.
  chunk(text, "tEXt", {'a', 0, 'b'}, 0x73000025);
  std::string error;
  EXPECT_FALSE(Decodes(text.data(), text.size(), error));
  EXPECT_EQ(error, "PNG chunk is longer than the file");

  // 20 million pixels in one row: within the pixel limit, past the row one.
  std::vector<uint8_t> row = header(20000000, 1);
  // The lengths of these chunks are true, so the length check passes and the row of 60,000,000
  // bytes is what gets refused.
  chunk(row, "IDAT", {0x78, 0x9C, 0x03, 0x00}, 4);
  chunk(row, "IEND", {}, 0);
  error.clear();
  EXPECT_FALSE(Decodes(row.data(), row.size(), error));
  EXPECT_NE(error.find("too large"), std::string::npos) << error;
}

TEST(Png, DamagedDataIsRefusedWithAMessage) {
  const std::vector<uint8_t> good = encode_png(FromArt({"rgb#rgb#", "#bgr#bgr", "........"}));
  std::string error;
  EXPECT_FALSE(Decodes(good.data(), 0, error));
  const uint8_t text[] = "hello, this is not a picture";
  EXPECT_FALSE(Decodes(text, sizeof text, error));
  EXPECT_EQ(error, "not a PNG file");
  // Cut anywhere: refused, never read past the end.
  for (size_t n = 8; n < good.size(); ++n) {
    // A separate vector of exactly n bytes lets a memory checker catch a read past the cut, which
    // would go unnoticed inside the full buffer.
    const std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<ptrdiff_t>(n));
    error.clear();
    EXPECT_FALSE(Decodes(cut.data(), cut.size(), error)) << n;
    EXPECT_FALSE(error.empty());
  }
  // A changed byte anywhere after the signature: refused by the checksums,
  // or at most a picture of the stated size.
  for (size_t i = 8; i < good.size(); ++i) {
    std::vector<uint8_t> bad = good;
    // XOR with a non-zero value changes the byte whatever it was, so no round tests the intact
    // file.
    bad[i] ^= 0x5A;
    const auto bm = decode_png(bad.data(), bad.size());
    if (bm) {
      // The source is 8 x 3, hence 24. One factor is widened first so that the product cannot
      // overflow.
      EXPECT_LE(static_cast<uint64_t>(bm->width()) * bm->height(), 24u);
    }
  }
}

}  // namespace
}  // namespace diascope::platform
