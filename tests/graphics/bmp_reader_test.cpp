#include "platform/graphics/bmp_reader.h"

#include <gtest/gtest.h>

#include <functional>

#include "../support/bmp_writer.h"

namespace diascope::platform {
namespace {

using fixtures::BmpSpec;
using fixtures::MakeBmp;

// Pixel values that tell row and column apart.
uint32_t Pattern(int x, int y) { return static_cast<uint32_t>((x * 40) | ((y * 70) << 8) | (((x + y) * 20) << 16)); }

TEST(BmpReader, EveryUncompressedDepthDecodesTopRowFirst) {
  struct Case {
    uint16_t bits;
    uint32_t header;
  } cases[] = {{1, 40}, {4, 40}, {8, 40}, {16, 40}, {24, 40}, {32, 40}, {24, 12}, {8, 12}, {24, 124}, {4, 108}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.bits << " bits, header " << c.header);
    BmpSpec s;
    s.width = 5;
    s.height = 3;
    s.bit_count = c.bits;
    s.header_size = c.header;
    if (c.bits <= 8) {
      const uint32_t n = 1u << c.bits;
      for (uint32_t i = 0; i < n; ++i) s.palette.push_back(0x010203u * i + 0x100000u);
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
            auto w5 = [](uint32_t v) { return ((v >> 3) << 3) | (v >> 5); };
            want = w5(want & 0xFF) | (w5((want >> 8) & 0xFF) << 8) | (w5((want >> 16) & 0xFF) << 16);
          }
        }
        EXPECT_EQ(bmp->row32(y)[x], want) << x << "," << y;
      }
  }
}

TEST(BmpReader, ShortPaletteAndIndicesPastIt) {
  BmpSpec s;
  s.width = 3;
  s.height = 1;
  s.bit_count = 8;
  s.palette = {0x112233, 0x445566};
  s.colors_used = 2;
  s.pixel = [](int x, int) { return static_cast<uint32_t>(x); };
  const auto bmp = decode_bmp(MakeBmp(s));
  ASSERT_TRUE(bmp);
  EXPECT_EQ(bmp->row32(0)[0], 0x112233u);
  EXPECT_EQ(bmp->row32(0)[1], 0x445566u);
  EXPECT_EQ(bmp->row32(0)[2], 0u);  // no such entry: black
}

void Put32(std::vector<uint8_t>& f, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) f[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

TEST(BmpReader, DamagedFilesAreRefused) {
  const auto good = fixtures::SolidBmp(4, 4, 0x808080, 24);
  ASSERT_TRUE(decode_bmp(good));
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
    auto f = good;
    c.damage(f);
    EXPECT_FALSE(decode_bmp(f));
  }
}

TEST(BmpReader, PaletteMustFitTheFile) {
  BmpSpec s;
  s.bit_count = 8;
  auto f = MakeBmp(s);
  Put32(f, 46, 257);  // more colours than an 8-bit picture can use
  EXPECT_FALSE(decode_bmp(f));
  Put32(f, 46, 0);
  f.resize(14 + 40 + 100);  // palette of 256 cut short
  EXPECT_FALSE(decode_bmp(f));
}

TEST(BmpReader, CutAnywhereIsRefused) {
  BmpSpec s;
  s.width = 7;
  s.height = 5;
  s.bit_count = 4;
  const auto file = MakeBmp(s);
  for (size_t n = 0; n < file.size(); ++n) {
    std::vector<uint8_t> cut(file.begin(), file.begin() + static_cast<long>(n));
    EXPECT_FALSE(decode_bmp(cut)) << n;
  }
}

}  // namespace
}  // namespace diascope::platform
