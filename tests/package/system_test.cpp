// The per-user settings, the single-instance lock, the program's names, the
// temporary folder, the font registry, the private extraction folder and
// the case-insensitive path resolver.
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "package_fixture.h"
#include "platform/system/archive_password.h"
#include "platform/system/font_registry.h"
#include "platform/system/instance_lock.h"
#include "platform/system/path_resolver.h"
#include "platform/system/performance_settings.h"
#include "platform/system/private_folder.h"
#include "platform/system/program_names.h"
#include "platform/system/resource_limits.h"
#include "platform/system/saver_settings.h"
#include "platform/system/settings_store.h"
#include "platform/system/temp_folder.h"
#include "platform/system/termination_cleanup.h"

namespace diascope {
namespace {

using testing::Exists;
using testing::ListFolder;
using testing::ReadFile;
using testing::WriteFile;

// Checks the per-user platform helpers against real files, environment variables, child processes
// and signals. The first test compares plain strings; the rest run inside the fixture's private
// folder tree, and several first change an environment variable or a folder's mode and then look
// at which path a helper picks. The settings tests share the process-wide CurrentSettings(), which
// WriteSettings saves, so they assign it just before each write. The file size limit, the SIGXFSZ
// handling and fontconfig's state are process-wide too and are put back or released within the
// test that touches them.
TEST(ProgramNamesTest, BaseNames) {
  struct Case {
    const char* file;
    const char* base;    // last four characters removed
    const char* folder;  // extension removed
  };
  // The two results differ because one cuts four characters whatever they are and the other cuts
  // at the last dot: "show.tar.gz" loses "r.gz" and gives "show.ta", but loses ".gz" and gives
  // "show.tar". A name of four characters or fewer has an empty base.
  const Case cases[] = {
      {"/usr/lib/Sunset.scr", "Sunset", "Sunset"},
      {"Sunset.scr", "Sunset", "Sunset"},
      {"/a.b/My Show.SCR", "My Show", "My Show"},
      {"/x/diascope-saver", "diascope-s", "diascope-saver"},
      {"/x/show.tar.gz", "show.ta", "show.tar"},
      {"/x/abcd", "", "abcd"},
      {"/x/.scr", "", ""},
      {"x", "", "x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::ProgramBaseName(c.file), c.base) << c.file;
    EXPECT_EQ(platform::ProgramNameWithoutExtension(c.file), c.folder) << c.file;
  }
}

class SystemTest : public testing::PackageTest {};

TEST_F(SystemTest, TempFolderFollowsTmpdir) {
  EXPECT_EQ(platform::TempFolder(), tmp_);
  ::setenv("TMPDIR", (root_ + "/elsewhere").c_str(), 1);
  // This folder is never made, so the answer comes from the variable alone, with the closing slash
  // added. The changed value also shows that the variable is read again on a later call.
  EXPECT_EQ(platform::TempFolder(), root_ + "/elsewhere/");
  ::setenv("TMPDIR", "", 1);
  // An empty TMPDIR counts as unset; used as it stands it would name no folder.
  EXPECT_EQ(platform::TempFolder(), "/tmp/");
  ::unsetenv("TMPDIR");
  EXPECT_EQ(platform::TempFolder(), "/tmp/");
}

TEST_F(SystemTest, SettingsDefaultsWriteAndReadBack) {
  EXPECT_EQ(platform::SettingsFileFor("Sunset"), config_ + "diascope/Sunset.ini");
  // Nothing stored: both True, and reading creates nothing.
  platform::SaverSettings s = platform::ReadSettings("Sunset");
  EXPECT_TRUE(s.Silent);
  EXPECT_TRUE(s.HideMouseCursor);
  EXPECT_FALSE(Exists(config_ + "diascope"));

  // WriteSettings takes only the program's name; the values it stores come from CurrentSettings().
  platform::CurrentSettings() = {false, false};
  ASSERT_TRUE(platform::WriteSettings("Sunset"));
  EXPECT_EQ(ReadFile(config_ + "diascope/Sunset.ini"), "[Settings]\nSilent=0\nHideMouseCursor=0\n");
  // Clears the values just written from memory, so that the next read has to get them from the
  // file.
  platform::CurrentSettings() = {};
  s = platform::ReadSettings("Sunset");
  EXPECT_FALSE(s.Silent);
  EXPECT_FALSE(s.HideMouseCursor);
  // Reading also leaves the stored value in CurrentSettings(), besides returning it. Code that
  // reads one program's settings and then writes another's must therefore assign CurrentSettings()
  // in between, as is done below.
  EXPECT_FALSE(platform::CurrentSettings().Silent);

  // Another program file keeps settings of its own; no temporary file stays.
  EXPECT_TRUE(platform::ReadSettings("Other").Silent);
  platform::CurrentSettings() = {true, false};
  ASSERT_TRUE(platform::WriteSettings("Other"));
  EXPECT_FALSE(platform::ReadSettings("Sunset").Silent);
  EXPECT_EQ(ListFolder(config_ + "diascope"), (std::vector<std::string>{"Other.ini", "Sunset.ini"}));
  struct stat st;
  ASSERT_EQ(::stat((config_ + "diascope").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(SystemTest, SettingsValueParsing) {
  struct Case {
    const char* text;
    bool value;
  };
  // A value is False only when the whole text, less surrounding blanks, is a zero with at most one
  // sign: " 0 ", "+0" and "00" are False. Text that is no number, such as "", "1x", "0x" or "+-0",
  // is True, and so is a number too big for 32 bits.
  const Case cases[] = {{"1", true},    {"0", false},  {"2", true},           {"abc", true}, {"", true},
                        {" 0 ", false}, {"-1", true},  {"+0", false},         {"00", false}, {"1x", true},
                        {"0x", true},   {"-0", false}, {"99999999999", true}, {"+-0", true}};
  const std::string file = config_ + "diascope/Show.ini";
  // Reading creates nothing and no write comes first here, so the test has to make the folder
  // itself.
  ASSERT_EQ(::mkdir((config_ + "diascope").c_str(), 0700), 0);
  for (const Case& c : cases) {
    WriteFile(file, std::string("[Settings]\nSilent=") + c.text + "\nHideMouseCursor=" + c.text + "\n");
    const auto s = platform::ReadSettings("Show");
    EXPECT_EQ(s.Silent, c.value) << "'" << c.text << "'";
    EXPECT_EQ(s.HideMouseCursor, c.value) << "'" << c.text << "'";
  }
  // Names are compared without regard to case, values outside the section
  // do not count.
  WriteFile(file, "Silent=0\n[other]\nSilent=0\n[SETTINGS]\nsilent = 0\n");
  EXPECT_FALSE(platform::ReadSettings("Show").Silent);
  // The same two zeros outside [Settings] as before, now without the section itself. The default
  // True shows that the False above came from the section and not from these lines.
  WriteFile(file, "Silent=0\n[other]\nSilent=0\n");
  EXPECT_TRUE(platform::ReadSettings("Show").Silent);
}

TEST_F(SystemTest, SettingsWriteKeepsOtherContents) {
  const std::string file = config_ + "diascope/Show.ini";
  ASSERT_EQ(::mkdir((config_ + "diascope").c_str(), 0700), 0);
  WriteFile(file, "; my notes\n[Archive]\nPassword=abcd\n\n[Settings]\nsilent=1\nExtra=yes\n\n[Later]\nK=V\n");
  platform::CurrentSettings() = {false, true};
  ASSERT_TRUE(platform::WriteSettings("Show"));
  // An existing key is replaced where it stands and takes the writer's spelling, so "silent=1"
  // becomes "Silent=0". A key that was missing goes after the section's last entry, before the
  // blank line that sets off [Later].
  EXPECT_EQ(ReadFile(file),
            "; my notes\n[Archive]\nPassword=abcd\n\n[Settings]\nSilent=0\nExtra=yes\nHideMouseCursor=1\n\n"
            "[Later]\nK=V\n");
  platform::SettingsStore store(file);
  EXPECT_EQ(store.Read("later", "k"), "V");
  // A missing key gives no value at all, which a caller can tell from a key stored with empty
  // text.
  EXPECT_EQ(store.Read("Later", "missing"), std::nullopt);
}

TEST_F(SystemTest, SettingsWriteFailureKeepsOldFile) {
  // The disk fills up while the new file is written (a file size limit
  // stands in for it): the write fails and the old file is untouched.
  const std::string folder = config_ + "diascope/";
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  WriteFile(folder + "Show.ini", "[Settings]\nSilent=1\n");
  platform::CurrentSettings() = {false, false};
  struct rlimit old_limit;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  // Only the soft limit is lowered. The hard limit stays as it was, since a process without
  // privileges could not raise it again afterwards.
  struct rlimit small = old_limit;
  // Eight bytes do not even hold the ten characters of "[Settings]", so the write must fail part
  // way.
  small.rlim_cur = 8;
  // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit fail with an
  // error that WriteSettings can report.
  auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The result is kept and checked only after the limit and the handler are restored, because the
  // limit would also hit files written by the test's own reporting.
  const bool written = platform::WriteSettings("Show");
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  ::signal(SIGXFSZ, old_handler);
  EXPECT_FALSE(written);
  EXPECT_EQ(ReadFile(folder + "Show.ini"), "[Settings]\nSilent=1\n");
  EXPECT_EQ(ListFolder(folder), std::vector<std::string>{"Show.ini"});
}

TEST_F(SystemTest, ArchivePasswordDefaultAndOverride) {
  EXPECT_EQ(platform::DefaultArchivePassword().size(), 4u);
  EXPECT_EQ(platform::ArchivePassword(), platform::DefaultArchivePassword());
  // The password lives in one file shared by the programs, not in a program's own .ini file. Write
  // makes the missing folder, and the changed answer below shows that the password is looked up
  // again.
  platform::SettingsStore shared(config_ + "diascope/diascope.conf");
  ASSERT_TRUE(shared.Write("Archive", {{"Password", "wxyz"}}));
  EXPECT_EQ(platform::ArchivePassword(), "wxyz");
}

TEST_F(SystemTest, ResourceLimitsDefaultsAndTheUsersOwn) {
  const platform::ResourceLimits defaults = platform::ReadResourceLimits();
  EXPECT_EQ(defaults.EntryBytes, uint64_t{1} << 30);
  EXPECT_EQ(defaults.ShowFileBytes, uint64_t{512} << 20);
  EXPECT_EQ(defaults.FreeSpaceMargin, uint64_t{64} << 20);

  platform::SettingsStore shared(config_ + "diascope/diascope.conf");
  // Section and key are written in lower case on purpose, as the lookup ignores case. "2G" counts
  // in powers of two: 2 * 2^30 = 2147483648, which no longer fits a signed 32-bit int.
  ASSERT_TRUE(shared.Write("limits", {{"entrybytes", "2G"}, {"ShowFileBytes", "1000"}, {"FreeSpaceMargin", "lots"}}));
  const platform::ResourceLimits set = platform::ReadResourceLimits();
  EXPECT_EQ(set.EntryBytes, uint64_t{2} << 30);
  EXPECT_EQ(set.ShowFileBytes, 1000u);
  EXPECT_EQ(set.FreeSpaceMargin, defaults.FreeSpaceMargin);  // not a number: the default

  // One suffix letter k, M or G in either case is taken, with a blank before it allowed; a sign,
  // another letter or a second one makes the text invalid. The overflow must be caught in the
  // multiplication as well as in the digits: 17179869184 is 2^34, and times 2^30 that is 2^64, one
  // more than 64 bits hold.
  const std::pair<const char*, std::optional<uint64_t>> counts[] = {
      {"0", 0},
      {"1048576", 1048576},
      {"1024k", 1048576},
      {"1M", 1048576},
      {"3 g", uint64_t{3} << 30},
      {"", std::nullopt},
      {"-1", std::nullopt},
      {"1T", std::nullopt},
      {"1MB", std::nullopt},
      {"M", std::nullopt},
      {"17179869184G", std::nullopt},  // past 64 bits
      {"18446744073709551615", UINT64_MAX},
      {"18446744073709551616", std::nullopt},
  };
  for (const auto& [text, bytes] : counts) EXPECT_EQ(platform::ParseByteCount(text), bytes) << text;
}

TEST_F(SystemTest, FrameThreadsDefaultAndTheUsersOwn) {
  // hardware_concurrency() may return 0 when the number is unknown, which becomes 1 here; a
  // machine with 16 cores gives 8.
  const int cores = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 8);
  EXPECT_EQ(platform::ReadFrameThreads(), cores);

  platform::SettingsStore shared(config_ + "diascope/diascope.conf");
  // A number the user sets may exceed the default's ceiling of 8 but is cut to 64, even when it
  // has too many digits for 64 bits. Zero, negative numbers and text that is not wholly a number
  // fall back to the default.
  const std::pair<const char*, int> values[] = {
      {"1", 1},     {"4", 4},      {" 12 ", 12},    {"64", 64},    {"1000", 64}, {"99999999999999999999", 64},
      {"0", cores}, {"-2", cores}, {"four", cores}, {"4x", cores}, {"", cores},
  };
  for (const auto& [text, threads] : values) {
    ASSERT_TRUE(shared.Write("performance", {{"threads", text}}));
    EXPECT_EQ(platform::ReadFrameThreads(), threads) << "Threads=" << text;
  }
}

TEST_F(SystemTest, InstanceLockIsHeldUntilReleased) {
  EXPECT_EQ(platform::InstanceLock::LockFileFor("Sunset"), run_ + "diascope-Sunset.lock");
  platform::InstanceLock first, second, other;
  EXPECT_EQ(testing::CodeOf(first.Acquire("Sunset")), 0);
  // The second object is in the same process and must still be refused. A POSIX record lock
  // belongs to the process and would let it through.
  EXPECT_EQ(testing::CodeOf(second.Acquire("Sunset")), platform::InstanceLock::kAlreadyHeld);
  EXPECT_FALSE(second.held());
  EXPECT_EQ(testing::CodeOf(other.Acquire("Sunrise")), 0);
  first.Release();
  EXPECT_EQ(testing::CodeOf(second.Acquire("Sunset")), 0);

  // Held by another process: the lock goes with that process.
  int ready[2];
  // The child reports through this pipe once it has tried for the lock; without that, the parent
  // could ask for "Moon" first and get it.
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  // The child stays inside this block: returning from it would run the rest of the test, and the
  // fixture's TearDown, a second time.
  if (child == 0) {
    platform::InstanceLock lock;
    const bool got = lock.Acquire("Moon").ok();
    const char c = got ? 'y' : 'n';
    (void)!::write(ready[1], &c, 1);
    ::pause();
    ::_exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  EXPECT_EQ(c, 'y');
  platform::InstanceLock mine;
  EXPECT_EQ(testing::CodeOf(mine.Acquire("Moon")), platform::InstanceLock::kAlreadyHeld);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  // SIGKILL gave the child no chance to release anything. After waitpid the kernel has closed its
  // descriptors and with them dropped the lock, so a lock file left behind must not count as held.
  EXPECT_EQ(testing::CodeOf(mine.Acquire("Moon")), 0);
  ::close(ready[0]);
  ::close(ready[1]);

  // Without a runtime folder of our own the lock lives in the cache folder,
  // made private when missing; a symbolic link in its place is not
  // followed.
  ::unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(platform::InstanceLock::LockFileFor("Sunset"), cache_ + "diascope/diascope-Sunset.lock");
  platform::InstanceLock cached;
  EXPECT_EQ(testing::CodeOf(cached.Acquire("Sunset")), 0);
  struct stat st;
  ASSERT_EQ(::stat((cache_ + "diascope").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // The link's target does not exist, so an open that followed the link and created the file would
  // leave "victim" behind, which the last check would find.
  ASSERT_EQ(::symlink((work_ + "victim").c_str(), (cache_ + "diascope/diascope-Trap.lock").c_str()), 0);
  platform::InstanceLock trap;
  EXPECT_EQ(testing::CodeOf(trap.Acquire("Trap")), platform::InstanceLock::kUnavailable);
  EXPECT_FALSE(Exists(work_ + "victim"));
}

TEST_F(SystemTest, TheLockIsNeverInAFolderOthersMayWriteTo) {
  // A runtime folder that anyone may write to (as /tmp is): someone else's
  // lock file there could hold every show back, so the lock goes to the
  // cache folder instead.
  ASSERT_EQ(::chmod(run_.c_str(), 01777), 0);
  WriteFile(run_ + "diascope-Sunset.lock", "");
  const int theirs = ::open((run_ + "diascope-Sunset.lock").c_str(), O_RDONLY);
  ASSERT_GE(theirs, 0);
  // flock conflicts between separate opens of one file even within a process, so this descriptor
  // can play the other user. Had Acquire used this file, it would report kAlreadyHeld.
  ASSERT_EQ(::flock(theirs, LOCK_EX), 0);
  EXPECT_EQ(platform::InstanceLock::LockFileFor("Sunset"), cache_ + "diascope/diascope-Sunset.lock");
  platform::InstanceLock mine;
  EXPECT_EQ(testing::CodeOf(mine.Acquire("Sunset")), 0);
  ::close(theirs);

  // A cache folder that others may write to is not used either.
  mine.Release();
  // The earlier Acquire made this folder. With the runtime folder still open to others, no place
  // for the lock remains, and the answer is kUnavailable, not kAlreadyHeld.
  ASSERT_EQ(::chmod((cache_ + "diascope").c_str(), 0777), 0);
  const Status refused = mine.Acquire("Sunset");
  EXPECT_EQ(testing::CodeOf(refused), platform::InstanceLock::kUnavailable);
  EXPECT_FALSE(mine.held());
}

TEST_F(SystemTest, ResolverMatchesWithoutRegardToCase) {
  ASSERT_EQ(::mkdir((work_ + "Sunset~s").c_str(), 0700), 0);
  WriteFile(work_ + "Sunset~s/Beach.JPG", "b");
  WriteFile(work_ + "Sunset~s/exact.jpg", "e");
  WriteFile(work_ + "Sunset~s/EXACT.jpg", "E");

  EXPECT_EQ(platform::ResolveShowPath(work_ + "sunset~s/beach.jpg"), work_ + "Sunset~s/Beach.JPG");
  EXPECT_EQ(platform::ResolveShowPath(work_ + "SUNSET~S/BEACH.JPG"), work_ + "Sunset~s/Beach.JPG");
  // An exact match wins; several inexact ones give the first in sorted order.
  EXPECT_EQ(platform::ResolveShowPath(work_ + "sunset~s/exact.jpg"), work_ + "Sunset~s/exact.jpg");
  // Capital letters sort before small ones in byte order, so "EXACT.jpg" comes before "exact.jpg".
  // Sorting keeps the choice independent of the order in which the file system lists names.
  EXPECT_EQ(platform::ResolveShowPath(work_ + "sunset~s/Exact.JPG"), work_ + "Sunset~s/EXACT.jpg");
  // Folders alone, and names that match nothing, which stay as they were.
  EXPECT_EQ(platform::ResolveShowPath(work_ + "sunset~s/"), work_ + "Sunset~s/");
  // Matching is all or nothing: the folder alone would match "Sunset~s", yet the path comes back
  // with its original spelling because the file is not there.
  EXPECT_EQ(platform::ResolveShowPath(work_ + "sunset~s/missing.jpg"), work_ + "sunset~s/missing.jpg");
  EXPECT_EQ(platform::ResolveShowPath(work_ + "nothing/beach.jpg"), work_ + "nothing/beach.jpg");
  EXPECT_EQ(platform::ResolveShowPath(""), "");
  // Backslashes do not separate folders here, so the whole text is one name that matches nothing.
  EXPECT_EQ(platform::ResolveShowPath("C:\\Work\\Pics\\Beach.JPG"), "C:\\Work\\Pics\\Beach.JPG");
}

TEST_F(SystemTest, FontRegistryMakesFontsAvailableForTheRun) {
  const char* system_font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  if (!Exists(system_font)) GTEST_SKIP() << "no DejaVu font";
  const std::string font = work_ + "Show Font.ttf";
  WriteFile(font, ReadFile(system_font));
  // Asks fontconfig's current configuration (the null argument) for fonts whose file is exactly
  // this path. The pattern, the object set and the result belong to the caller and are freed
  // before returning.
  auto listed = [&](const std::string& path) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FILE, reinterpret_cast<const FcChar8*>(path.c_str()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
    const bool found = set && set->nfont > 0;
    if (set) FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return found;
  };
  EXPECT_FALSE(listed(font));
  ASSERT_TRUE(platform::FontRegistry::Add(font));
  EXPECT_TRUE(listed(font));
  EXPECT_EQ(platform::FontRegistry::Added(), std::vector<std::string>{font});
  // Removing a path that was never added must leave the added font in place.
  platform::FontRegistry::Remove(work_ + "unknown.ttf");
  EXPECT_TRUE(listed(font));
  platform::FontRegistry::Remove(font);
  EXPECT_FALSE(listed(font));
  EXPECT_TRUE(platform::FontRegistry::Added().empty());

  WriteFile(work_ + "bad.ttf", "not a font");
  EXPECT_FALSE(platform::FontRegistry::Add(work_ + "bad.ttf"));
  // fontconfig keeps its configuration until it is finished; the leak
  // checker wants it released.
  FcFini();
}

TEST_F(SystemTest, PrivateFolderIsCreatedOrCheckedBeforeUse) {
  using platform::PrivateFolder;
  // 0 when the folder is ready, else the error's code.
  const auto open_code = [](PrivateFolder& f, const std::string& path) {
    const Status s = f.Open(path);
    return s ? 0 : s.error().code;
  };
  constexpr int kReady = 0;
  platform::PrivateFolder folder;
  ASSERT_EQ(open_code(folder, tmp_ + "Sunset~s/"), kReady);
  EXPECT_EQ(folder.path(), tmp_ + "Sunset~s/");
  struct stat st;
  ASSERT_EQ(::stat((tmp_ + "Sunset~s").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  platform::FileDescriptor file = folder.CreateFile("a.bin");
  ASSERT_TRUE(file.is_open());
  EXPECT_TRUE(file.write_all("abc", 3));
  EXPECT_TRUE(file.close());
  EXPECT_EQ(folder.RegularFiles(), std::vector<std::string>{"a.bin"});
  // Each of these names would reach outside the folder, into a subfolder, or mean the folder
  // itself. Both creating and removing accept only a single plain name.
  for (const char* bad : {"../x", "..", ".", "", "a/b"}) {
    EXPECT_FALSE(folder.CreateFile(bad).is_open()) << bad;
    EXPECT_FALSE(folder.RemoveFile(bad)) << bad;
  }
  EXPECT_FALSE(folder.RemoveFolder());  // not empty
  EXPECT_TRUE(folder.RemoveFile("a.bin"));
  EXPECT_TRUE(folder.RemoveFolder());
  EXPECT_FALSE(Exists(tmp_ + "Sunset~s"));

  // An existing private folder of ours is used as it is.
  ASSERT_EQ(::mkdir((tmp_ + "Old~s").c_str(), 0755), 0);
  // Mode 0755 lets others read but not write, which is enough for an existing folder; 0700 is
  // required only of one that Open makes.
  EXPECT_EQ(open_code(folder, tmp_ + "Old~s/"), kReady);

  // Not safe: a link to a folder, a folder others may write to, a file.
  ASSERT_EQ(::mkdir((work_ + "elsewhere").c_str(), 0700), 0);
  // The target is a private folder of our own, so the link itself is the sole reason to refuse.
  // The closing slash in the path matters: the system follows a link named with one, even where a
  // final link is otherwise not followed.
  ASSERT_EQ(::symlink((work_ + "elsewhere").c_str(), (tmp_ + "Link~s").c_str()), 0);
  EXPECT_EQ(open_code(folder, tmp_ + "Link~s/"), PrivateFolder::kNotSafe);
  // A failed Open also lets go of the folder that the object held before, here "Old~s".
  EXPECT_FALSE(folder.is_open());
  ASSERT_EQ(::mkdir((tmp_ + "Open~s").c_str(), 0700), 0);
  // A separate chmod is needed because the umask may take the write bits out of the mode given to
  // mkdir.
  ASSERT_EQ(::chmod((tmp_ + "Open~s").c_str(), 0777), 0);
  EXPECT_EQ(open_code(folder, tmp_ + "Open~s/"), PrivateFolder::kNotSafe);
  // Write permission for the group alone is already too much.
  ASSERT_EQ(::chmod((tmp_ + "Open~s").c_str(), 0720), 0);
  EXPECT_EQ(open_code(folder, tmp_ + "Open~s/"), PrivateFolder::kNotSafe);
  WriteFile(tmp_ + "File~s", "x");
  EXPECT_EQ(open_code(folder, tmp_ + "File~s/"), PrivateFolder::kNotSafe);
  // Only root can give a folder away, and root could also open it despite its mode, so the refusal
  // has to come from comparing the owner.
  if (::geteuid() == 0) {
    ASSERT_EQ(::mkdir((tmp_ + "Theirs~s").c_str(), 0700), 0);
    ASSERT_EQ(::chown((tmp_ + "Theirs~s").c_str(), 65534, 65534), 0);
    EXPECT_EQ(open_code(folder, tmp_ + "Theirs~s/"), PrivateFolder::kNotSafe);
  }
  // Only the last folder of a path is made. A missing parent is a plain failure, kept apart from
  // kNotSafe.
  EXPECT_EQ(open_code(folder, root_ + "/no/such/parent~s/"), PrivateFolder::kFailed);
}

TEST_F(SystemTest, TerminationSignalCleansTheFolder) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    const std::string path = tmp_ + "Sig~s/";
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      platform::PrivateFolder folder;
      if (!folder.Open(path)) ::_exit(3);
      platform::TerminationCleanup guard(folder);
      for (const char* n : {"Show.bld", "a.wav", "QORVARC.ZIP"}) folder.CreateFile(n);
      // "../outside" names a file beside the folder and must be skipped, while the names after it
      // are still removed.
      guard.SetNames({"Show.bld", "../outside", "a.wav", "QORVARC.ZIP"});
      (void)!::write(ready[1], "r", 1);
      // pause returns after a handled signal; the loop makes sure that the child can end only
      // through the signal itself.
      for (;;) ::pause();
    }
    WriteFile(tmp_ + "outside", "keep");
    char c = 0;
    // Blocks until the child has made its files and handed over their names; a signal sent earlier
    // could find no cleanup in place.
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    EXPECT_EQ(ListFolder(path), (std::vector<std::string>{"QORVARC.ZIP", "Show.bld", "a.wav"}));
    ::kill(child, sig);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // After cleaning up, the child must still die of the signal and not exit normally, so that its
    // parent sees the true cause.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    // A folder can be removed only when empty, so this also proves that the three files went
    // first. The next round opens the same path afresh.
    EXPECT_FALSE(Exists(path)) << sig;
    EXPECT_EQ(ReadFile(tmp_ + "outside"), "keep");
    ::close(ready[0]);
    ::close(ready[1]);
  }
}

}  // namespace
}  // namespace diascope
