// Loading slide pictures: the kinds by extension, the content test before
// the readers by kind, every row of the failure table, the built-in readers
// on real files, the holder's drawing, and damaged files.
#include "render/picture_loader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>

#include "built_fixtures.h"
#include "document/slide.h"
#include "fixtures.h"
#include "metafile_fixtures.h"
#include "platform/graphics/bmp_reader.h"
#include "platform/graphics/canvas.h"
#include "platform/images/image_error.h"
#include "platform/images/jpeg_reader.h"
#include "platform/images/pack_format.h"
#include "platform/system/message_box.h"
#include "render/picture_extension.h"

namespace diascope {
namespace {

using platform::Bitmap;
using platform::PackFormat;
using testing::Made;
using testing::ReferencePng;
using testing::Slurp;
using testing::Write;

// Quoted for the shell, so that the path stays one argument inside the longer convert commands
// built around it.
std::string Ref() { return "'" + ReferencePng().string() + "'"; }
// The top byte is masked off, so whatever a reader leaves there cannot fail a comparison. What
// remains reads 0xRRGGBB: pure red is 0xFF0000.
uint32_t Rgb(const Bitmap& b, int x, int y) { return b.row32(y)[x] & 0xFFFFFF; }

// The size is asserted before a pixel is read, which keeps the row reads inside the bitmap. A
// failed ASSERT here leaves only this helper: the calling test is marked failed but carries on
// with its next statement.
void ExpectReference(const Bitmap& b) {
  ASSERT_EQ(b.width(), 7);
  ASSERT_EQ(b.height(), 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) ASSERT_EQ(Rgb(b, x, y), testing::ReferencePixel(x, y)) << x << "," << y;
}

// --- kinds by extension ------------------------------------------------------

TEST(ClassifyPictureExtension, EveryTableEntryIsItsPosition) {
  // A kind is nothing more than an index into kPictureExtensions, so the expected value is the
  // loop counter itself.
  for (int kind = 0; kind < kPictureExtensionCount; ++kind) {
    const std::string ext(kPictureExtensions[kind]);
    const auto got = ClassifyPictureExtension("C:\\pics\\slide." + ext);
    // The three program kinds hold places in the table, yet the classifier gives no kind for them.
    if (kind == kPictureKindExe || kind == kPictureKindDll || kind == kPictureKindScr) {
      EXPECT_FALSE(got) << ext;
    } else {
      EXPECT_EQ(got, kind) << ext;
    }
  }
  // The loop above would still pass if the table were reordered, since both sides would move
  // together. These fixed numbers pin the start, the middle and the end of it, and show that a
  // bare extension without a dot is accepted.
  EXPECT_EQ(ClassifyPictureExtension("bmp"), 0);
  EXPECT_EQ(ClassifyPictureExtension("avi"), 30);
  EXPECT_EQ(ClassifyPictureExtension("cel"), 52);
}

// The text after the last dot counts, and only if no folder separator follows that dot:
// "c:\a.jpg\b.gif" is 5 (gif), while "C:\v1.2\photo" has no kind. A name without dot or folder is
// looked up whole, so "TIFF" gives 29 and "photo" nothing. The four-letter spellings share the
// number of the short ones, 3 for jpeg and 29 for tiff.
TEST(ClassifyPictureExtension, CaseAliasesDotsAndFolders) {
  struct Case {
    const char* name;
    // An empty optional, written {} below, means that the name has no kind.
    std::optional<uint8_t> kind;
  } cases[] = {
      {"photo.JPG", 3},
      {"photo.jpeg", 3},
      {"photo.JPEG", 3},
      {".jpeg", 3},
      {"scan.tiff", 29},
      {"TIFF", 29},
      {".Bmp", 0},
      {"a.b.png", 25},
      {"C:\\v1.2\\photo", {}},
      {"/home/x.y/photo", {}},
      {"D:photo", {}},
      {"photo", {}},
      {"", {}},
      {"photo.", {}},
      {"setup.EXE", {}},
      {"x.dll", {}},
      {"x.scr", {}},
      {"x.txt", {}},
      {"..jpg", 3},
      {"c:\\a.jpg\\b.gif", 5},
  };
  for (const Case& c : cases) EXPECT_EQ(ClassifyPictureExtension(c.name), c.kind) << c.name;
}

// Each kind is counted once, so the four totals add up to the table: 33 + 1 + 16 + 3 = 53, which
// agrees with "cel" at index 52 being the last. Adding an extension means changing one of these
// totals.
TEST(ClassifyPictureExtension, ClassesHoldTheirKinds) {
  int still = 0, movie = 0, unsupported = 0, refused = 0;
  for (int kind = 0; kind < kPictureExtensionCount; ++kind) {
    // Counted apart and not passed on to ClassOfPictureKind, because the classifier never hands
    // out these kinds.
    if (kind == kPictureKindExe || kind == kPictureKindDll || kind == kPictureKindScr) {
      ++refused;
      continue;
    }
    switch (ClassOfPictureKind(static_cast<uint8_t>(kind))) {
      case PictureClass::StillImage: ++still; break;
      case PictureClass::Movie: ++movie; break;
      case PictureClass::Unsupported: ++unsupported; break;
    }
  }
  EXPECT_EQ(still, 33);
  EXPECT_EQ(movie, 1);
  EXPECT_EQ(unsupported, 16);
  EXPECT_EQ(refused, 3);
  // Sixteen names, as many as the unsupported total above, so together the two checks leave no
  // room for another unsupported kind. The dereference relies on each name having a kind.
  for (const char* ext :
       {"jif", "wpg", "art", "cur", "emf", "gem", "hrz", "iff", "img", "lbm", "mac", "msp", "pnm", "ras", "mov", "ani"})
    EXPECT_EQ(ClassOfPictureKind(*ClassifyPictureExtension(ext)), PictureClass::Unsupported) << ext;
}

// Only the name is looked at, for no such files are made here. A mov is a film too, but its kind
// is in the unsupported class, so the slide does not count as a movie slide.
TEST(IsMovieSlide, ByThePictureFileExtension) {
  TSlide slide(nullptr);
  slide.FileName = "C:\\show\\clip.AVI";
  EXPECT_TRUE(IsMovieSlide(slide));
  slide.FileName = "C:\\show\\clip.mov";
  EXPECT_FALSE(IsMovieSlide(slide));
  slide.FileName = "";
  EXPECT_FALSE(IsMovieSlide(slide));
}

// --- the failure table ---------------------------------------------------------

TEST(LoadPicture, MissingFile) {
  // The same holder serves all the calls of this test; as none of them succeeds, it has nothing to
  // lose between them.
  TPicture p;
  const std::string name = (testing::ScratchDir() / "missing" / "a.bmp").string();
  const auto r = LoadPicture(name, p);
  EXPECT_EQ(r.Status, kPictureFailed);
  EXPECT_EQ(r.Message, "File " + name + " is not available.");
  EXPECT_TRUE(p.Empty());
  // A folder is not a file.
  EXPECT_EQ(LoadPicture(testing::ScratchDir().string(), p).Status, kPictureFailed);
  // Existence is asked before the extension: missing files of kinds that
  // would be refused, silently or not, and an empty name are reported too.
  for (const std::string& missing : {(testing::ScratchDir() / "missing" / "a.txt").string(),
                                     (testing::ScratchDir() / "missing" / "setup.exe").string(),
                                     (testing::ScratchDir() / "missing" / "clip.mov").string(),
                                     (testing::ScratchDir() / "missing" / "clip.avi").string(), std::string()}) {
    // For the empty name the message is still built the same way, with nothing between its two
    // spaces: "File  is not available."
    const auto m = LoadPicture(missing, p);
    EXPECT_EQ(m.Status, kPictureFailed) << missing;
    EXPECT_EQ(m.Message, "File " + missing + " is not available.");
  }
}

// The bytes are a good PNG, which would load under a picture extension such as bmp. That they are
// refused here shows that a name without a kind stops the load before the content is asked.
TEST(LoadPicture, NotRecognisedGivesStatusTwoAndNoMessage) {
  const auto png = Slurp(ReferencePng());
  for (const char* name : {"picture.txt", "setup.exe", "library.dll", "saver.scr", "noextension"}) {
    TPicture p;
    const auto r = LoadPicture(Write(name, png).string(), p);
    EXPECT_EQ(r.Status, kPictureNotLoaded) << name;
    EXPECT_EQ(r.Message, "") << name;
    EXPECT_TRUE(p.Empty());
  }
}

// Again the content is a readable PNG, so the refusal comes from the kind alone. Unlike names
// without a kind, these give the failed status and a message naming the file.
TEST(LoadPicture, KnownButUnsupportedKinds) {
  const auto png = Slurp(ReferencePng());
  for (const char* name : {"clip.mov", "pointer.cur", "drawing.emf", "x.lbm"}) {
    TPicture p;
    const std::string file = Write(name, png).string();
    const auto r = LoadPicture(file, p);
    EXPECT_EQ(r.Status, kPictureFailed) << name;
    EXPECT_EQ(r.Message, platform::application_title() + " does not recognize the format of " + file);
  }
}

TEST(LoadPicture, ReaderFailureGivesItsOwnText) {
  TPicture p;
  // The two letters of a bitmap file followed by three bytes: far too short for a header, so the
  // bitmap reader fails and its text reaches the caller unchanged.
  auto r = LoadPicture(Write("broken.bmp", {'B', 'M', 1, 2, 3}).string(), p);
  EXPECT_EQ(r.Status, kPictureFailed);
  EXPECT_EQ(r.Message, platform::kBitmapImageIsNotValid);
  // A JPEG start marker and the head of a segment that ends before its contents. The wording is
  // left open here; only the presence of a message is required.
  r = LoadPicture(Write("broken.jpg", {0xFF, 0xD8, 0xFF, 0xE0, 0, 3}).string(), p);
  EXPECT_EQ(r.Status, kPictureFailed);
  EXPECT_FALSE(r.Message.empty());
  // A JPEG cut short is refused rather than shown half gray.
  auto jpg = Slurp(Made("cut.jpg", "convert -size 64x64 gradient:red-blue jpg:{out}"));
  // Keeping the front half leaves the start of the file intact, so the JPEG reader gets under way
  // and runs out of data later.
  jpg.resize(jpg.size() / 2);
  r = LoadPicture(Write("half.jpg", jpg).string(), p);
  EXPECT_EQ(r.Status, kPictureFailed);
  EXPECT_EQ(r.Message, platform::kJpegTruncated);
  // Four bytes cannot hold even the smallest metafile header, which takes 18.
  r = LoadPicture(Write("broken.wmf", {1, 2, 3, 4}).string(), p);
  EXPECT_EQ(r.Status, kPictureFailed);
  EXPECT_EQ(r.Message, platform::kMetafileNotValid);
  // An icon directory that promises one image and ends before the entry describing it.
  r = LoadPicture(Write("broken.ico", {0, 0, 1, 0, 1, 0}).string(), p);
  EXPECT_EQ(r.Status, kPictureFailed);
  EXPECT_EQ(r.Message, platform::kIconNotValid);
  // A pack reader's failure: the Targa header is whole, its runs cut short.
  auto tga = Slurp(Made("fail.tga", "convert " + Ref() + " -compress RLE tga:{out}"));
  // IsTarga must still accept the shortened file, which the assertion below checks. Otherwise the
  // load would fail, or go elsewhere, without ever reaching the pack reader whose failure is
  // wanted here.
  tga.resize(tga.size() - 8);
  ASSERT_TRUE(platform::IsTarga(tga));
  r = LoadPicture(Write("fail2.tga", tga).string(), p);
  EXPECT_EQ(r.Status, kPictureFailed);
  EXPECT_FALSE(r.Message.empty());
}

// --- content before extension --------------------------------------------------

TEST(LoadPicture, ContentDecidesBeforeTheExtension) {
  // The bmp extension lets the file past the check by name, but the pack recognisers are asked
  // before the bitmap reader. Both the format reported and the kind of graphic held show which of
  // them did the work.
  const auto png = Slurp(ReferencePng());
  TPicture p;
  auto r = LoadPicture(Write("really-png.bmp", png).string(), p);
  EXPECT_EQ(r.Status, kPictureLoaded);
  EXPECT_EQ(r.Format, PackFormat::PNG);
  EXPECT_EQ(p.Kind(), GraphicKind::Pack);
  ExpectReference(p.ToBitmap());

  // Bitmap data named png: no format claims it and kind png has no reader
  // of its own, so nothing is loaded, successfully.
  const auto bmp = Slurp(Made("ref.bmp", "convert " + Ref() + " bmp3:{out}"));
  // A loaded status therefore does not promise a picture: callers that need one have to ask
  // Empty() as well.
  TPicture q;
  r = LoadPicture(Write("really-bmp.png", bmp).string(), q);
  EXPECT_EQ(r.Status, kPictureLoaded);
  EXPECT_EQ(r.Message, "");
  EXPECT_TRUE(q.Empty());
  EXPECT_EQ(q.Width(), 0);
  // Not even absurd sizes in that bitmap header count: no reader looks at it.
  auto huge = bmp;
  // Offsets 18 and 22 are the width and the height in a Windows bitmap header. Setting the third
  // byte of each turns a width of 7 into 7 + 0x7F0000 = 8323079, a size that a bitmap reader would
  // have to deal with if it were called.
  for (size_t at : {18, 22}) huge[at + 2] = 0x7F;
  r = LoadPicture(Write("huge-bmp.png", huge).string(), q);
  EXPECT_EQ(r.Status, kPictureLoaded);
  EXPECT_EQ(r.Message, "");
  EXPECT_TRUE(q.Empty());

  // A Targa named .pcx is a Targa.
  const auto tga = Slurp(Made("ref.tga", "convert " + Ref() + " -orient TopLeft tga:{out}"));
  // The holder, still empty after the loads above, is filled by this one.
  r = LoadPicture(Write("targa.pcx", tga).string(), q);
  EXPECT_EQ(r.Format, PackFormat::Targa);
  ExpectReference(q.ToBitmap());
}

// --- built-in kinds from real files ----------------------------------------------

TEST(BuiltInKinds, WindowsBitmapsOfEveryDepthAndCoding) {
  struct Case {
    const char* name;
    std::string command;
  } cases[] = {
      {"24.bmp", "convert " + Ref() + " -type TrueColor bmp3:{out}"},
      {"32.bmp", "convert " + Ref() + " -alpha on -type TrueColorAlpha bmp:{out}"},
      {"8.bmp", "convert " + Ref() + " -type Palette bmp3:{out}"},
      {"rle8.bmp", "convert " + Ref() + " -type Palette -compress RLE bmp3:{out}"},
      {"565.bmp", "convert " + Ref() + " -define bmp:subtype=RGB565 bmp:{out}"},
      {"555.bmp", "convert " + Ref() + " -define bmp:subtype=RGB555 bmp:{out}"},
      {"v2.bmp", "convert " + Ref() + " bmp2:{out}"},
  };
  // All these files must give exactly the same pixels. That works even at 5 and 6 bits a channel
  // because the reference uses only channel values of 0 and 255: the reader has to widen 31 to
  // 255, where a plain shift by three would give 248 and fail.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPicture p;
    const auto r = LoadPicture(Made(c.name, c.command).string(), p);
    ASSERT_EQ(r.Status, kPictureLoaded) << r.Message;
    EXPECT_EQ(p.Kind(), GraphicKind::Bitmap);
    ExpectReference(p.ToBitmap());
  }
  // 1 bit a pixel: black and white.
  TPicture p;
  ASSERT_EQ(LoadPicture(Made("1.bmp", "convert " + Ref() + " -monochrome bmp3:{out}").string(), p).Status,
            kPictureLoaded);
  const Bitmap b = p.ToBitmap();
  // How the coloured rows fall to black or white is up to the tool, so only the bottom row, white
  // in the reference, is checked.
  for (int x = 0; x < 7; ++x) EXPECT_EQ(Rgb(b, x, 4), 0xFFFFFFu);
}

// Rows stored top first and 4-bit run-length coding, which the tools here do
// not write: made from a real 24-bit file and a hand-coded run list.
TEST(BuiltInKinds, TopDownAndRle4Bitmaps) {
  auto bmp = Slurp(Made("td.bmp", "convert " + Ref() + " -type TrueColor bmp3:{out}"));
  // Two bytes of the pixel offset are enough, as the header and palette stay well below 64 KB.
  const uint32_t offset = bmp[10] | (bmp[11] << 8), stride = 24;  // 7 * 3 padded to 24
  std::vector<uint8_t> flipped(bmp.begin(), bmp.begin() + offset);
  // The file stores the bottom row first, so stored row 4 is the top of the picture. Copying from
  // row 4 down to row 0 puts the top row first.
  for (int row = 4; row >= 0; --row)
    flipped.insert(flipped.end(), bmp.begin() + offset + row * stride, bmp.begin() + offset + (row + 1) * stride);
  // A negative height is how a bitmap header says that its rows run from the top. Without it the
  // flipped rows would be shown upside down.
  const int32_t minus5 = -5;
  std::memcpy(flipped.data() + 22, &minus5, 4);
  TPicture p;
  ASSERT_EQ(LoadPicture(Write("topdown.bmp", flipped).string(), p).Status, kPictureLoaded);
  ExpectReference(p.ToBitmap());

  using testing::Put16;
  using testing::Put32;
  // The size of the whole file, the field after the two letters, is left zero, so the load must
  // not depend on it.
  std::vector<uint8_t> rle = {'B', 'M'};
  Put32(rle, 0);
  Put32(rle, 0);
  // Where the pixels start: file header, info header and 16 palette entries of four bytes, 14 + 40
  // + 64 = 118. It must agree with what is appended below.
  Put32(rle, 14 + 40 + 16 * 4);
  Put32(rle, 40);
  Put32(rle, 7);
  Put32(rle, 5);
  Put16(rle, 1);
  Put16(rle, 4);
  Put32(rle, 2);  // RLE4
  // The image size may stay zero; the run list ends with its own mark instead. Then come the two
  // resolutions, the number of colours used (16) and the number of important ones.
  Put32(rle, 0);
  Put32(rle, 0);
  Put32(rle, 0);
  Put32(rle, 16);
  Put32(rle, 0);
  const uint32_t palette[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
  // Stored low byte first, a value 0xRRGGBB lands in the blue, green, red, zero order of a bitmap
  // palette. Entries 4 to 15 are black and no run uses them.
  for (int i = 0; i < 16; ++i) Put32(rle, i < 4 ? palette[i] : 0);
  // Bottom row (white): a run of 7 of index 3. Other rows: 3 x red, 2 x
  // green as an absolute run, 2 x blue.
  rle.insert(rle.end(), {7, 0x33, 0, 0});
  // After a zero, the 4 counts pixels and not bytes: 0x11 and 0x22 hold the indexes 1, 1, 2, 2 for
  // columns 3 to 6, and two bytes need no padding. The run {2, 0x22} then begins at column 7, past
  // the right edge, and must leave no mark. The pair 0, 0 ends the row.
  for (int y = 0; y < 4; ++y) rle.insert(rle.end(), {3, 0x00, 0, 4, 0x11, 0x22, 2, 0x22, 0, 0});
  // The end-of-bitmap mark.
  rle.insert(rle.end(), {0, 1});
  TPicture q;
  const auto r = LoadPicture(Write("rle4.bmp", rle).string(), q);
  ASSERT_EQ(r.Status, kPictureLoaded) << r.Message;
  ExpectReference(q.ToBitmap());
}

// OS/2 2.x headers, which the tools here do not write: the whole 64-byte
// header, and the 16-byte one that stops after the bit count (the fields
// after it zero). Made from real Windows files by rewriting the header;
// palette entries are four bytes in both.
TEST(BuiltInKinds, Os2BitmapHeaders) {
  for (const char* type : {"Palette", "TrueColor"}) {
    const auto windows = Slurp(Made(std::string("os2-") + type + ".bmp",
                                    "convert " + Ref() + " -type " + type + " -compress none bmp3:{out}"));
    // The fixed offsets below, such as 54 for the start of the palette, hold only for a 40-byte
    // info header, so this is made sure of first.
    ASSERT_EQ(windows[14], 40);
    const uint32_t offset = windows[10] | (windows[11] << 8);
    for (const uint32_t header : {16u, 64u}) {
      SCOPED_TRACE(std::string(type) + " " + std::to_string(header));
      std::vector<uint8_t> info(windows.begin() + 14, windows.begin() + 14 + 40);
      // Cuts the header to 16 bytes or lengthens it to 64 with zeros. The first 16 bytes hold the
      // header size, width, height, planes and bit count, and these mean the same in all three
      // headers.
      info.resize(header, 0);
      info[0] = static_cast<uint8_t>(header);
      std::vector<uint8_t> os2(windows.begin(), windows.begin() + 14);
      os2.insert(os2.end(), info.begin(), info.end());
      os2.insert(os2.end(), windows.begin() + 54, windows.begin() + offset);  // the palette
      // Without a count of colours used, the short header has a palette of
      // every colour its bit count allows.
      const unsigned bits = windows[28];
      // At 8 bits the full palette is 256 * 4 = 1024 bytes, and offset - 54 bytes of it are there
      // already. With 4 entries in the file that is 16 bytes, so 1008 zeros follow.
      size_t padding = 0;
      if (header == 16 && bits <= 8) padding = (size_t{1} << bits) * 4 - (offset - 54);
      os2.insert(os2.end(), padding, 0);
      os2.insert(os2.end(), windows.begin() + offset, windows.end());  // the pixels
      // The pixels move by the change in header size plus the padding. From an offset of 54
      // without a palette this gives 30 for the short header and 78 for the long one; at 8 bits
      // the short header always gives 14 + 16 + 1024 = 1054.
      const uint32_t moved = static_cast<uint32_t>(offset - 40 + header + padding);
      for (int i = 0; i < 4; ++i) os2[10 + i] = static_cast<uint8_t>(moved >> (8 * i));
      TPicture p;
      const auto r = LoadPicture(Write(std::string("os2-") + type + std::to_string(header) + ".bmp", os2).string(), p);
      ASSERT_EQ(r.Status, kPictureLoaded) << r.Message;
      ExpectReference(p.ToBitmap());
      // Only the long header has a coding field, at 14 + 16 in the file. Behind a 16-byte header
      // that same place already belongs to the palette or the pixels.
      if (header == 64) {
        // OS/2's coding 3 is Huffman, not the Windows bit fields: refused.
        os2[14 + 16] = 3;
        TPicture q;
        EXPECT_EQ(LoadPicture(Write("os2-huffman.bmp", os2).string(), q).Message, platform::kBitmapImageIsNotValid);
      }
    }
  }
}

TEST(BuiltInKinds, JpegDecodesAtLoadTime) {
  TPicture p;
  // Full quality and colour stored for every pixel keep the loss small; with the usual halved
  // colour, bands two and three pixels wide would bleed into each other.
  const auto file = Made("ref.jpg", "convert " + Ref() + " -quality 100 -sampling-factor 1x1 jpg:{out}");
  ASSERT_EQ(LoadPicture(file.string(), p).Status, kPictureLoaded);
  ASSERT_EQ(p.Kind(), GraphicKind::Jpeg);
  const Bitmap b = p.ToBitmap();
  ASSERT_EQ(b.width(), 7);
  ASSERT_EQ(b.height(), 5);
  // Lossy: near the reference colours.
  const auto near = [](uint32_t a, uint32_t b) {
    // Compares the three channels one at a time, allowing each a difference of 40 out of 255. Red
    // against blue already differs by 255 in the lowest byte and fails.
    for (int s = 0; s < 24; s += 8)
      if (std::abs(static_cast<int>((a >> s) & 0xFF) - static_cast<int>((b >> s) & 0xFF)) > 40) return false;
    return true;
  };
  EXPECT_TRUE(near(Rgb(b, 0, 0), 0xFF0000)) << std::hex << Rgb(b, 0, 0);
  EXPECT_TRUE(near(Rgb(b, 6, 0), 0x0000FF)) << std::hex << Rgb(b, 6, 0);
  // The upper-case and four-letter names are JPEG too.
  for (const char* name : {"photo.JPG", "photo.jpeg", "photo.JPEG"}) {
    TPicture q;
    EXPECT_EQ(LoadPicture(Write(name, Slurp(file)).string(), q).Status, kPictureLoaded);
    EXPECT_EQ(q.Kind(), GraphicKind::Jpeg) << name;
  }
}

// The picture is decoded at the strongest reduction that still covers the drawn size in both
// directions. At 1/8 the picture is 100 x 75, enough for {100, 75}, but {101, 75} is one pixel
// wider and gets 1/4. In {401, 1} the width alone rules out 1/2, which gives 400. Without a drawn
// size, or with one larger than the picture, it is decoded whole.
TEST(BuiltInKinds, JpegScalesToTheDrawnSize) {
  const auto file = Made("big.jpg", "convert -size 800x600 gradient:red-blue jpg:{out}").string();
  struct Case {
    TSize drawn;
    int denom, width, height;
  } cases[] = {
      {{}, 1, 800, 600},       {{100, 75}, 8, 100, 75},   {{101, 75}, 4, 200, 150}, {{400, 300}, 2, 400, 300},
      {{401, 1}, 1, 800, 600}, {{800, 600}, 1, 800, 600}, {{1, 1}, 8, 100, 75},     {{2000, 2000}, 1, 800, 600},
  };
  for (const Case& c : cases) {
    TPicture p;
    ASSERT_EQ(LoadPicture(file, p, c.drawn).Status, kPictureLoaded);
    // The cast is unchecked and relies on the jpg file having been loaded as a TJPEGImage.
    const auto* jpeg = static_cast<const TJPEGImage*>(p.Graphic());
    EXPECT_EQ(jpeg->ScaleDenominator(), c.denom) << c.drawn.Width << "x" << c.drawn.Height;
    EXPECT_EQ(jpeg->decoded().width(), c.width);
    EXPECT_EQ(jpeg->decoded().height(), c.height);
    // The picture keeps its own size whatever it was decoded at.
    EXPECT_EQ(p.Width(), 800);
    EXPECT_EQ(p.Height(), 600);
  }
  // Rounding up: 1/8 of 801 is 101 pixels.
  EXPECT_EQ(platform::JpegScaleFor(801, 601, {101, 76}), 8);
  // 601 / 8 rounds up to 76 rows, so a height of 77 is the first that needs the next larger size.
  EXPECT_EQ(platform::JpegScaleFor(801, 601, {101, 77}), 4);
}

TEST(BuiltInKinds, IconDrawnAtItsOwnSizeWithTransparency) {
  const auto file = Made("dot.ico",
                         "convert -size 6x4 xc:none -fill red -draw 'point 1,1' -fill lime -draw 'point 4,2' "
                         "PNG32:- | convert - ico:{out}");
  TPicture p;
  const auto r = LoadPicture(file.string(), p);
  ASSERT_EQ(r.Status, kPictureLoaded) << r.Message;
  ASSERT_EQ(p.Kind(), GraphicKind::Icon);
  EXPECT_EQ(p.Width(), 6);
  EXPECT_EQ(p.Height(), 4);
  Bitmap canvas_bitmap(20, 20);
  platform::Canvas canvas(canvas_bitmap);
  // Blue occurs nowhere in the icon, so a blue pixel after drawing means that the icon left it
  // alone.
  canvas.Brush.Color = RGB(0, 0, 255);
  canvas.FillRect({0, 0, 20, 20});
  p.StretchDraw(canvas, {2, 3, 20, 20});  // a larger rectangle does not stretch it
  // The icon's corner goes to (2, 3), so its red point at (1, 1) lands on (3, 4) and its lime
  // point at (4, 2) on (6, 5).
  EXPECT_EQ(Rgb(canvas_bitmap, 3, 4), 0xFF0000u);
  EXPECT_EQ(Rgb(canvas_bitmap, 6, 5), 0x00FF00u);
  EXPECT_EQ(Rgb(canvas_bitmap, 2, 3), 0x0000FFu);    // transparent
  EXPECT_EQ(Rgb(canvas_bitmap, 15, 15), 0x0000FFu);  // beyond its own size
  const Bitmap copy = p.ToBitmap();
  EXPECT_EQ(Rgb(copy, 1, 1), 0xFF0000u);
  EXPECT_EQ(Rgb(copy, 0, 0), 0xFFFFFFu);  // copied on a white ground

  // Several sizes: the one nearest the standard 32 x 32. A 256 x 256 image
  // is stored as PNG.
  for (const auto& [name, command, size] :
       {std::tuple{"multi.ico", "convert -size 48x48 xc:red -define icon:auto-resize=48,32,16 ico:{out}", 32},
        std::tuple{"png.ico", "convert -size 256x256 xc:red ico:{out}", 256}}) {
    TPicture icon;
    ASSERT_EQ(LoadPicture(Made(name, command).string(), icon).Status, kPictureLoaded) << name;
    EXPECT_EQ(icon.Width(), size);
    // The middle pixel is enough, as both icons are red all over.
    EXPECT_EQ(Rgb(icon.ToBitmap(), size / 2, size / 2), 0xFF0000u);
  }

  // An opaque icon made from the reference.
  TPicture q;
  ASSERT_EQ(LoadPicture(Made("ref.ico", "convert " + Ref() + " ico:{out}").string(), q).Status, kPictureLoaded);
  ExpectReference(q.ToBitmap());
}

// Both forms of the file, with and without the placeable header, must give the same size and the
// same drawing.
TEST(BuiltInKinds, MetafilePlayedIntoItsRectangleAtThatSize) {
  for (bool placeable : {true, false}) {
    SCOPED_TRACE(placeable);
    TPicture p;
    const auto r = LoadPicture(Write("drawing.wmf", testing::MakeWmf(placeable)).string(), p);
    ASSERT_EQ(r.Status, kPictureLoaded) << r.Message;
    ASSERT_EQ(p.Kind(), GraphicKind::Metafile);
    EXPECT_EQ(p.Width(), 100);
    EXPECT_EQ(p.Height(), 50);
    Bitmap target(300, 120);
    platform::Canvas canvas(target);
    canvas.Brush.Color = clWhite;
    canvas.FillRect({0, 0, 300, 120});
    // The rectangle is 200 x 100 for a drawing of 100 x 50, so a point (x, y) goes to (50 + 2x, 10
    // + 2y). The red half ends at 50 + 2 * 50 = 150, and the checks at 145 and 155 lie on either
    // side of it.
    p.StretchDraw(canvas, {50, 10, 250, 110});  // twice its size
    EXPECT_EQ(Rgb(target, 52, 12), 0xFF0000u);
    EXPECT_EQ(Rgb(target, 145, 100), 0xFF0000u);  // left half of the rectangle
    EXPECT_EQ(Rgb(target, 155, 100), 0xFFFFFFu);
    EXPECT_EQ(Rgb(target, 40, 50), 0xFFFFFFu);   // outside the rectangle
    EXPECT_EQ(Rgb(target, 200, 60), 0x000000u);  // the line at y = 25 -> 10 + 50
    // Just below the line: even at twice the size it must not reach this far down.
    EXPECT_EQ(Rgb(target, 200, 62), 0xFFFFFFu);
    const Bitmap own = p.ToBitmap();
    ASSERT_EQ(own.width(), 100);
    EXPECT_EQ(Rgb(own, 10, 10), 0xFF0000u);
    EXPECT_EQ(Rgb(own, 75, 25), 0x000000u);
    EXPECT_EQ(Rgb(own, 75, 10), 0xFFFFFFu);
  }
  // Enhanced data in a .wmf file is a metafile too. Its frame is what fills
  // the rectangle, so a drawing that covers only part of the frame keeps
  // its place in it.
  for (bool margin : {false, true}) {
    SCOPED_TRACE(margin);
    TPicture e;
    ASSERT_EQ(LoadPicture(Write("enhanced.wmf", testing::MakeEmf(margin)).string(), e).Status, kPictureLoaded);
    EXPECT_EQ(e.Width(), 100);
    EXPECT_EQ(e.Height(), 50);
    // The green begins close to the middle, between x = 47 and x = 52, with or without the margin.
    // If the drawn area were stretched instead of the frame, the green would spread over the left
    // half and (25, 25) would not be white.
    const Bitmap own = e.ToBitmap();
    EXPECT_EQ(Rgb(own, 75, 25), 0x00FF00u);
    EXPECT_EQ(Rgb(own, 52, 25), 0x00FF00u);
    EXPECT_EQ(Rgb(own, 25, 25), 0xFFFFFFu);
    EXPECT_EQ(Rgb(own, 47, 25), 0xFFFFFFu);
    Bitmap target(200, 100);
    platform::Canvas canvas(target);
    canvas.Brush.Color = clWhite;
    canvas.FillRect({0, 0, 200, 100});
    e.StretchDraw(canvas, {0, 0, 200, 100});
    // The same edge at twice the size: 95 and 105 correspond to 47.5 and 52.5 in the drawing.
    EXPECT_EQ(Rgb(target, 95, 50), 0xFFFFFFu);
    EXPECT_EQ(Rgb(target, 105, 50), 0x00FF00u);
  }
}

TEST(BuiltInKinds, MetafileBitmapsAreStretchedIntoPlace) {
  const auto bmp = Slurp(Made("ref.bmp", "convert " + Ref() + " bmp3:{out}"));
  // Both files are named wmf, so the reader tells the two metafile types apart by their content.
  for (const auto& bytes : {testing::MakeWmfWithBitmap(bmp), testing::MakeEmfWithBitmap(bmp)}) {
    TPicture p;
    const auto r = LoadPicture(Write("bitmap.wmf", bytes).string(), p);
    ASSERT_EQ(r.Status, kPictureLoaded) << r.Message;
    EXPECT_EQ(p.Width(), 14);
    EXPECT_EQ(p.Height(), 10);
    const Bitmap b = p.ToBitmap();
    // A 7 x 5 bitmap in a 14 x 10 frame makes each source pixel a block of 2 x 2, so (13, 9) shows
    // pixel (6, 4). Exact equality rules out any blending between neighbours.
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 14; ++x) ASSERT_EQ(Rgb(b, x, y), testing::ReferencePixel(x / 2, y / 2)) << x << "," << y;
  }
}

TEST(Holder, BitmapsStretchByNearestPixelAndCopy) {
  TPicture p;
  ASSERT_EQ(LoadPicture(Made("ref.bmp", "convert " + Ref() + " bmp3:{out}").string(), p).Status, kPictureLoaded);
  Bitmap target(14, 10);
  platform::Canvas canvas(target);
  p.StretchDraw(canvas, {0, 0, 14, 10});
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 14; ++x) ASSERT_EQ(Rgb(target, x, y), testing::ReferencePixel(x / 2, y / 2));
  TPicture copy = p;  // holders copy their graphic
  // Clearing the first holder must not touch the copy, so the two cannot depend on one shared
  // graphic that this call empties.
  p.Clear();
  EXPECT_EQ(copy.Width(), 7);
  ExpectReference(copy.ToBitmap());
  TPicture empty;
  empty.StretchDraw(canvas, {0, 0, 14, 10});  // draws nothing
  EXPECT_TRUE(empty.ToBitmap().empty());
}

// --- every pack format through the loader, by its own extension -----------------

TEST(LoadPicture, PackFormatsByTheirExtensions) {
  struct Case {
    const char* name;
    std::string command;
    PackFormat format;
  } cases[] = {
      {"p.tga", "convert " + Ref() + " -orient TopLeft tga:{out}", PackFormat::Targa},
      {"p.tif", "convert " + Ref() + " tiff:{out}", PackFormat::TIFF},
      {"p.pcx", "convert " + Ref() + " pcx:{out}", PackFormat::PCX},
      {"p.sgi", "convert " + Ref() + " sgi:{out}", PackFormat::SGI},
      {"p.rgb", "convert " + Ref() + " sgi:{out}", PackFormat::SGI},
      {"p.psd", "convert " + Ref() + " -type TrueColor psd:{out}", PackFormat::Photoshop},
      {"p.ppm", "convert " + Ref() + " ppm:{out}", PackFormat::PortableMap},
      {"p.gif", "convert " + Ref() + " gif:{out}", PackFormat::GIF},
      {"p.png", "convert " + Ref() + " png:{out}", PackFormat::PNG},
      {"p.icb", "convert " + Ref() + " -orient TopLeft tga:{out}", PackFormat::Targa},
  };
  // The format is checked apart from the pixels, since several formats could give the right
  // picture. The names p.rgb and p.icb show further extensions that lead to SGI and Targa data.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPicture p;
    const auto r = LoadPicture(Made(c.name, c.command).string(), p);
    ASSERT_EQ(r.Status, kPictureLoaded) << r.Message;
    EXPECT_EQ(r.Format, c.format);
    ExpectReference(p.ToBitmap());
  }
  // For these formats the bytes come from the fixture builders instead of the command-line tool,
  // so they are written to a file first.
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    PackFormat format;
  } built[] = {
      {"p.rla", testing::MakeRla(), PackFormat::RLA},
      {"p.cel", testing::MakeAutodesk(), PackFormat::Autodesk},
      {"p.pic", testing::MakeAutodesk(), PackFormat::Autodesk},
      {"p.psp", testing::MakePsp(5, testing::PspCompression::Lz77, true), PackFormat::PaintShopPro},
  };
  for (const auto& c : built) {
    TPicture p;
    const auto r = LoadPicture(Write(c.name, c.bytes).string(), p);
    ASSERT_EQ(r.Status, kPictureLoaded) << c.name << ": " << r.Message;
    EXPECT_EQ(r.Format, c.format);
    ExpectReference(p.ToBitmap());
  }
  // A CUT file carries no palette and is shown in grays, so it cannot be compared with the
  // reference colours; the format and the width are checked instead.
  TPicture cut;
  EXPECT_EQ(LoadPicture(Write("p.cut", testing::MakeCut()).string(), cut).Format, PackFormat::CUT);
  EXPECT_EQ(cut.Width(), 7);
  TPicture pcd;
  EXPECT_EQ(LoadPicture(Made("p.pcd", "convert " + Ref() + " pcd:{out}").string(), pcd).Format, PackFormat::PhotoCD);
  // The width of a Photo-CD base image, 768 x 512, and not that of the 7-pixel reference it was
  // made from.
  EXPECT_EQ(pcd.Width(), 768);
  TPicture eps;
  const auto tiff = Slurp(Made("p-preview.tif", "convert " + Ref() + " tiff:{out}"));
  // The last dot makes this a tif by name, and a TIFF is indeed embedded as the preview, but the
  // content as a whole is claimed as EPS. The picture that comes out is the preview.
  EXPECT_EQ(LoadPicture(Write("p.eps.tif", testing::MakeEps(tiff)).string(), eps).Format, PackFormat::EPS);
  ExpectReference(eps.ToBitmap());
}

}  // namespace
}  // namespace diascope
