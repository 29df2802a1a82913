// Writes the byte-built picture fixtures of the tests as seed files for
// the fuzz harnesses: write_seeds OUT_DIR BMP_FILE TIFF_FILE JPEG_FILE.
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "built_fixtures.h"
#include "metafile_fixtures.h"

using namespace diascope::testing;

namespace {

// Reads the raw bytes with no whitespace skipped. A stream that did not open compares equal to the
// end iterator at once, so an unreadable path gives an empty vector, just as an empty file does.
ByteVec Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return ByteVec((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The folder must already exist, as a file stream creates none. A file of the same name is
// truncated first, and the temporary stream flushes and closes at the end of the statement.
void Put(const std::string& dir, const std::string& name, const ByteVec& bytes) {
  std::ofstream(dir + "/" + name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  // Five counts the program name plus the four arguments.
  if (argc != 5) {
    std::cerr << "usage: write_seeds OUT_DIR BMP_FILE TIFF_FILE JPEG_FILE\n";
    return 2;
  }
  const std::string out = argv[1];
  const ByteVec bmp = Slurp(argv[2]), tiff = Slurp(argv[3]), jpeg = Slurp(argv[4]);
  Put(out, "ref.rla", MakeRla());
  Put(out, "ref.cut", MakeCut());
  Put(out, "ref.pic", MakeAutodesk());
  for (int major : {3, 4, 5})
    for (auto c : {PspCompression::None, PspCompression::Rle, PspCompression::Lz77}) {
      // The compression goes into the name as its enum value, so the nine pairs of version and
      // compression get nine different names.
      const std::string stem = "ref-" + std::to_string(major) + "-" + std::to_string(static_cast<int>(c));
      Put(out, stem + ".psp", MakePsp(major, c, false));
      // Only versions 4 and 5 get a composite variant, which adds six files to the nine plain
      // ones.
      if (major > 3) Put(out, stem + "-composite.psp", MakePsp(major, c, true));
    }
  for (auto c : {PspCompression::None, PspCompression::Rle, PspCompression::Lz77})
    Put(out, "palette-" + std::to_string(static_cast<int>(c)) + ".psp", MakePspPalette(c));
  Put(out, "ref.eps", MakeEps(tiff));
  Put(out, "old-jpeg.tif", MakeOldJpegTiff(jpeg, 7, 5, 2, 2));
  Put(out, "placeable.wmf", MakeWmf(true));
  Put(out, "plain.wmf", MakeWmf(false));
  Put(out, "ref.emf", MakeEmf(false));
  Put(out, "margin.emf", MakeEmf(true));
  Put(out, "polygons.wmf", MakeWmfWithPolygons(3, 5));
  Put(out, "bitmap.wmf", MakeWmfWithBitmap(bmp));
  Put(out, "bitmap.emf", MakeEmfWithBitmap(bmp));
  return 0;
}
