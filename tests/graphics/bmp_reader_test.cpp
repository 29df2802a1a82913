/*
 * Checks the BMP decoder on files built in memory, both for whole pictures and for regions.
 * MakeBmp turns a layout and a pixel function into file bytes, and the decoded rows are compared
 * with the same function or palette. Refusal tests start from such a file and change or cut its
 * bytes. Region tests use the whole decoded picture as their reference, so they rely on the
 * whole-picture tests for the pixel values themselves.
 */
#include "platform/graphics/bmp_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "../support/bmp_writer.h"

namespace diascope::platform {
namespace {

using fixtures::BmpLayout;
using fixtures::MakeBmp;

// Pixel values that tell row and column apart.
uint32_t Pattern(int x, int y) { return static_cast<uint32_t>((x * 40) | ((y * 70) << 8) | (((x + y) * 20) << 16)); }

TEST(BmpReader, EveryUncompressedDepthDecodesTopRowFirst) {
  struct Case {
    uint16_t bits;
    uint32_t header;
  } cases[] = {{1, 40}, {4, 40}, {8, 40}, {16, 40}, {24, 40}, {32, 40}, {24, 12}, {8, 12}, {24, 124}, {4, 108}};
  // Each case decodes a 5 x 3 picture. Five pixels leave the rows of several depths short of a
  // four-byte boundary, so a decoder that ignored row padding would shift the later rows.
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.bits << " bits, header " << c.header);
    BmpLayout s;
    s.width = 5;
    s.height = 3;
    s.bit_count = c.bits;
    s.header_size = c.header;
    if (c.bits <= 8) {
      const uint32_t n = 1u << c.bits;
      for (uint32_t i = 0; i < n; ++i) s.palette.push_back(0x010203u * i + 0x100000u);
      // Indices run from 0 to 14 along the rows, so with 4 or 8 bits each pixel has its own
      // palette entry. With one bit they alternate between 0 and 1.
      s.pixel = [n](int x, int y) { return static_cast<uint32_t>(x + 5 * y) % n; };
    } else {
      s.pixel = Pattern;
    }
    const auto bmp = decode_bmp(MakeBmp(s));
    ASSERT_TRUE(bmp.has_value());
    EXPECT_EQ(bmp->width(), 5);
    EXPECT_EQ(bmp->height(), 3);
    EXPECT_EQ(bmp->format(), PixelFormat::pf32bit);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) {
        uint32_t want;
        if (c.bits <= 8) {
          want = s.palette[s.pixel(x, y)];
        } else {
          want = Pattern(x, y);
          if (c.bits == 16) {  // five bits a channel, widened again
            // The low three bits lost in the file are filled from the top three. For x = 4 the red
            // value 160 keeps 160 and gains 160 >> 5 = 5, giving 165.
            auto w5 = [](uint32_t v) { return ((v >> 3) << 3) | (v >> 5); };
            want = w5(want & 0xFF) | (w5((want >> 8) & 0xFF) << 8) | (w5((want >> 16) & 0xFF) << 16);
          }
        }
        EXPECT_EQ(bmp->row32(y)[x], want) << x << "," << y;
      }
  }
}

TEST(BmpReader, ShortPaletteAndIndicesPastIt) {
  BmpLayout s;
  s.width = 3;
  s.height = 1;
  s.bit_count = 8;
  s.palette = {0x112233, 0x445566};
  // The palette holds two entries while the pixels below use indices 0, 1 and 2.
  s.colors_used = 2;
  s.pixel = [](int x, int) { return static_cast<uint32_t>(x); };
  const auto bmp = decode_bmp(MakeBmp(s));
  ASSERT_TRUE(bmp);
  EXPECT_EQ(bmp->row32(0)[0], 0x112233u);
  EXPECT_EQ(bmp->row32(0)[1], 0x445566u);
  EXPECT_EQ(bmp->row32(0)[2], 0u);  // no such entry: black
}

// Overwrites four bytes with v, lowest byte first as BMP headers store numbers. The vector must
// already reach at + 4, since the index is not checked.
void Put32(std::vector<uint8_t>& f, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) f[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

TEST(BmpReader, DamagedFilesAreRefused) {
  // The undamaged file must decode first, otherwise each refusal below would prove nothing about
  // its damage.
  const auto good = fixtures::SolidBmp(4, 4, 0x808080, 24);
  ASSERT_TRUE(decode_bmp(good));
  // The offsets are those of the BMP headers: 10 is the start of the pixels, 14 the header size,
  // 18 the width, 22 the height, 28 the bit count and 30 the compression.
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
  } cases[] = {
      {"empty", [](auto& f) { f.clear(); }},
      {"no BM", [](auto& f) { f[0] = 'X'; }},
      {"unknown header size", [](auto& f) { Put32(f, 14, 41); }},
      {"header size past the end", [](auto& f) { Put32(f, 14, 124), f.resize(60); }},
      {"zero width", [](auto& f) { Put32(f, 18, 0); }},
      {"negative width", [](auto& f) { Put32(f, 18, 0xFFFFFFFF); }},
      {"top-down rows, one more than stored", [](auto& f) { Put32(f, 22, static_cast<uint32_t>(-5)); }},
      {"2^28 + 1 pixels", [](auto& f) { Put32(f, 18, 16385), Put32(f, 22, 16384); }},
      {"huge width", [](auto& f) { Put32(f, 18, 0x7FFFFFFF); }},
      {"2 bits per pixel", [](auto& f) { f[28] = 2; }},
      {"compressed", [](auto& f) { Put32(f, 30, 1); }},
      {"pixels cut short", [](auto& f) { f.pop_back(); }},
      {"pixel offset past the end", [](auto& f) { Put32(f, 10, 10000); }},
      {"pixel offset inside the headers", [](auto& f) { Put32(f, 10, 20); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case damages a fresh copy, so one kind of damage cannot hide another.
    auto f = good;
    c.damage(f);
    EXPECT_FALSE(decode_bmp(f));
  }
}

TEST(BmpReader, PaletteMustFitTheFile) {
  BmpLayout s;
  s.bit_count = 8;
  auto f = MakeBmp(s);
  Put32(f, 46, 257);  // more colours than an 8-bit picture can use
  EXPECT_FALSE(decode_bmp(f));
  // A count of 0 stands for the full 256 entries, which take 1024 bytes; the cut below leaves 100
  // of them.
  Put32(f, 46, 0);
  f.resize(14 + 40 + 100);  // palette of 256 cut short
  EXPECT_FALSE(decode_bmp(f));
}

TEST(BmpReader, CutAnywhereIsRefused) {
  BmpLayout s;
  s.width = 7;
  s.height = 5;
  // Seven pixels of four bits fill 28 of a row's 32 bits, so the last byte of a row still holds a
  // pixel and even a cut of one byte loses picture data.
  s.bit_count = 4;
  const auto file = MakeBmp(s);
  for (size_t n = 0; n < file.size(); ++n) {
    std::vector<uint8_t> cut(file.begin(), file.begin() + static_cast<long>(n));
    EXPECT_FALSE(decode_bmp(cut)) << n;
  }
}

// A region keeps exactly the pixels of that part of the whole picture.
TEST(BmpReader, RegionIsTheCropOfTheWholePicture) {
  // A region is left, top, width and height, and the wanted size is what remains after cutting it
  // to the 11 x 7 picture. For example, left -4 with width 6 covers columns -4 to 1, of which 0
  // and 1 exist. A region wholly outside still succeeds, with an empty bitmap.
  struct Case {
    const char* what;
    uint16_t bits;
    bool top_down;
    BmpRegion region;
    int want_width, want_height;
  } cases[] = {
      {"inside, 24 bits", 24, false, {2, 1, 3, 2}, 3, 2},
      {"inside, 1 bit, odd start", 1, false, {3, 0, 9, 4}, 8, 4},
      {"inside, 4 bits, top-down rows", 4, true, {1, 2, 4, 3}, 4, 3},
      {"past the right and bottom edges", 32, false, {8, 5, 60, 60}, 3, 2},
      {"before the left and top edges", 16, false, {-4, -2, 6, 4}, 2, 2},
      {"the whole picture and more", 8, false, {-1, -1, 100, 100}, 11, 7},
      {"outside", 24, false, {20, 0, 5, 5}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BmpLayout s;
    s.width = 11;
    s.height = 7;
    s.bit_count = c.bits;
    s.pixel = c.bits <= 8 ? std::function<uint32_t(int, int)>(
                                [&](int x, int y) { return static_cast<uint32_t>(x * 3 + y) % (1u << c.bits); })
                          : std::function<uint32_t(int, int)>(Pattern);
    auto file = MakeBmp(s);
    if (c.top_down) {
      // The same rows stored the other way round.
      auto whole = decode_bmp(file);
      ASSERT_TRUE(whole);
      // Rows are padded to four bytes: 11 pixels of 4 bits are 44 bits, rounded up to 64, so 8
      // bytes. The seven rows are the end of the file, which gives the start of the pixel data.
      const size_t stride = ((11 * c.bits + 31) / 32) * 4;
      const size_t data = file.size() - 7 * stride;
      std::vector<uint8_t> flipped(file.begin(), file.begin() + static_cast<long>(data));
      for (int row = 6; row >= 0; --row)
        flipped.insert(flipped.end(), file.begin() + static_cast<long>(data + row * stride),
                       file.begin() + static_cast<long>(data + (row + 1) * stride));
      // A negative height marks the rows as stored from the top down. The flipped file must decode
      // to the same picture before it is used for the region.
      Put32(flipped, 22, static_cast<uint32_t>(-7));
      ASSERT_EQ(*decode_bmp(flipped), *whole);
      file = flipped;
    }
    const auto whole = decode_bmp(file);
    const auto part = decode_bmp_region(file, c.region);
    ASSERT_TRUE(whole && part);
    ASSERT_EQ(part->width(), c.want_width);
    ASSERT_EQ(part->height(), c.want_height);
    // The first pixel of the part is the region's corner after it has been moved onto the picture,
    // not the corner that was asked for.
    const int left = std::max(c.region.left, 0), top = std::max(c.region.top, 0);
    for (int y = 0; y < part->height(); ++y)
      for (int x = 0; x < part->width(); ++x)
        EXPECT_EQ(part->row32(y)[x], whole->row32(top + y)[left + x]) << x << "," << y;
  }
}

TEST(BmpReader, RegionOfARunLengthCodedPicture) {
  // 6 x 4, bottom row first: a run of three of colour 1 on the bottom row;
  // on the next row a move to x = 1, a run of two of colour 2 and three
  // pixels as they stand (1, 2, 1, padded).
  const std::vector<uint8_t> coded = {3, 1, 0, 0, 0, 2, 1, 0, 2, 2, 0, 3, 1, 2, 1, 0, 0, 1};
  const auto file = fixtures::Rle8Bmp(6, 4, {0x000000, 0x112233, 0x445566}, coded);
  const auto whole = decode_bmp(file);
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->row32(3)[2], 0x112233u);
  EXPECT_EQ(whole->row32(2)[1], 0x445566u);
  EXPECT_EQ(whole->row32(2)[5], 0x112233u);
  // Columns 1 and 2 of the two lowest rows, so the part takes pieces of both runs and has to skip
  // what lies beside them.
  const auto part = decode_bmp_region(file, {1, 2, 2, 2});
  ASSERT_TRUE(part);
  ASSERT_EQ(part->width(), 2);
  ASSERT_EQ(part->height(), 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) EXPECT_EQ(part->row32(y)[x], whole->row32(2 + y)[1 + x]) << x << "," << y;
  // A damaged stream is refused whatever the region.
  auto cut = file;
  cut.resize(cut.size() - 5);  // inside the literal pixels
  EXPECT_FALSE(decode_bmp_region(cut, {0, 0, 1, 1}));
}

// A few coded bytes can claim a picture of 2^28 pixels; a region of it
// costs only the region.
TEST(BmpReader, RegionOfAHugeCodedPictureHoldsOnlyTheRegion) {
  // A run of 4 at (8190, 8190) counted from the bottom-left corner.
  const auto file = fixtures::Rle8Bmp(16384, 16384, {0, 0xABCDEF}, fixtures::Rle8Spot(8190, 8190, 4, 1));
  // Row 8190 from the bottom is row 16384 - 1 - 8190 = 8193 from the top.
  const auto part = decode_bmp_region(file, {8188, 8192, 8, 3});
  ASSERT_TRUE(part);
  ASSERT_EQ(part->width(), 8);
  ASSERT_EQ(part->height(), 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 8; ++x) {
      // The run starts at column 8190, which is 2 in a region starting at 8188, and covers four
      // columns.
      const bool set = y == 1 && x >= 2 && x < 6;
      EXPECT_EQ(part->row32(y)[x], set ? 0xABCDEFu : 0u) << x << "," << y;
    }
}

}  // namespace
}  // namespace diascope::platform
