// Files as the layers above the platform use them.
#include "platform/system/files.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "package_fixture.h"

namespace diascope {
namespace {

using platform::FileDescriptor;
using platform::FileKind;
using testing::Exists;
using testing::ListFolder;
using testing::ReadFile;
using testing::WriteFile;

// Exercises the platform's file helpers against real files under `work_`, the fixture's folder
// path, which ends in a slash. Each test sets up its own files, then checks the helper's answer
// against the kernel's or against what is left on disk. Ownership is tested through scope: inner
// blocks end an object's life so that the lines after them see what its destructor did.
class FilesTest : public testing::PackageTest {};

TEST_F(FilesTest, KindOfWhatAPathNames) {
  WriteFile(work_ + "plain", "x");
  ASSERT_EQ(::mkfifo((work_ + "pipe").c_str(), 0600), 0);
  ASSERT_EQ(::symlink((work_ + "plain").c_str(), (work_ + "link").c_str()), 0);
  ASSERT_EQ(::symlink((work_ + "gone").c_str(), (work_ + "dangling").c_str()), 0);
  // Links are followed, so "link" counts as the file it names and "dangling" as missing. The empty
  // name leaves `work_` itself, a folder. "plain/x" goes through a regular file as if it were a
  // folder, and that too counts as missing.
  const struct {
    const char* name;
    FileKind kind;
    bool opens;
  } cases[] = {
      {"plain", FileKind::Regular, true},   {"pipe", FileKind::Other, true},       {"", FileKind::Directory, false},
      {"link", FileKind::Regular, true},    {"dangling", FileKind::Missing, false}, {"gone", FileKind::Missing, false},
      {"plain/x", FileKind::Missing, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::file_kind(work_ + c.name), c.kind) << c.name;
    EXPECT_EQ(platform::opens_as_file(platform::file_kind(work_ + c.name)), c.opens) << c.name;
  }
}

TEST_F(FilesTest, DescriptorClosesOnceWhereverItMoves) {
  WriteFile(work_ + "data", "0123456789");
  auto opened = FileDescriptor::open_for_reading(work_ + "data");
  ASSERT_TRUE(opened);
  FileDescriptor file = std::move(*opened);
  const int fd = file.native();
  EXPECT_FALSE(opened->is_open());
  char two[2];
  ASSERT_TRUE(file.read_at(4, two, 2));
  EXPECT_EQ(std::string(two, 2), "45");
  // One byte, "9", is left at offset 9; a read that cannot fill the buffer fails as a whole.
  EXPECT_FALSE(file.read_at(9, two, 2));  // past the end
  const auto info = file.info();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->kind, FileKind::Regular);
  EXPECT_EQ(info->size, 10u);
  {
    FileDescriptor moved;
    moved = std::move(file);
    EXPECT_EQ(moved.native(), fd);
  }
  // Nothing may open a file between the block's end and this check, since the kernel could hand
  // out the same number again.
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1) << "closed when its last owner went";

  const auto missing = FileDescriptor::open_for_reading(work_ + "none");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text, "No such file or directory");
}

TEST_F(FilesTest, ReplacingFileAppearsWholeOrNotAtAll) {
  WriteFile(work_ + "out", "old");
  {
    platform::ReplacingFile replaced(work_ + "out");
    ASSERT_TRUE(replaced.create());
    ASSERT_TRUE(replaced.file().write_all("new!", 4));
    // Overwrites the first byte in place, so "new!" becomes "New!".
    ASSERT_TRUE(replaced.file().write_at(0, "N", 1));
    EXPECT_EQ(ReadFile(work_ + "out"), "old") << "not before the commit";
    ASSERT_TRUE(replaced.commit(04755));
  }
  EXPECT_EQ(ReadFile(work_ + "out"), "New!");
  struct stat st;
  ASSERT_EQ(::stat((work_ + "out").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u) << "no set-user bit";
  {
    // Never committed: its destructor must discard the new content and leave the earlier file
    // alone.
    platform::ReplacingFile dropped(work_ + "out");
    ASSERT_TRUE(dropped.create());
    ASSERT_TRUE(dropped.file().write_all("lost", 4));
  }
  EXPECT_EQ(ReadFile(work_ + "out"), "New!");
  EXPECT_EQ(ListFolder(work_), std::vector<std::string>{"out"}) << "no temporary file left";
}

TEST_F(FilesTest, UniqueFoldersAndTheirRemoval) {
  const auto a = platform::make_unique_folder(work_ + "pack-");
  const auto b = platform::make_unique_folder(work_ + "pack-");
  ASSERT_TRUE(a && b);
  EXPECT_NE(*a, *b);
  WriteFile(*a + "/inside", "x");
  platform::remove_tree(*a);
  EXPECT_FALSE(Exists(*a));
  EXPECT_TRUE(Exists(*b));
  // The parent "no/such" does not exist, and missing parents are not created.
  EXPECT_FALSE(platform::make_unique_folder(work_ + "no/such/"));
}

}  // namespace
}  // namespace diascope
