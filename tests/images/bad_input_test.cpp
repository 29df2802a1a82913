// Damaged picture files: cut anywhere, bytes overwritten, or sizes beyond
// reason. The loader answers with status 7 and a message (or loads what is
// there), never a crash, a hang or a giant allocation.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <random>
#include <string>

#include "built_fixtures.h"
#include "fixtures.h"
#include "metafile_fixtures.h"
#include "platform/graphics/canvas.h"
#include "platform/images/image_error.h"
#include "platform/images/metafile.h"
#include "render/picture_loader.h"

namespace diascope {
namespace {

using testing::ByteVec;
using testing::Made;
using testing::Slurp;
using testing::Write;

std::string Ref() { return "'" + testing::ReferencePng().string() + "'"; }

struct Sample {
  std::string name;  // with the extension it is loaded under
  ByteVec bytes;
};

std::vector<Sample> Samples() {
  std::vector<Sample> s;
  const struct {
    const char* name;
    const char* convert;
  } tool[] = {
      {"s.tga", "-compress RLE tga"},
      {"m.tga", "tga"},
      {"s.tif", "-compress lzw tiff"},
      {"w.tif", "-colorspace Gray -depth 2 -define quantum:polarity=min-is-white tiff"},
      {"s.pcx", "pcx"},
      {"p.pcx", "-type Palette pcx"},
      {"s.sgi", "-compress RLE sgi"},
      {"s.psd", "-type TrueColor psd"},
      {"s.ppm", "ppm"},
      {"s.gif", "gif"},
      {"s.png", "png"},
      {"s.bmp", "bmp3"},
      {"r.bmp", "-type Palette -compress RLE bmp3"},
      {"s.jpg", "jpg"},
      {"p.jpg", "-interlace JPEG jpg"},
      {"s.ico", "ico"},
  };
  for (const auto& t : tool) {
    const std::string file = std::string("bad-") + t.name;
    s.push_back({t.name, Slurp(Made(file, "convert " + Ref() + " " + t.convert + ":{out}"))});
  }
  const auto jpeg = Slurp(Made("bad-o.jpg", "convert -size 16x16 xc:red jpg:{out}"));
  s.push_back({"o.tif", testing::MakeOldJpegTiff(jpeg, 16, 16, 2, 2)});
  s.push_back({"s.rla", testing::MakeRla()});
  s.push_back({"s.cut", testing::MakeCut()});
  s.push_back({"s.cel", testing::MakeAutodesk()});
  s.push_back({"s.psp", testing::MakePsp(5, testing::PspCompression::Rle, true)});
  s.push_back({"l.psp", testing::MakePsp(3, testing::PspCompression::Lz77, false)});
  s.push_back({"s.wmf", testing::MakeWmf()});
  s.push_back({"e.wmf", testing::MakeEmf()});
  const auto bmp = Slurp(Made("bad-dib.bmp", "convert " + Ref() + " -type Palette bmp3:{out}"));
  s.push_back({"b.wmf", testing::MakeWmfWithBitmap(bmp)});
  s.push_back({"be.wmf", testing::MakeEmfWithBitmap(bmp)});
  return s;
}

void ExpectHandled(const std::string& name, const ByteVec& bytes, const std::string& what) {
  TPicture p;
  const auto r = LoadPicture(Write(name, bytes).string(), p);
  ASSERT_TRUE(r.Status == kPictureLoaded || r.Status == kPictureFailed) << what;
  if (r.Status == kPictureFailed) {
    EXPECT_FALSE(r.Message.empty()) << what;
  } else {
    // Whatever was loaded can be used.
    const auto b = p.ToBitmap();
    EXPECT_EQ(b.width(), p.Kind() == GraphicKind::Jpeg ? b.width() : p.Width()) << what;
  }
}

TEST(BadInput, TruncatedAnywhere) {
  for (const Sample& s : Samples()) {
    // Every cut in the first 64 bytes, then every eighth of the file.
    std::vector<size_t> cuts;
    for (size_t n = 0; n < std::min<size_t>(64, s.bytes.size()); ++n) cuts.push_back(n);
    for (int k = 1; k < 8; ++k) cuts.push_back(s.bytes.size() * k / 8);
    cuts.push_back(s.bytes.size() - 1);
    for (size_t n : cuts) {
      const ByteVec cut(s.bytes.begin(), s.bytes.begin() + static_cast<long>(n));
      ExpectHandled("cut-" + s.name, cut, s.name + " cut at " + std::to_string(n));
    }
  }
}

TEST(BadInput, OverwrittenBytes) {
  std::mt19937 rng(1642000);
  for (const Sample& s : Samples()) {
    for (int round = 0; round < 24; ++round) {
      ByteVec bytes = s.bytes;
      const int hits = 1 + static_cast<int>(rng() % 6);
      for (int i = 0; i < hits; ++i) {
        // Mostly in the headers, where sizes and offsets live.
        const size_t span = rng() % 2 ? std::min<size_t>(bytes.size(), 64) : bytes.size();
        bytes[rng() % span] = static_cast<uint8_t>(rng());
      }
      ExpectHandled("hit-" + s.name, bytes, s.name + " round " + std::to_string(round));
    }
  }
}

void Le16(ByteVec& v, size_t at, uint32_t x) {
  v[at] = static_cast<uint8_t>(x);
  v[at + 1] = static_cast<uint8_t>(x >> 8);
}
void Le32(ByteVec& v, size_t at, uint32_t x) {
  Le16(v, at, x & 0xFFFF);
  Le16(v, at + 2, x >> 16);
}
void Be32(ByteVec& v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + i] = static_cast<uint8_t>(x >> (24 - 8 * i));
}
void Be16(ByteVec& v, size_t at, uint32_t x) {
  v[at] = static_cast<uint8_t>(x >> 8);
  v[at + 1] = static_cast<uint8_t>(x);
}

// The offset of the first JPEG start-of-frame marker's height field.
size_t JpegSof(const ByteVec& v) {
  for (size_t i = 2; i + 9 < v.size(); ++i)
    if (v[i] == 0xFF && (v[i + 1] == 0xC0 || v[i + 1] == 0xC2)) return i + 5;
  return 0;
}

TEST(BadInput, AbsurdSizesAreRefusedBeforeDecoding) {
  struct Case {
    const char* name;
    ByteVec bytes;
  };
  std::vector<Case> cases;
  {
    ByteVec tga = Slurp(Made("bad-s.tga", "convert " + Ref() + " -compress RLE tga:{out}"));
    Le16(tga, 12, 65535);
    Le16(tga, 14, 65535);
    cases.push_back({"huge.tga", tga});
    // Uncompressed, its pixels are not all there and no format claims it;
    // its header still speaks for a Targa file.
    tga = Slurp(Made("bad-raw.tga", "convert " + Ref() + " -type TrueColor tga:{out}"));
    ASSERT_EQ(tga[2], 2);
    Le16(tga, 12, 65535);
    Le16(tga, 14, 65535);
    cases.push_back({"huge-raw.tga", tga});
  }
  {
    ByteVec tif = Slurp(Made("bad-s.tif", "convert " + Ref() + " -compress lzw tiff:{out}"));
    for (const uint16_t tag : {256, 257}) testing::SetTiffValue(tif, *testing::FindTiffTag(tif, 0, tag), 40000);
    cases.push_back({"huge.tif", tif});
  }
  {
    ByteVec jpg = Slurp(Made("bad-s.jpg", "convert " + Ref() + " jpg:{out}"));
    const size_t at = JpegSof(jpg);
    ASSERT_NE(at, 0u);
    Be16(jpg, at, 65000);
    Be16(jpg, at + 2, 65000);
    cases.push_back({"huge.jpg", jpg});
  }
  {
    ByteVec bmp = Slurp(Made("bad-s.bmp", "convert " + Ref() + " bmp3:{out}"));
    Le32(bmp, 18, 40000);
    Le32(bmp, 22, 40000);
    cases.push_back({"huge.bmp", bmp});
  }
  {
    // The old core header, with 16-bit sizes.
    ByteVec bmp = Slurp(Made("bad-core.bmp", "convert " + Ref() + " bmp2:{out}"));
    ASSERT_EQ(bmp[14], 12);
    Le16(bmp, 18, 65535);
    Le16(bmp, 20, 65535);
    cases.push_back({"huge-core.bmp", bmp});
  }
  {
    ByteVec png = Slurp(Made("bad-s.png", "convert " + Ref() + " png:{out}"));
    Be32(png, 16, 30000);
    Be32(png, 20, 30000);
    Be32(png, 29, static_cast<uint32_t>(crc32(0, png.data() + 12, 17)));  // keep the header's check sum right
    cases.push_back({"huge.png", png});
  }
  {
    // Only the header of a 30000 x 30000 pixel map.
    ByteVec ppm = Slurp(Made("bad-s.ppm", "convert " + Ref() + " ppm:{out}"));
    const std::string header = "P6\n# big\n30000 30000\n255\n";
    ppm.assign(header.begin(), header.end());
    cases.push_back({"huge.ppm", ppm});
  }
  {
    // The first image's descriptor, not the screen size, is the picture's.
    ByteVec gif = Slurp(Made("bad-s.gif", "convert " + Ref() + " gif:{out}"));
    const uint8_t descriptor[] = {0x2C, 0, 0, 0, 0, 7, 0, 5, 0};
    const auto at = std::search(gif.begin(), gif.end(), std::begin(descriptor), std::end(descriptor));
    ASSERT_NE(at, gif.end());
    const size_t offset = static_cast<size_t>(at - gif.begin());
    Le16(gif, offset + 5, 30000);
    Le16(gif, offset + 7, 30000);
    gif.resize(offset + 12);
    cases.push_back({"huge.gif", gif});
  }
  {
    ByteVec cel = testing::MakeAutodesk();
    Le16(cel, 2, 65535);
    Le16(cel, 4, 65535);
    cases.push_back({"huge.cel", cel});
  }
  {
    ByteVec rla = testing::MakeRla();
    Be16(rla, 10, 32767);            // active window right
    Be16(rla, 14, 32767);            // and top
    rla.resize(740 + 32768 * 4, 0);  // room for the offset table, so the file is still claimed
    cases.push_back({"huge.rla", rla});
  }
  {
    ByteVec psp = testing::MakePsp(5, testing::PspCompression::Rle, false);
    // The image attributes follow the 36-byte header, a 10-byte block
    // header and the chunk's length.
    Le32(psp, 50, 100000);
    Le32(psp, 54, 100000);
    cases.push_back({"huge.psp", psp});
  }
  {
    ByteVec wmf = testing::MakeWmf();
    Le16(wmf, 10, 32767);  // right
    Le16(wmf, 12, 32767);  // bottom
    Le16(wmf, 14, 1);      // one unit an inch
    cases.push_back({"huge.wmf", wmf});
  }
  {
    ByteVec ico = Slurp(Made("bad-s.ico", "convert " + Ref() + " ico:{out}"));
    const uint32_t offset = ico[18] | (ico[19] << 8);
    Le32(ico, offset + 4, 1 << 20);
    Le32(ico, offset + 8, 1 << 21);
    cases.push_back({"huge.ico", ico});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPicture p;
    const auto r = LoadPicture(Write(c.name, c.bytes).string(), p);
    EXPECT_EQ(r.Status, kPictureFailed);
    EXPECT_EQ(r.Message, platform::kPictureTooLarge);
  }
}

TEST(BadInput, MetafilesTooComplexToDraw) {
  TPicture p;
  // 5 x 60000 vertices: more than a slide picture can be made of.
  auto r = LoadPicture(Write("many.wmf", testing::MakeWmfWithPolygons(5, 60000)).string(), p);
  EXPECT_EQ(r.Status, kPictureFailed);
  EXPECT_EQ(r.Message, platform::kMetafileTooComplex);
  r = LoadPicture(Write("some.wmf", testing::MakeWmfWithPolygons(2, 60000)).string(), p);
  EXPECT_EQ(r.Status, kPictureLoaded);
}

// Enhanced metafiles whose rectangles and offsets lie at the ends of the
// 32-bit range: sums and differences of them must neither overflow nor
// reach the drawing as nonsense. Each is refused or drawn; none may trip
// the sanitizers.
TEST(BadInput, MetafileCoordinatesAtTheEndsOfTheRange) {
  const auto bmp = Slurp(Made("emf-range.bmp", "convert " + Ref() + " bmp3:{out}"));
  const ByteVec with_bitmap = testing::MakeEmfWithBitmap(bmp);
  const auto patch = [](ByteVec v, std::initializer_list<std::pair<size_t, uint32_t>> fields) {
    for (const auto& [at, value] : fields)
      for (int i = 0; i < 4; ++i) v[at + i] = static_cast<uint8_t>(value >> (8 * i));
    return v;
  };
  // Window extent of -2^31 and a pen scaled by it, before the end record.
  ByteVec window = testing::MakeEmf();
  {
    ByteVec records;
    for (uint32_t d :
         {9u, 16u, 0x80000000u, 1u, 38u, 28u, 2u, 0u, 5u, 0u, 0u, 37u, 12u, 2u, 27u, 16u, 0u, 0u, 54u, 16u, 5u, 5u})
      testing::Put32(records, d);
    window.insert(window.end() - 20, records.begin(), records.end());
    window = patch(window, {{48, static_cast<uint32_t>(window.size())}});
  }
  struct Case {
    const char* what;
    ByteVec bytes;
    bool loads;
  };
  const Case cases[] = {
      {"bounds reaching 2^31", patch(with_bitmap, {{16, 0x7FFFFFFF}}), true},
      {"bounds from -2^31, no device size", patch(with_bitmap, {{8, 0x80000000}, {72, 0}}), false},
      {"destination at 2^31", patch(with_bitmap, {{112, 0x7FFFFFFF}, {160, 0x7FFFFFFF}}), true},
      {"source from -2^31", patch(with_bitmap, {{124, 0x80000000}, {132, 0x7FFFFFFF}}), true},
      {"frame across the whole range", patch(with_bitmap, {{24, 0x80000000}, {32, 0x7FFFFFFF}}), false},
      {"window extent of -2^31", window, true},
  };
  for (const Case& c : cases) {
    Result<platform::Metafile> m = platform::Metafile::Read(c.bytes);
    EXPECT_EQ(m.ok(), c.loads) << c.what;
    if (!m) continue;
    platform::Bitmap target(48, 32, platform::PixelFormat::pf32bit);
    platform::Canvas canvas(target);
    m->Play(canvas, {0, 0, 48, 32});
    m->Play(canvas, {5, 3, 12, 9});
  }
}

// A run-length coded bitmap of 2^28 pixels takes a few bytes, and a
// metafile keeps every bitmap it holds: together their stated sizes may
// come to no more than one picture's, so a file of such records cannot
// take gigabytes.
TEST(BadInput, MetafileBitmapsTogetherWithinThePictureLimit) {
  using testing::Put16;
  using testing::Put32;
  const auto bmp = Slurp(Made("wmf-sum.bmp", "convert " + Ref() + " bmp3:{out}"));
  const ByteVec one = testing::MakeWmfWithBitmap(bmp);
  TPicture p;
  ASSERT_EQ(LoadPicture(Write("one-bitmap.wmf", one).string(), p).Status, kPictureLoaded);

  ByteVec huge;  // stretched bitmap record: 16384 x 16384, 8-bit run-length coded, ending at once
  Put32(huge, 3 + 2 + 1 + 8 + (40 + 4 + 2) / 2);
  Put16(huge, 0x0F43);
  Put32(huge, 0x00CC0020);
  for (int w : {0, 1, 1, 0, 0, 10, 14, 0, 0}) Put16(huge, static_cast<uint32_t>(w));
  for (uint32_t d : {40u, 16384u, 16384u}) Put32(huge, d);
  Put16(huge, 1);
  Put16(huge, 8);
  for (uint32_t d : {1u, 0u, 0u, 0u, 1u, 0u, 0u}) Put32(huge, d);  // compression .. palette entry
  huge.insert(huge.end(), {0, 1});
  ByteVec two = one;
  two.insert(two.end() - 6, huge.begin(), huge.end());  // before the end record
  const PictureLoadResult r = LoadPicture(Write("two-bitmaps.wmf", two).string(), p);
  EXPECT_EQ(r.Status, kPictureFailed);
  EXPECT_EQ(r.Message, platform::kPictureTooLarge);
}

// A progressive picture is held whole as coefficients before any row comes
// out. One of four components stating 16384 x 16384 pixels (within the
// picture limit) would have libjpeg take 2 GiB for a file of a few hundred
// bytes; it is refused as too large instead, at any drawing size.
TEST(BadInput, ProgressiveJpegWorkMemoryIsLimited) {
  ByteVec jpg =
      Slurp(Made("cmyk-progressive.jpg", "convert -size 16x16 xc:red -colorspace CMYK -interlace JPEG jpg:{out}"));
  size_t sof = 2;
  while (sof + 9 < jpg.size() && !(jpg[sof] == 0xFF && jpg[sof + 1] == 0xC2)) ++sof;
  ASSERT_LT(sof + 9, jpg.size());
  ASSERT_EQ(jpg[sof + 9], 4);                                               // components
  for (size_t at : {sof + 5, sof + 7}) jpg[at] = 0x40, jpg[at + 1] = 0x00;  // 16384 high and wide
  const auto path = Write("huge-progressive.jpg", jpg).string();
  for (const TSize drawn : {TSize{}, TSize{64, 48}}) {
    TPicture p;
    const PictureLoadResult r = LoadPicture(path, p, drawn);
    EXPECT_EQ(r.Status, kPictureFailed);
    EXPECT_EQ(r.Message, platform::kPictureTooLarge);
  }
}

// A polyline of thousands of points drawn with a pen far wider than the
// picture: every segment covers the whole rectangle. Drawing it must cost
// the rectangle's rows a segment, not the pen's width times the segment's
// steps (which took minutes for a file of 64 KB).
TEST(BadInput, WidePenPolylinesDrawIntoASmallRectangle) {
  using testing::Put16;
  using testing::Put32;
  ByteVec body;
  const auto record = [&](uint16_t function, std::initializer_list<int> words) {
    Put32(body, static_cast<uint32_t>(3 + words.size()));
    Put16(body, function);
    for (int w : words) Put16(body, static_cast<uint32_t>(w) & 0xFFFF);
  };
  record(0x020B, {0, 0});               // window origin
  record(0x020C, {1, 1});               // window extent: one unit
  record(0x02FA, {0, 30000, 0, 0, 0});  // solid black pen, 30000 units wide
  record(0x012D, {0});                  // select it
  const int points = 16000;
  Put32(body, static_cast<uint32_t>(3 + 1 + 2 * points));
  Put16(body, 0x0325);  // polyline
  Put16(body, points);
  for (int i = 0; i < points; ++i) {
    Put16(body, static_cast<uint32_t>(i % 2));
    Put16(body, static_cast<uint32_t>(i % 2));
  }
  record(0x0000, {});
  ByteVec wmf;
  for (uint32_t word : {1u, 9u, 0x300u}) Put16(wmf, word);
  Put32(wmf, static_cast<uint32_t>((18 + body.size()) / 2));
  Put16(wmf, 0);
  Put32(wmf, 0);
  Put16(wmf, 0);
  wmf.insert(wmf.end(), body.begin(), body.end());

  TPicture p;
  ASSERT_EQ(LoadPicture(Write("wide-pen.wmf", wmf).string(), p).Status, kPictureLoaded);
  platform::Bitmap target(48, 32, platform::PixelFormat::pf32bit);
  for (int y = 0; y < 32; ++y) std::fill_n(target.row32(y), 48, 0xFFFFFFu);
  platform::Canvas canvas(target);
  p.StretchDraw(canvas, {4, 2, 44, 30});
  p.StretchDraw(canvas, {-3000, -2000, 30000, 20000});
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 48; ++x) ASSERT_EQ(target.row32(y)[x] & 0xFFFFFF, 0u) << x << "," << y;
}

}  // namespace
}  // namespace diascope
