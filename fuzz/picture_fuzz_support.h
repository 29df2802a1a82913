#pragma once
// Shared pieces of the picture harnesses: the input as a file in the
// process's scratch folder, and a checksum of loaded pictures.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "platform/graphics/bitmap.h"

namespace diascope::fuzz {

// Writes the bytes to <scratch>/input.<extension> and returns the path.
inline std::string WriteInput(const uint8_t* data, size_t size, const std::string& extension) {
  const std::string path = ScratchDir() + "input." + extension;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
  return path;
}

// Reads pixels of the bitmap, so that a bitmap whose rows are not all
// there shows. Only some rows of a large one: the readers may make
// pictures of up to 2^28 pixels, and summing all of them would make every
// such input a timeout of the harness rather than of the code.
inline uint32_t Checksum(const platform::Bitmap& b) {
  uint32_t sum = 0;
  const int step = b.height() > 64 ? b.height() / 64 : 1;
  for (int y = 0; y < b.height(); y += step) {
    const uint8_t* row = b.row(y);
    if (b.stride() == 0) break;
    const size_t n = std::min<size_t>(b.stride(), 4096);
    for (size_t x = 0; x < n; ++x) sum = sum * 31 + row[x];
    sum = sum * 31 + row[b.stride() - 1];
  }
  return sum;
}

}  // namespace diascope::fuzz
