// The Windows bitmap reader: whole files and rectangles of them. The first
// eight bytes of an input choose the rectangle (as a thumbnail would ask
// for one); the rest is the file.
#include "platform/graphics/bmp_reader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "../tests/support/bmp_writer.h"
#include "fuzz_support.h"

namespace {

using diascope::fuzz::Seeds;

std::vector<uint8_t> WithRegion(int16_t left, int16_t top, int16_t width, int16_t height, std::vector<uint8_t> file) {
  std::vector<uint8_t> out(8);
  const int16_t v[4] = {left, top, width, height};
  std::memcpy(out.data(), v, 8);
  out.insert(out.end(), file.begin(), file.end());
  return out;
}

Seeds BmpSeeds() {
  namespace fx = diascope::fixtures;
  Seeds seeds;
  int n = 0;
  auto add = [&](std::vector<uint8_t> file) {
    seeds.emplace_back("bmp" + std::to_string(n++) + ".bin", WithRegion(1, 1, 60, 60, std::move(file)));
  };
  for (uint16_t bits : {1, 4, 8, 16, 24, 32}) {
    fx::BmpLayout layout;
    layout.width = 7;
    layout.height = 5;
    layout.bit_count = bits;
    layout.pixel = [bits](int x, int y) {
      return bits <= 8 ? static_cast<uint32_t>((x + y) % (1 << (bits < 8 ? bits : 8))) : 0x10203u * (x + 3 * y);
    };
    add(fx::MakeBmp(layout));
    if (bits <= 24) {
      layout.header_size = 12;
      add(fx::MakeBmp(layout));
    }
  }
  add(fx::Rle8Bmp(70, 50, {0, 0xFF0000, 0x00FF00}, fx::Rle8Spot(5, 4, 20, 2)));
  add(fx::Rle8Bmp(9, 9, {0, 0xFFFFFF}, {3, 1, 0, 3, 1, 0, 1, 0, 0, 0, 0, 2, 1, 1, 0, 1}));
  return seeds;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  diascope::fuzz::WriteSeedsIfAsked(BmpSeeds());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace diascope::platform;
  if (size < 8) return 0;
  int16_t v[4];
  std::memcpy(v, data, 8);
  const std::span<const uint8_t> file(data + 8, size - 8);

  const std::optional<BmpHeader> header = read_bmp_header(file);
  // A run-length coded file of a few bytes may claim the largest picture
  // the reader takes (a gigabyte of pixels): that is allowed, but it would
  // make every such input take a second, so only a region of those is read.
  const bool small =
      header && static_cast<uint64_t>(header->width) * static_cast<uint64_t>(header->height) <= (1u << 22);
  std::optional<Bitmap> whole;
  if (!header || small) {
    whole = decode_bmp(file);
    // The whole picture decodes only when its headers read.
    if (whole && !header) std::abort();
    if (whole && (whole->width() != header->width || whole->height() != header->height)) std::abort();
  }

  const BmpRegion region{v[0], v[1], v[2], v[3]};
  const std::optional<Bitmap> part = decode_bmp_region(file, region);
  if ((!header || small) && part.has_value() != whole.has_value()) std::abort();
  if (part && header) {
    const int64_t w = part->width(), h = part->height();
    if (w > std::max<int>(region.width, 0) || h > std::max<int>(region.height, 0)) std::abort();
  }
  if (part && whole) {
    // The part holds the same pixels as the whole picture there.
    const int left = std::max<int>(region.left, 0), top = std::max<int>(region.top, 0);
    if (part->width() > 0 && part->height() > 0) {
      if (left + part->width() > whole->width() || top + part->height() > whole->height()) std::abort();
      for (int y = 0; y < part->height(); ++y)
        for (int x = 0; x < part->width(); ++x)
          if (part->row32(y)[x] != whole->row32(top + y)[left + x]) std::abort();
    }
  }
  return 0;
}
