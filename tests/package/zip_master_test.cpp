#include "platform/zip/zip_master.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../support/zip_stream_writer.h"
#include "package_fixture.h"
#include "platform/system/warnings.h"
#include "platform/zip/entry_name.h"
#include "platform/zip/zip_writer.h"

namespace diascope {
namespace {

using platform::FSpecMatch;
using platform::TZipMaster;
using platform::ZipProgress;
using platform::ZipProgressType;
using testing::Exists;
using testing::ListFolder;
using testing::MakeZip;
using testing::ReadFile;
using testing::WriteFile;

TEST(EntryNameTest, PlainNames) {
  struct Case {
    const char* name;
    bool plain;
  };
  const Case cases[] = {{"Show.bld", true}, {"beach photo.JPG", true},
                        {"...", true},      {".hidden", true},
                        {"", false},        {".", false},
                        {"..", false},      {"../x", false},
                        {"/etc/x", false},  {"a/b", false},
                        {"a\\b", false},    {"C:x", false},
                        {"pics/", false},   {"x:", false}};
  for (const Case& c : cases) EXPECT_EQ(platform::IsPlainEntryName(c.name), c.plain) << c.name;
  EXPECT_FALSE(platform::IsPlainEntryName(std::string_view("a\0b", 3)));
}

TEST(EntryNameTest, MasksIgnoreCase) {
  struct Case {
    const char* name;
    const char* mask;
    bool match;
  };
  const Case cases[] = {
      {"Font.TTF", "*.ttf", true},      {"font.ttf", "*.TTF", true},      {"font.ttf.bak", "*.ttf", false},
      {"fmod.dll", "*.dll", true},      {".dll", "*.dll", true},          {"dll", "*.dll", false},
      {"Beach.JPG", "beach.jpg", true}, {"beach.jpg", "beach.jp", false}, {"a.mp3", "?.MP3", true},
      {"ab.mp3", "?.mp3", false},       {"anything", "*", true},          {"", "*", true},
      {"abcabd", "*ab?", true},         {"aXbXc", "a*b*c", true},         {"acb", "a*b*c", false},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::MatchesFileMask(c.name, c.mask), c.match) << c.name << " " << c.mask;
  // A long name against many stars finishes at once.
  EXPECT_FALSE(platform::MatchesFileMask(std::string(5000, 'a'), "*a*a*a*a*a*a*a*a*b"));
  // Names and masks both come from the archive and may be 64 KiB long: a
  // long run after a star against a longer name, which backtracking would
  // retry from every position of the name.
  const std::string run = std::string(30000, 'a');
  EXPECT_FALSE(platform::MatchesFileMask(std::string(60000, 'a') + "c", "*" + run + "b"));
  EXPECT_TRUE(platform::MatchesFileMask(std::string(60000, 'A') + "b", "*" + run + "B"));
  EXPECT_TRUE(platform::MatchesFileMask(std::string(70000, 'x'), "x*?**" + std::string(100, '?')));
}

// Whole-name wildcard matching, by the book: the reference the matcher is
// checked against.
bool ReferenceMatch(const std::string& name, const std::string& mask) {
  auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  // can[i][j]: name[i..] matches mask[j..]
  std::vector<std::vector<bool>> can(name.size() + 1, std::vector<bool>(mask.size() + 1, false));
  can[name.size()][mask.size()] = true;
  for (size_t i = name.size() + 1; i-- > 0;)
    for (size_t j = mask.size(); j-- > 0;) {
      if (mask[j] == '*')
        can[i][j] = can[i][j + 1] || (i < name.size() && can[i + 1][j]);
      else
        can[i][j] = i < name.size() && (mask[j] == '?' || fold(mask[j]) == fold(name[i])) && can[i + 1][j + 1];
    }
  return can[0][0];
}

TEST(EntryNameTest, MasksAgreeWithTheReferenceOnRandomCases) {
  uint32_t seed = 20261218;
  auto next = [&](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  const char name_chars[] = {'a', 'b', 'A', '.'};
  const char mask_chars[] = {'a', 'b', 'B', '.', '*', '?'};
  int matches = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string name, mask;
    for (uint32_t k = next(9); k > 0; --k) name += name_chars[next(4)];
    for (uint32_t k = next(7); k > 0; --k) mask += mask_chars[next(6)];
    // Also masks and names longer than one 64-bit word of positions.
    if (round % 50 == 0) {
      name += std::string(70 + next(60), 'a');
      mask = "*" + std::string(60 + next(20), '?') + mask;
    }
    const bool want = ReferenceMatch(name, mask);
    ASSERT_EQ(platform::MatchesFileMask(name, mask), want) << '"' << name << "\" \"" << mask << '"';
    matches += want;
  }
  EXPECT_GT(matches, 1000);  // the cases are not all misses
}

class ZipMasterTest : public testing::PackageTest {
 protected:
  void SetUp() override {
    PackageTest::SetUp();
    src_ = work_ + "src/";
    out_ = work_ + "out/";
    ASSERT_EQ(::mkdir(src_.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(out_.c_str(), 0700), 0);
    zip_.ExtrBaseDir = out_;
  }
  std::string src_, out_;
  TZipMaster zip_;
};

TEST_F(ZipMasterTest, ReadsDirectoryAndExtractsByMaskFromRealArchive) {
  WriteFile(src_ + "Show.bld", std::string(3000, 'S'));
  WriteFile(src_ + "Font.TTF", "font bytes");
  WriteFile(src_ + "beach.jpg", std::string(100000, 'j'));
  WriteFile(src_ + "song.mp3", "mp3");
  MakeZip(src_, work_ + "a.zip", {"Show.bld", "Font.TTF", "beach.jpg", "song.mp3"});

  zip_.SetZipFileName(work_ + "a.zip");
  ASSERT_EQ(zip_.ErrCode(), platform::kZipOk);
  EXPECT_EQ(zip_.EntryNames(), (std::vector<std::string>{"Show.bld", "Font.TTF", "beach.jpg", "song.mp3"}));

  std::vector<ZipProgress> events;
  zip_.OnProgress = [&](const ZipProgress& p) { events.push_back(p); };
  zip_.FSpecArgs = {"*.ttf", "*.MP3", "*.wav"};
  EXPECT_EQ(zip_.Extract(FSpecMatch::Masks), platform::kZipOk);
  EXPECT_EQ(ListFolder(out_), (std::vector<std::string>{"Font.TTF", "song.mp3"}));
  EXPECT_EQ(ReadFile(out_ + "Font.TTF"), "font bytes");

  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events[0].type, ZipProgressType::TotalSize);
  EXPECT_EQ(events[0].size, 13u);
  std::vector<std::string> started;
  uint64_t done = 0;
  for (const ZipProgress& p : events) {
    if (p.type == ZipProgressType::NewEntry) started.push_back(p.name);
    if (p.type == ZipProgressType::BytesDone) done += p.size;
  }
  EXPECT_EQ(started, (std::vector<std::string>{"Font.TTF", "song.mp3"}));
  EXPECT_EQ(done, 13u);

  // A plain name matches without regard to case; the file keeps its stored name.
  zip_.FSpecArgs = {"BEACH.JPG"};
  EXPECT_EQ(zip_.Extract(), platform::kZipOk);
  EXPECT_EQ(ReadFile(out_ + "beach.jpg"), std::string(100000, 'j'));

  zip_.FSpecArgs = {"*.dll"};
  EXPECT_EQ(zip_.Extract(FSpecMatch::Masks), platform::kZipNothingMatched);
  zip_.FSpecArgs = {};
  EXPECT_EQ(zip_.Extract(), platform::kZipNothingMatched);

  zip_.SetZipFileName("");
  EXPECT_EQ(zip_.Count(), 0u);
  EXPECT_EQ(zip_.Extract(), platform::kZipCannotOpen);
}

TEST_F(ZipMasterTest, PasswordEncryptedEntriesFromRealArchive) {
  WriteFile(src_ + "Show.bld", std::string(5000, 'x') + "end");
  MakeZip(src_, work_ + "enc.zip", {"Show.bld"}, "-P diaz");
  zip_.SetZipFileName(work_ + "enc.zip");
  ASSERT_EQ(zip_.ErrCode(), platform::kZipOk);
  zip_.FSpecArgs = {"Show.bld"};

  // No password, then a wrong one: refused, and no file is left behind. (A
  // wrong password may pass the one-byte check, one time in 256, and then
  // fail to inflate or fail the CRC; the archive's header bytes are random.)
  EXPECT_EQ(zip_.Extract(), platform::kZipWrongPassword);
  EXPECT_FALSE(Exists(out_ + "Show.bld"));
  for (const char* wrong : {"diax", "DIAZ", "zaid"}) {
    zip_.Password = wrong;
    const int code = zip_.Extract();
    EXPECT_TRUE(code == platform::kZipWrongPassword || code == platform::kZipCrcError ||
                code == platform::kZipReadError)
        << wrong << " " << code;
    EXPECT_FALSE(Exists(out_ + "Show.bld"));
  }
  zip_.Password = "diaz";
  EXPECT_EQ(zip_.Extract(), platform::kZipOk);
  EXPECT_EQ(ReadFile(out_ + "Show.bld"), std::string(5000, 'x') + "end");
}

TEST_F(ZipMasterTest, CrcErrorLeavesNoFile) {
  const std::string data = "0123456789-the picture bytes-0123456789";
  WriteFile(src_ + "pic.bmp", data);
  MakeZip(src_, work_ + "crc.zip", {"pic.bmp"}, "-0");
  std::string bytes = ReadFile(work_ + "crc.zip");
  const size_t at = bytes.find("the picture");
  ASSERT_NE(at, std::string::npos);
  bytes[at] ^= 0x20;
  WriteFile(work_ + "crc.zip", bytes);

  zip_.SetZipFileName(work_ + "crc.zip");
  ASSERT_EQ(zip_.ErrCode(), platform::kZipOk);
  zip_.FSpecArgs = {"pic.bmp"};
  EXPECT_EQ(zip_.Extract(), platform::kZipCrcError);
  EXPECT_EQ(ListFolder(out_), std::vector<std::string>{});
}

TEST_F(ZipMasterTest, ArchivesThatCannotBeOpened) {
  WriteFile(work_ + "text.zip", "this is not a zip archive at all, just some text");
  WriteFile(work_ + "cut.zip", std::string("PK\x03\x04", 4) + std::string(40, '\0'));
  for (const std::string& path : {work_ + "missing.zip", work_ + "text.zip", work_ + "cut.zip", work_}) {
    zip_.SetZipFileName(path);
    EXPECT_EQ(zip_.ErrCode(), platform::kZipCannotOpen) << path;
    EXPECT_EQ(zip_.Count(), 0u);
    zip_.FSpecArgs = {"*"};
    EXPECT_EQ(zip_.Extract(), platform::kZipCannotOpen);
  }
}

TEST_F(ZipMasterTest, UnsafeNamesAreNeverWritten) {
  // Names that would reach outside the folder; the absolute one points into
  // this test's own tree, so a fault could do no harm elsewhere.
  const std::vector<std::string> hostile = {"../x", root_ + "/abs", "a/b", "a\\b", "C:x", "..", ".", "../../y", "sub/"};
  std::vector<platform::ZipWriterEntry> entries = {{"good.wav", "", {'w'}}};
  for (const std::string& n : hostile) entries.push_back({n, "", {'h'}});
  entries.push_back({"late.wav", "", {'l'}});
  ASSERT_TRUE(platform::WriteZipArchive(work_ + "hostile.zip", entries));

  zip_.SetZipFileName(work_ + "hostile.zip");
  ASSERT_EQ(zip_.ErrCode(), platform::kZipOk);
  ASSERT_EQ(zip_.Count(), entries.size());
  EXPECT_EQ(zip_.EntryNames()[1], "../x");
  const auto before = testing::ListTree(root_);

  zip_.FSpecArgs = {"*"};
  EXPECT_EQ(zip_.Extract(FSpecMatch::Masks), platform::kZipUnsafeName);
  // The safe entries around them are still extracted.
  EXPECT_EQ(ListFolder(out_), (std::vector<std::string>{"good.wav", "late.wav"}));
  auto after = testing::ListTree(root_);
  std::erase(after, "work/out/good.wav");
  std::erase(after, "work/out/late.wav");
  EXPECT_EQ(after, before);

  for (const std::string& n : hostile) {
    zip_.FSpecArgs = {n};
    EXPECT_EQ(zip_.Extract(), platform::kZipUnsafeName) << n;
  }
}

// Sets the general-purpose flags and the compression method of the first
// entry, in its local header and in the central directory alike.
void PatchFirstEntry(std::string& zip, uint16_t flags, uint16_t method) {
  auto put16 = [&](size_t at, uint16_t v) {
    zip[at] = static_cast<char>(v & 0xFF);
    zip[at + 1] = static_cast<char>(v >> 8);
  };
  const size_t local = zip.find("PK\x03\x04");
  const size_t central = zip.find("PK\x01\x02");
  ASSERT_EQ(local, 0u);
  ASSERT_NE(central, std::string::npos);
  put16(local + 6, flags);
  put16(local + 8, method);
  put16(central + 8, flags);
  put16(central + 10, method);
}

TEST_F(ZipMasterTest, UnsupportedMethodsAreReadErrorsAndTheOtherEntriesStillComeOut) {
  struct Case {
    const char* what;
    uint16_t flags, method;
  };
  // Strong encryption (flag bits 0 and 6), and a compression method that
  // has no decoder here.
  const Case cases[] = {{"strong encryption", 0x41, 0}, {"unknown compression", 0, 97}};
  for (const Case& c : cases) {
    const std::string path = work_ + c.what + ".zip";
    ASSERT_TRUE(platform::WriteZipArchive(path, {{"pic.bmp", "", {'p', 'i', 'c'}}, {"tick.wav", "", {'w'}}},
                                          {platform::ZipCompression::Store, ""}));
    std::string bytes = ReadFile(path);
    PatchFirstEntry(bytes, c.flags, c.method);
    WriteFile(path, bytes);

    zip_.SetZipFileName(path);
    ASSERT_EQ(zip_.ErrCode(), platform::kZipOk) << c.what;
    zip_.Password = "diaz";
    zip_.FSpecArgs = {"*"};
    EXPECT_EQ(zip_.Extract(FSpecMatch::Masks), platform::kZipReadError) << c.what;
    EXPECT_EQ(ListFolder(out_), std::vector<std::string>{"tick.wav"}) << c.what;
    ::unlink((out_ + "tick.wav").c_str());
  }
}

TEST_F(ZipMasterTest, OverwritesWithoutFollowingLinks) {
  ASSERT_TRUE(platform::WriteZipArchive(work_ + "a.zip", {{"Show.bld", "", {'n', 'e', 'w'}}}));
  WriteFile(work_ + "target", "precious");
  ASSERT_EQ(::symlink((work_ + "target").c_str(), (out_ + "Show.bld").c_str()), 0);

  zip_.SetZipFileName(work_ + "a.zip");
  zip_.FSpecArgs = {"show.bld"};
  zip_.ExtrOptions = {};
  EXPECT_EQ(zip_.Extract(), platform::kZipOk);  // kept: not asked to overwrite
  EXPECT_EQ(ReadFile(work_ + "target"), "precious");

  zip_.ExtrOptions = {platform::TExtrOption::ExtrOverWrite};
  EXPECT_EQ(zip_.Extract(), platform::kZipOk);
  struct stat st;
  ASSERT_EQ(::lstat((out_ + "Show.bld").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(ReadFile(out_ + "Show.bld"), "new");
  EXPECT_EQ(ReadFile(work_ + "target"), "precious");

  // A stale file is replaced; a folder of that name is a write error.
  WriteFile(out_ + "Show.bld", "stale stale stale");
  EXPECT_EQ(zip_.Extract(), platform::kZipOk);
  EXPECT_EQ(ReadFile(out_ + "Show.bld"), "new");
  ::unlink((out_ + "Show.bld").c_str());
  ASSERT_EQ(::mkdir((out_ + "Show.bld").c_str(), 0700), 0);
  EXPECT_EQ(zip_.Extract(), platform::kZipWriteError);
}

TEST_F(ZipMasterTest, WriteErrorsNameTheEntryAndTheSystemsReason) {
  ASSERT_TRUE(platform::WriteZipArchive(work_ + "big.zip", {{"zeros.wav", "", std::vector<uint8_t>(1 << 20, 0)}}));
  zip_.SetZipFileName(work_ + "big.zip");
  zip_.FSpecArgs = {"zeros.wav"};

  platform::ScopedWarningRecorder warnings;
  zip_.ExtrBaseDir = work_ + "no such folder";
  EXPECT_EQ(zip_.Extract(), platform::kZipWriteError);
  ASSERT_EQ(warnings.lines.size(), 1u);
  EXPECT_EQ(warnings.lines[0], "cannot extract into " + work_ + "no such folder: No such file or directory");

  // A full disk, as a file size limit: the write fails part way and the
  // partial file is removed.
  zip_.ExtrBaseDir = out_;
  struct rlimit old_limit;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  struct rlimit small = old_limit;
  small.rlim_cur = 100000;
  auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const int code = zip_.Extract();
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  ::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(code, platform::kZipWriteError);
  EXPECT_EQ(ListFolder(out_), std::vector<std::string>{});
  ASSERT_EQ(warnings.lines.size(), 2u);
  EXPECT_EQ(warnings.lines[1], "the archive entry \"zeros.wav\" cannot be written in " + out_ + ": File too large");
}

TEST_F(ZipMasterTest, SlideFileNamesAreNamesNotMasks) {
  // Entries whose names hold wildcard characters, and two of one name.
  ASSERT_TRUE(platform::WriteZipArchive(work_ + "a.zip", {{"Show.bld", "", {'s'}},
                                                          {"*", "", {'1'}},
                                                          {"B.JPG", "", {'2'}},
                                                          {"b.jpg", "", {'3'}},
                                                          {"a?.wav", "", {'4'}},
                                                          {"ab.wav", "", {'5'}}}));
  zip_.SetZipFileName(work_ + "a.zip");
  ASSERT_EQ(zip_.ErrCode(), platform::kZipOk);
  struct Case {
    std::vector<std::string> names;
    std::vector<std::string> extracted;
  };
  const Case cases[] = {
      {{"*"}, {"*"}},
      {{"?.jpg", "*.jpg", "A*"}, {}},
      // The first entry of a name; a name asked for twice comes out once.
      {{"b.jpg", "B.jpg"}, {"B.JPG"}},
      {{"A?.WAV"}, {"a?.wav"}},
      {{"SHOW.BLD", "ab.wav"}, {"Show.bld", "ab.wav"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> started;
    zip_.OnProgress = [&](const ZipProgress& p) {
      if (p.type == ZipProgressType::NewEntry) started.push_back(p.name);
    };
    zip_.FSpecArgs = c.names;
    EXPECT_EQ(zip_.Extract(), c.extracted.empty() ? platform::kZipNothingMatched : platform::kZipOk) << c.names[0];
    EXPECT_EQ(started, c.extracted) << c.names[0];
    auto listed = c.extracted;
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(ListFolder(out_), listed) << c.names[0];
    for (const std::string& name : c.extracted) ::unlink((out_ + name).c_str());
  }
  zip_.OnProgress = nullptr;
  // As masks, the same strings take every entry they match.
  zip_.FSpecArgs = {"*"};
  EXPECT_EQ(zip_.Extract(FSpecMatch::Masks), platform::kZipOk);
  EXPECT_EQ(ListFolder(out_).size(), 6u);
}

// Hostile sizes: each entry is refused before anything of it is written (or
// stopped at the size it declared), named in a warning, and leaves no file;
// the entries after it still come out.
TEST_F(ZipMasterTest, EntriesAreBoundedBeforeAndWhileTheyAreWritten) {
  using fixtures::StreamedEntry;
  constexpr uint64_t kMiB = uint64_t{1} << 20;
  struct Case {
    const char* what;
    StreamedEntry entry;
    platform::ResourceLimits limits;
    std::optional<uint64_t> free_bytes;
    int code;
    const char* said;
  };
  const platform::ResourceLimits defaults;
  const platform::ResourceLimits small_cap{.EntryBytes = 4000};
  const Case cases[] = {
      // 32 MiB of zeros in about 32 KiB: a zip bomb.
      {"bomb", StreamedEntry("bomb.wav", 32 * kMiB), defaults, std::nullopt, platform::kZipEntryRefused,
       "it would be 33554432 bytes from "},
      // The default cap of 1 GiB an entry against a claim of nearly 4 GiB
      // (the largest a size field holds without ZIP64), of which the
      // archive holds nothing.
      {"4 GiB claim", StreamedEntry("huge.wav", 0).Declaring(0xFFFFFFFE), defaults, std::nullopt,
       platform::kZipEntryRefused,
       "it would be 4294967294 bytes, over the limit of 1073741824 bytes an entry ([Limits] EntryBytes)"},
      {"the user's cap", StreamedEntry("big.wav", 5000, 'b'), small_cap, std::nullopt, platform::kZipEntryRefused,
       "it would be 5000 bytes, over the limit of 4000 bytes an entry"},
      // A small file system: 64 MiB kept free of the 64 MiB and 3000 bytes left.
      {"small disk", StreamedEntry("big.wav", 5000, 'b'), defaults, 64 * kMiB + 3000, platform::kZipEntryRefused,
       "it would be 5000 bytes, and "},
      // An entry that declares 1000 bytes and inflates to a mebibyte.
      {"more than declared", StreamedEntry("liar.wav", kMiB, 'l').Declaring(1000), defaults, std::nullopt,
       platform::kZipReadError, "it gives more than the 1000 bytes it declares"},
  };
  for (const Case& c : cases) {
    const std::string path = work_ + c.what + ".zip";
    ASSERT_TRUE(fixtures::WriteStreamedZip(path, {c.entry, StreamedEntry("after.wav", 10, 'a')})) << c.what;
    zip_.SetZipFileName(path);
    ASSERT_EQ(zip_.ErrCode(), platform::kZipOk) << c.what;
    zip_.Limits = c.limits;
    zip_.FreeSpace = [&](int) { return c.free_bytes; };
    uint64_t written = 0;
    zip_.OnProgress = [&](const ZipProgress& p) {
      if (p.type == ZipProgressType::BytesDone) written += p.size;
    };
    platform::ScopedWarningRecorder warnings;
    zip_.FSpecArgs = {c.entry.name, "after.wav"};
    EXPECT_EQ(zip_.Extract(), c.code) << c.what;
    ASSERT_EQ(warnings.lines.size(), 1u) << c.what;
    EXPECT_EQ(warnings.lines[0].rfind("the archive entry \"" + c.entry.name + "\" is not extracted: ", 0), 0u)
        << warnings.lines[0];
    EXPECT_TRUE(warnings.Said(c.said)) << warnings.lines[0];
    // Nothing of the refused entry stays. Of one refused for its size
    // nothing was ever written; of the one that gave more than it
    // declared, no more than that.
    EXPECT_EQ(ListFolder(out_), std::vector<std::string>{"after.wav"}) << c.what;
    const uint64_t most = c.code == platform::kZipReadError ? uint64_t{*c.entry.declared_size} : 0;
    EXPECT_LE(written, 10 + most) << c.what;
    ::unlink((out_ + "after.wav").c_str());
  }
}

TEST_F(ZipMasterTest, SizesWithinTheBoundsAreExtracted) {
  using fixtures::StreamedEntry;
  constexpr uint64_t kMiB = uint64_t{1} << 20;
  // Zeros compress beyond 1000 to 1 at any size; below 16 MiB that is
  // allowed. Above it, data that compresses less is allowed too.
  std::vector<uint8_t> varied(17 * kMiB);
  uint32_t seed = 7;
  for (uint8_t& b : varied) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 24 & 0x0F);
  ASSERT_TRUE(fixtures::WriteStreamedZip(work_ + "fine.zip",
                                         {StreamedEntry("zeros.wav", 16 * kMiB), StreamedEntry("varied.wav", varied)}));
  zip_.SetZipFileName(work_ + "fine.zip");
  // Exactly the free space that the margin leaves.
  zip_.FreeSpace = [&](int) { return std::optional<uint64_t>(zip_.Limits.FreeSpaceMargin + varied.size()); };
  platform::ScopedWarningRecorder warnings;
  zip_.FSpecArgs = {"zeros.wav", "varied.wav"};
  EXPECT_EQ(zip_.Extract(), platform::kZipOk);
  EXPECT_TRUE(warnings.lines.empty());
  EXPECT_EQ(ReadFile(out_ + "zeros.wav"), std::string(16 * kMiB, '\0'));
  EXPECT_EQ(ReadFile(out_ + "varied.wav"), std::string(varied.begin(), varied.end()));
}

TEST_F(ZipMasterTest, ArchiveReadWhereItLiesInsideAFile) {
  ASSERT_TRUE(platform::WriteZipArchive(work_ + "a.zip", {{"Show.bld", "", {'s', 'h'}}, {"song.mp3", "", {'m'}}}));
  const std::string archive = ReadFile(work_ + "a.zip");
  WriteFile(work_ + "program", std::string(777, 'P') + archive + std::string(50, 'T'));
  {
    auto program = platform::FileDescriptor::open_for_reading(work_ + "program");
    ASSERT_TRUE(program);
    zip_.SetZipFileRange(*program, 777, archive.size(), "the program");
  }
  // The caller's descriptor is closed; the archive is still read.
  ASSERT_EQ(zip_.ErrCode(), platform::kZipOk);
  EXPECT_EQ(zip_.ZipFileName(), "the program");
  EXPECT_EQ(zip_.EntryNames(), (std::vector<std::string>{"Show.bld", "song.mp3"}));
  zip_.FSpecArgs = {"song.mp3"};
  EXPECT_EQ(zip_.Extract(), platform::kZipOk);
  EXPECT_EQ(ReadFile(out_ + "song.mp3"), "m");

  // Ranges that hold no archive: empty, shifted, cut, or past the end.
  auto program = platform::FileDescriptor::open_for_reading(work_ + "program");
  ASSERT_TRUE(program);
  const std::pair<uint64_t, uint64_t> ranges[] = {
      {777, 0}, {776, archive.size()}, {777, archive.size() - 1}, {777, uint64_t{1} << 40}, {uint64_t{1} << 40, 100}};
  for (const auto& [offset, length] : ranges) {
    zip_.SetZipFileRange(*program, offset, length, "the program");
    EXPECT_EQ(zip_.ErrCode(), platform::kZipCannotOpen) << offset << " " << length;
    EXPECT_EQ(zip_.Count(), 0u);
  }
}

TEST_F(ZipMasterTest, OurArchivesReadByTheRealTool) {
  WriteFile(src_ + "clip.avi", std::string(20000, 'v'));
  ASSERT_TRUE(platform::WriteZipArchive(work_ + "ours.zip",
                                        {{"Show.bld", "", {1, 2, 3}}, {"clip.avi", src_ + "clip.avi", {}}},
                                        {platform::ZipCompression::Deflate, "diaz"}));
  const auto r =
      testing::RunCommand("unzip -P diaz -d " + testing::Quote(out_) + " " + testing::Quote(work_ + "ours.zip"), work_);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFile(out_ + "clip.avi"), std::string(20000, 'v'));
  const auto wrong = testing::RunCommand(
      "unzip -o -P nope -d " + testing::Quote(out_) + " " + testing::Quote(work_ + "ours.zip"), work_);
  EXPECT_NE(wrong.status, 0);

  // An archive without entries is still an archive.
  ASSERT_TRUE(platform::WriteZipArchive(work_ + "empty.zip", {}));
  zip_.SetZipFileName(work_ + "empty.zip");
  EXPECT_EQ(zip_.ErrCode(), platform::kZipOk);
  EXPECT_EQ(zip_.Count(), 0u);
}

}  // namespace
}  // namespace diascope
