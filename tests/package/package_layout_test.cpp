/*
 * Checks that the reader finds the blocks of an appended package and that the packer writes
 * packages this reader accepts. The reading tests build a program in memory with Stub and
 * Packaged, change its bytes, lengths or size, and pass it through Read, which goes by way of a
 * real file. The packing tests run PackShow on small files in work_ and take a result apart with
 * ReadPackageLayout, TZipMaster and unzip. Byte 48 of a program holds the 32-bit little-endian
 * offset that ties both sides together.
 */
#include "package/package_layout.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "package/show_packer.h"
#include "package_fixture.h"
#include "platform/zip/zip_master.h"

namespace diascope {
namespace {

using testing::ReadFile;
using testing::WriteFile;

using testing::PutU32;
std::string U32(uint32_t v) {
  std::string s(4, '\0');
  PutU32(s, 0, v);
  return s;
}

// A program header of the given kind, padded to `size` bytes.
std::string Stub(StubKind kind, size_t size = 128) {
  // Bytes 48 to 51 stay zero, so a bare stub has package offset 0. A kind other than the two below
  // gives zeros only.
  std::string s(size, '\0');
  if (kind == StubKind::Windows) {
    s[0] = 'M';
    s[1] = 'Z';
  } else if (kind == StubKind::ElfX86_64) {
    // The literal is split because E is a hex digit and would otherwise be read as part of the
    // \x7f escape.
    s.replace(0, 4,
              "\x7f"
              "ELF");
    // ELF header fields: the 64-bit class, little-endian data and, at byte 18, the machine number
    // of x86-64.
    s[4] = 2;
    s[5] = 1;
    s[18] = 62;
  }
  return s;
}

// A program with a package appended: L1 library bytes, then the archive.
std::string Packaged(const std::string& stub, const std::string& library, const std::string& archive) {
  std::string file = stub + std::string(8, 'z') + U32(static_cast<uint32_t>(library.size())) + library +
                     U32(static_cast<uint32_t>(archive.size())) + archive;
  // The package begins where the stub ends. This overwrites bytes 48 to 51, so the stub must have
  // at least 52 bytes.
  PutU32(file, 48, static_cast<uint32_t>(stub.size()));
  return file;
}

class PackageLayoutTest : public testing::PackageTest {
 protected:
  PackageRead Read(const std::string& bytes, PackageLayout& layout) {
    // WriteFile closes the file before it returns, so the descriptor opened next sees all the
    // bytes. Each call replaces the file of the call before.
    WriteFile(work_ + "prog.scr", bytes);
    const platform::FileDescriptor file(::open((work_ + "prog.scr").c_str(), O_RDONLY));
    return ReadPackageLayout(file, layout);
  }
};

TEST_F(PackageLayoutTest, BlocksAtTheirOffsets) {
  // A 500000-byte program with a 100000-byte library and a 200000-byte archive.
  const std::string file =
      Packaged(Stub(StubKind::Windows, 500000), std::string(100000, 'L'), std::string(200000, 'A'));
  // 500000 + 8 + 4 + 100000 + 4 + 200000: stub, 8-byte field, L1, library, L2 and archive. The
  // library therefore starts 12 bytes into the package, and the archive at 500012 + 100000 + 4.
  ASSERT_EQ(file.size(), 800016u);
  PackageLayout layout;
  ASSERT_EQ(Read(file, layout), PackageRead::Ok);
  EXPECT_EQ(layout.package_offset, 500000u);
  EXPECT_EQ(layout.library_offset, 500012u);
  EXPECT_EQ(layout.library_length, 100000u);
  EXPECT_EQ(layout.archive_offset, 600016u);
  EXPECT_EQ(layout.archive_length, 200000u);
}

TEST_F(PackageLayoutTest, MissingAndDamagedPackages) {
  // 160 bytes: the stub, the 8-byte field at 128, L1 at 136, "lib" at 140, L2 at 143 and 13
  // archive bytes from 147. The cuts below start at 129, because a file of 128 bytes ends right at
  // its package offset and counts as having no package, not as damaged.
  const std::string good = Packaged(Stub(StubKind::Windows), "lib", "archive bytes");
  PackageLayout layout;
  // Nothing appended: the offset equals the file length. Beyond it likewise.
  std::string none = Stub(StubKind::Windows);
  PutU32(none, 48, static_cast<uint32_t>(none.size()));
  EXPECT_EQ(Read(none, layout), PackageRead::NoPackage);
  PutU32(none, 48, 0xFFFFFFF0u);
  EXPECT_EQ(Read(none, layout), PackageRead::NoPackage);
  // Too short to hold the pointer at all.
  EXPECT_EQ(Read(std::string(51, 'M'), layout), PackageRead::ReadError);
  // The pointer fills bytes 48 to 51, so 52 bytes is the least that can hold it; an empty file
  // gives the same result as one of 51.
  EXPECT_EQ(Read("", layout), PackageRead::ReadError);
  // Cut anywhere inside the package.
  for (size_t cut = 128 + 1; cut < good.size(); ++cut)
    EXPECT_EQ(Read(good.substr(0, cut), layout), PackageRead::ReadError) << cut;
  // Lengths that run past the end.
  std::string long_library = good;
  // This is L1. Added to an offset in 32 bits, the largest value would wrap round to a small sum,
  // so the case also covers overflow in the range check.
  PutU32(long_library, 128 + 8, 0xFFFFFFFFu);
  EXPECT_EQ(Read(long_library, layout), PackageRead::ReadError);
  std::string long_archive = good;
  // This is L2, now 14 where 13 bytes are left: a single byte too many must be noticed.
  PutU32(long_archive, 128 + 12 + 3, 14);
  EXPECT_EQ(Read(long_archive, layout), PackageRead::ReadError);
  // An offset of 0 takes the program's own header as the package; with this
  // header the lengths read there run past the end.
  std::string zero = good;
  PutU32(zero, 48, 0);
  // With the package taken to start at 0, L1 is read from byte 8.
  PutU32(zero, 8, 0x7FFFFFFFu);
  EXPECT_EQ(Read(zero, layout), PackageRead::ReadError);
  EXPECT_EQ(Read(good, layout), PackageRead::Ok);
}

TEST_F(PackageLayoutTest, StubKinds) {
  // The temporary string lives until the whole expression is done, so the span stays valid during
  // the call.
  EXPECT_EQ(IdentifyStub(std::span(reinterpret_cast<const uint8_t*>(Stub(StubKind::Windows).data()), 64)),
            StubKind::Windows);
  const std::string elf = Stub(StubKind::ElfX86_64);
  EXPECT_EQ(IdentifyStub(std::span(reinterpret_cast<const uint8_t*>(elf.data()), 64)), StubKind::ElfX86_64);
  std::string arm = elf;
  arm[18] = static_cast<char>(183);  // AArch64
  EXPECT_EQ(IdentifyStub(std::span(reinterpret_cast<const uint8_t*>(arm.data()), 64)), StubKind::Other);
  std::string elf32 = elf;
  elf32[4] = 1;
  EXPECT_EQ(IdentifyStub(std::span(reinterpret_cast<const uint8_t*>(elf32.data()), 64)), StubKind::Other);
  // One byte short of a full 64-bit ELF header, so the kind is not recognised although the bytes
  // present are right.
  EXPECT_EQ(IdentifyStub(std::span(reinterpret_cast<const uint8_t*>(elf.data()), 63)), StubKind::Other);
  const std::string script = "#!/bin/sh\n" + std::string(100, ' ');
  EXPECT_EQ(IdentifyStub(std::span(reinterpret_cast<const uint8_t*>(script.data()), 64)), StubKind::Other);
}

TEST_F(PackageLayoutTest, PackShowWritesAPackageTheReaderFinds) {
  WriteFile(work_ + "My Show.bld", "show bytes");
  WriteFile(work_ + "Beach.JPG", std::string(5000, 'j'));
  ASSERT_EQ(::mkdir((work_ + "sounds").c_str(), 0700), 0);
  WriteFile(work_ + "sounds/song.mp3", "mp3");
  const std::string stub = Stub(StubKind::ElfX86_64, 300);
  WriteFile(work_ + "saver", stub);
  ASSERT_EQ(::chmod((work_ + "saver").c_str(), 0755), 0);

  PackRequest req;
  req.show_file = work_ + "My Show.bld";
  req.media_files = {work_ + "Beach.JPG", work_ + "sounds/song.mp3"};
  req.out = work_ + "Sunset.scr";
  req.stub = work_ + "saver";
  // PackShow returns an error text; an empty one means success.
  ASSERT_EQ(PackShow(req), "");

  const std::string out = ReadFile(req.out);
  // The stub is copied unchanged except for bytes 48 to 51, which now hold the package offset,
  // 300. That is why the comparison skips them.
  EXPECT_EQ(out.substr(0, 48), stub.substr(0, 48));
  EXPECT_EQ(out.substr(52, 300 - 52), stub.substr(52));
  struct stat st;
  ASSERT_EQ(::stat(req.out.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);

  PackageLayout layout;
  const platform::FileDescriptor file(::open(req.out.c_str(), O_RDONLY));
  ASSERT_EQ(ReadPackageLayout(file, layout), PackageRead::Ok);
  EXPECT_EQ(layout.package_offset, 300u);
  EXPECT_EQ(out.substr(300, 8), std::string(8, '\0'));
  EXPECT_EQ(layout.library_length, 0u);
  EXPECT_EQ(layout.archive_offset + layout.archive_length, out.size());
  EXPECT_TRUE(CarriesPackage(req.out));
  EXPECT_FALSE(CarriesPackage(work_ + "My Show.bld"));
  EXPECT_FALSE(CarriesPackage(work_ + "saver"));  // offset 0
  // Neither a folder nor a named pipe carries one; the pipe is not waited on.
  EXPECT_FALSE(CarriesPackage(work_ + "sounds"));
  // Opening a pipe for reading normally blocks until a writer comes, and here none does, so a
  // broken check would show as a hanging test.
  ASSERT_EQ(::mkfifo((work_ + "pipe").c_str(), 0600), 0);
  EXPECT_FALSE(CarriesPackage(work_ + "pipe"));

  // The archive: the show file first, then the media by plain name.
  WriteFile(work_ + "a.zip", out.substr(layout.archive_offset));
  platform::TZipMaster zip;
  zip.SetZipFileName(work_ + "a.zip");
  ASSERT_EQ(zip.ErrCode(), 0);
  EXPECT_EQ(zip.EntryNames(), (std::vector<std::string>{"My Show.bld", "Beach.JPG", "song.mp3"}));
  // The real tool agrees, and the entries are deflated.
  const auto listing = testing::RunCommand("unzip -v " + testing::Quote(work_ + "a.zip"), work_);
  ASSERT_EQ(listing.status, 0) << listing.err;
  EXPECT_NE(listing.out.find("Defl"), std::string::npos) << listing.out;

  // Encrypted with the password: unreadable without it.
  req.encrypt = true;
  req.password = "diaz";
  ASSERT_EQ(PackShow(req), "");
  const std::string enc = ReadFile(req.out);
  // The package still starts at 300. The 8-byte field, L1, an empty library and L2 take 16 bytes,
  // so the archive starts at 316.
  WriteFile(work_ + "b.zip", enc.substr(300 + 16));
  zip.SetZipFileName(work_ + "b.zip");
  ASSERT_EQ(zip.ErrCode(), 0);
  ASSERT_EQ(::mkdir((work_ + "x").c_str(), 0700), 0);
  zip.ExtrBaseDir = work_ + "x";
  zip.FSpecArgs = {"*"};
  EXPECT_EQ(zip.Extract(platform::FSpecMatch::Masks), platform::kZipWrongPassword);
  zip.Password = "diaz";
  EXPECT_EQ(zip.Extract(platform::FSpecMatch::Masks), platform::kZipOk);
  EXPECT_EQ(ReadFile(work_ + "x/Beach.JPG"), std::string(5000, 'j'));
}

TEST_F(PackageLayoutTest, PackShowRefusals) {
  WriteFile(work_ + "show.bld", "show");
  ASSERT_EQ(::mkdir((work_ + "a").c_str(), 0700), 0);
  WriteFile(work_ + "a/Beach.jpg", "1");
  WriteFile(work_ + "beach.JPG", "2");
  WriteFile(work_ + "SHOW.BLD", "3");
  WriteFile(work_ + "odd:name.jpg", "4");
  WriteFile(work_ + "windows.exe", Stub(StubKind::Windows));
  WriteFile(work_ + "script.sh", "#!/bin/sh\necho hi\n" + std::string(80, '#'));
  WriteFile(work_ + "tiny", "MZ");

  auto pack = [&](std::vector<std::string> media, std::string stub) {
    PackRequest r;
    r.show_file = work_ + "show.bld";
    for (auto& m : media) r.media_files.push_back(work_ + m);
    r.stub = work_ + stub;
    r.out = work_ + "out.scr";
    return PackShow(r);
  };
  // Media are stored without their folders, so a/Beach.jpg and beach.JPG would differ in case
  // only. SHOW.BLD clashes with the show file in the same way.
  EXPECT_NE(pack({"a/Beach.jpg", "beach.JPG"}, "windows.exe"), "");
  EXPECT_NE(pack({"SHOW.BLD"}, "windows.exe"), "");
  EXPECT_NE(pack({"odd:name.jpg"}, "windows.exe"), "");
  EXPECT_NE(pack({"missing.jpg"}, "windows.exe"), "");
  EXPECT_NE(pack({"a"}, "windows.exe"), "");
  EXPECT_NE(pack({}, "script.sh"), "");
  EXPECT_NE(pack({}, "tiny"), "");
  EXPECT_NE(pack({}, "missing"), "");
  // Nothing was written by any of them, not even a temporary file.
  EXPECT_FALSE(testing::Exists(work_ + "out.scr"));
  EXPECT_EQ(testing::ListFolder(tmp_), std::vector<std::string>{});
  // A Windows program is a good stub.
  EXPECT_EQ(pack({"a/Beach.jpg"}, "windows.exe"), "");
  EXPECT_TRUE(CarriesPackage(work_ + "out.scr"));
}

}  // namespace
}  // namespace diascope
