#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "../support/show_writer.h"
#include "../support/zip_stream_writer.h"
#include "common/paths.h"
#include "document/slide_show.h"
#include "package/play_free_standing_form.h"
#include "package_fixture.h"
#include "platform/system/archive_password.h"
#include "platform/system/font_registry.h"
#include "platform/system/message_box.h"
#include "platform/system/path_resolver.h"
#include "platform/system/warnings.h"
#include "platform/zip/zip_writer.h"

namespace diascope {
namespace {

using testing::Exists;
using testing::ListFolder;
using testing::ListTree;
using testing::ReadFile;
using testing::WriteFile;

constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A 7.0 show of two slides whose pictures lie beside the show file.
std::string ShowFileBytes() {
  fixtures::ShowHeader header;
  header.RelocateMedia = true;
  fixtures::ShowWriter w(fixtures::Version::v70, header);
  TStyleSheet sheet;
  w.StyleSheet(sheet);
  for (const char* picture : {"C:\\Work\\Pics\\Beach.JPG", "C:\\Work\\Pics\\Lake.bmp"}) {
    TSlide slide;
    slide.FileName = picture;
    w.Slide(slide);
  }
  return std::string(w.bytes().begin(), w.bytes().end());
}

class LauncherTest : public testing::PackageTest {
 protected:
  void SetUp() override {
    PackageTest::SetUp();
    media_ = work_ + "media/";
    ASSERT_EQ(::mkdir(media_.c_str(), 0700), 0);
    show_bytes_ = ShowFileBytes();
    WriteFile(media_ + "Show.bld", show_bytes_);
    WriteFile(media_ + "fmod.dll", "sound library");
    WriteFile(media_ + "song.mp3", std::string(3000, 'm'));
    WriteFile(media_ + "tick.WAV", "wav");
    WriteFile(media_ + "Beach.JPG", std::string(7000, 'j'));
    WriteFile(media_ + "tune.mid", "midi");
    if (Exists(kDejaVu)) WriteFile(media_ + "Caption.TTF", ReadFile(kDejaVu));
    program_ = work_ + "Sunset.scr";
    folder_ = tmp_ + "Sunset~s/";
    preview_folder_ = tmp_ + "Sunset~p/";
  }
  void TearDown() override {
    // fontconfig keeps its configuration until it is finished; the leak
    // checker wants it released.
    FcFini();
    PackageTest::TearDown();
  }

  // The program file with an archive made by the real zip tool.
  void MakeProgram(const std::vector<std::string>& names, const std::string& zip_options = "") {
    ::unlink((work_ + "show.zip").c_str());
    testing::MakeZip(media_, work_ + "show.zip", names, zip_options);
    WriteFile(program_, testing::PackagedProgram("a library block that is read past", ReadFile(work_ + "show.zip")));
  }
  void MakeFullProgram() {
    std::vector<std::string> names = {"Show.bld", "fmod.dll", "song.mp3", "tick.WAV", "Beach.JPG", "tune.mid"};
    if (Exists(media_ + "Caption.TTF")) names.push_back("Caption.TTF");
    MakeProgram(names);
  }
  // The program file with an archive written by our own writer.
  void MakeProgramWith(const std::vector<platform::ZipWriterEntry>& entries,
                       const platform::ZipWriteOptions& options = {}) {
    ::unlink((work_ + "ours.zip").c_str());
    ASSERT_TRUE(platform::WriteZipArchive(work_ + "ours.zip", entries, options));
    WriteFile(program_, testing::PackagedProgram("", ReadFile(work_ + "ours.zip")));
  }

  // The program file with an archive whose entries are made as they are
  // written, of any size.
  void MakeProgramStreamed(const std::vector<fixtures::StreamedEntry>& entries) {
    ::unlink((work_ + "streamed.zip").c_str());
    ASSERT_TRUE(fixtures::WriteStreamedZip(work_ + "streamed.zip", entries));
    WriteFile(program_, testing::PackagedProgram("", ReadFile(work_ + "streamed.zip")));
  }

  LaunchOutcome Launch(bool preview, ShowRunners runners = {}) {
    ran_ = false;
    auto note = [this](TSlideShow&, platform::TZipMaster&) { ran_ = true; };
    if (!runners.RunShow) runners.RunShow = note;
    if (!runners.RunPreview) runners.RunPreview = note;
    TPlayFreeStandingForm launcher(runners);
    launcher.Preview = preview;
    if (free_space_) launcher.ZipMaster1.FreeSpace = free_space_;
    const LaunchOutcome outcome = launcher.PrepareAndRun(program_);
    load_result_ = launcher.LoadResult();
    status_line_ = launcher.StatusLine;
    return outcome;
  }

  std::string media_, program_, folder_, preview_folder_, show_bytes_, status_line_;
  // Stands in for the file system's free space when set.
  platform::FreeSpaceQuery free_space_;
  bool ran_ = false;
  bool load_result_ = false;
};

TEST_F(LauncherTest, ExtractionFolderNames) {
  EXPECT_EQ(TPlayFreeStandingForm::ExtractionFolderFor("/x/Sunset.scr", false), tmp_ + "Sunset~s/");
  EXPECT_EQ(TPlayFreeStandingForm::ExtractionFolderFor("/x/Sunset.scr", true), tmp_ + "Sunset~p/");
  EXPECT_EQ(TPlayFreeStandingForm::ExtractionFolderFor("/x.y/My.Show.SCR", false), tmp_ + "My.Show~s/");
  EXPECT_EQ(TPlayFreeStandingForm::ExtractionFolderFor("diascope-saver", false), tmp_ + "diascope-saver~s/");
}

TEST_F(LauncherTest, RunModeUnpacksRunsAndRemovesEverything) {
  MakeFullProgram();
  const bool with_font = Exists(media_ + "Caption.TTF");
  ShowRunners runners;
  bool ran = false;
  runners.RunShow = [&](TSlideShow& show, platform::TZipMaster& zip) {
    ran = true;
    // Libraries, fonts, MP3 and WAV sounds and the show file are out;
    // pictures and MIDI sounds wait until a slide asks for them.
    // The archive itself is read in the program file, never copied out.
    std::vector<std::string> expected = {"Show.bld", "fmod.dll", "song.mp3", "tick.WAV"};
    if (with_font) expected.insert(expected.begin(), "Caption.TTF");
    EXPECT_EQ(ListFolder(folder_), expected);
    EXPECT_EQ(ReadFile(folder_ + "song.mp3"), std::string(3000, 'm'));
    if (with_font) {
      EXPECT_EQ(platform::FontRegistry::Added(), std::vector<std::string>{folder_ + "Caption.TTF"});
    }
    struct stat st;
    EXPECT_EQ(::stat(folder_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    ASSERT_EQ(show.Slides->Count(), 2);
    EXPECT_EQ(show.FileName, folder_ + "Show.bld");
    // The relocated picture path has a lower-case folder; the resolver
    // reaches the file once it is extracted on demand.
    const TSlide& slide = *show.Slides->Slide(0);
    EXPECT_EQ(slide.FileName, AsciiLower(tmp_) + "sunset~s/Beach.JPG");
    zip.FSpecArgs = {slide.FileNamePart()};
    EXPECT_EQ(zip.Extract(), platform::kZipOk);
    EXPECT_EQ(platform::ResolveShowPath(slide.FileName), folder_ + "Beach.JPG");
    zip.FSpecArgs = {"TUNE.MID"};
    EXPECT_EQ(zip.Extract(), platform::kZipOk);
  };
  EXPECT_EQ(Launch(false, runners), LaunchOutcome::Shown);
  EXPECT_TRUE(ran);
  EXPECT_TRUE(load_result_);
  EXPECT_EQ(status_line_, kCleaningUpStatus);
  // Every archive entry's file went, the on-demand ones too, and the folder.
  EXPECT_FALSE(Exists(folder_));
  EXPECT_EQ(ListFolder(tmp_), std::vector<std::string>{});
  EXPECT_TRUE(platform::FontRegistry::Added().empty());
}

TEST_F(LauncherTest, PreviewExtractsOnlyTheShowFile) {
  MakeFullProgram();
  ShowRunners runners;
  bool previewed = false;
  runners.RunShow = [&](TSlideShow&, platform::TZipMaster&) { ADD_FAILURE() << "the show ran in preview mode"; };
  runners.RunPreview = [&](TSlideShow& show, platform::TZipMaster&) {
    previewed = true;
    EXPECT_EQ(ListFolder(preview_folder_), std::vector<std::string>{"Show.bld"});
    EXPECT_TRUE(platform::FontRegistry::Added().empty());
    EXPECT_EQ(show.Slides->Count(), 2);
    EXPECT_FALSE(Exists(folder_));
  };
  EXPECT_EQ(Launch(true, runners), LaunchOutcome::Shown);
  EXPECT_TRUE(previewed);
  EXPECT_EQ(ListFolder(tmp_), std::vector<std::string>{});
}

TEST_F(LauncherTest, TheShowFileComesOutByItsNameAlone) {
  // A show file named "*" is a file of that name, not every entry.
  const auto show = std::vector<uint8_t>(show_bytes_.begin(), show_bytes_.end());
  MakeProgramWith({{"*", "", show}, {"a.wav", "", {'a'}}, {"b.jpg", "", {'b'}}, {"c.ttf.txt", "", {'c'}}});
  for (const auto& [preview, expected] : {std::pair<bool, std::vector<std::string>>{true, {"*"}},
                                          std::pair<bool, std::vector<std::string>>{false, {"*", "a.wav"}}}) {
    ShowRunners runners;
    std::vector<std::string> listed;
    int slides = 0;
    runners.RunShow = runners.RunPreview = [&](TSlideShow& s, platform::TZipMaster&) {
      listed = ListFolder(preview ? preview_folder_ : folder_);
      slides = s.Slides->Count();
    };
    EXPECT_EQ(Launch(preview, runners), LaunchOutcome::Shown);
    EXPECT_EQ(listed, expected) << preview;
    EXPECT_EQ(slides, 2);
    EXPECT_EQ(ListFolder(tmp_), std::vector<std::string>{});
  }
}

// An entry refused for its size ends the run as any entry that cannot be
// extracted does: nothing shown, the entry named, nothing left.
TEST_F(LauncherTest, EntriesRefusedForTheirSize) {
  using fixtures::StreamedEntry;
  const auto show = std::vector<uint8_t>(show_bytes_.begin(), show_bytes_.end());
  struct Case {
    const char* what;
    std::vector<StreamedEntry> entries;
    bool preview;
    const char* limits;  // the [Limits] lines of diascope.conf
    std::optional<uint64_t> free_bytes;
    const char* said;
  };
  const Case cases[] = {
      {"a sound that inflates from 32 KiB to 32 MiB",
       {StreamedEntry("Show.bld", show), StreamedEntry("bomb.wav", uint64_t{32} << 20)},
       false,
       "",
       std::nullopt,
       "the archive entry \"bomb.wav\" is not extracted: it would be 33554432 bytes from "},
      {"a show file over the user's cap",
       {StreamedEntry("Show.bld", show), StreamedEntry("a.wav", 10)},
       true,
       "EntryBytes=100\n",
       std::nullopt,
       "the archive entry \"Show.bld\" is not extracted: it would be "},
      {"a font on a nearly full file system",
       {StreamedEntry("Show.bld", show), StreamedEntry("Big.TTF", 100000, 'f')},
       false,
       "FreeSpaceMargin=1M\n",
       (uint64_t{1} << 20) + 50000,
       "the archive entry \"Big.TTF\" is not extracted: it would be 100000 bytes, and "},
      {"a show file that gives more than it declares",
       {StreamedEntry("Show.bld", show).Declaring(100)},
       true,
       "",
       std::nullopt,
       "the archive entry \"Show.bld\" is not extracted: it gives more than the 100 bytes it declares"},
  };
  ASSERT_EQ(::mkdir((config_ + "diascope").c_str(), 0700), 0);
  for (const Case& c : cases) {
    WriteFile(config_ + "diascope/diascope.conf", std::string("[Limits]\n") + c.limits);
    MakeProgramStreamed(c.entries);
    free_space_ = [&](int) { return c.free_bytes; };
    platform::ScopedWarningRecorder warnings;
    EXPECT_EQ(Launch(c.preview), LaunchOutcome::NotShown) << c.what;
    EXPECT_FALSE(ran_) << c.what;
    ASSERT_EQ(warnings.lines.size(), 1u) << c.what;
    EXPECT_TRUE(warnings.Said(c.said)) << warnings.lines[0];
    EXPECT_EQ(ListFolder(tmp_), std::vector<std::string>{}) << c.what;
  }
  free_space_ = nullptr;
}

TEST_F(LauncherTest, EncryptedArchiveOpensWithTheArchivePassword) {
  // The build's password, whatever the build chose.
  const std::string password = platform::DefaultArchivePassword();
  MakeProgram({"Show.bld", "song.mp3"}, "-P " + testing::Quote(password));
  EXPECT_EQ(Launch(false), LaunchOutcome::Shown);
  EXPECT_TRUE(ran_);
  // Another password: the first extraction fails, nothing is shown, the
  // clean-up runs.
  MakeProgram({"Show.bld", "song.mp3"}, password == "zzzz" ? "-P yyyy" : "-P zzzz");
  EXPECT_EQ(Launch(false), LaunchOutcome::NotShown);
  EXPECT_FALSE(ran_);
  EXPECT_EQ(ListFolder(tmp_), std::vector<std::string>{});
  // In preview mode the show file step fails the same way.
  EXPECT_EQ(Launch(true), LaunchOutcome::NotShown);
  EXPECT_EQ(ListFolder(tmp_), std::vector<std::string>{});
}

TEST_F(LauncherTest, OnlyNothingToExtractIsForgiven) {
  // Nothing for the first extraction (code 100): the show still runs.
  MakeProgram({"Show.bld", "Beach.JPG", "tune.mid"});
  EXPECT_EQ(Launch(false), LaunchOutcome::Shown);
  EXPECT_TRUE(ran_);

  const auto show = std::vector<uint8_t>(show_bytes_.begin(), show_bytes_.end());
  struct Case {
    const char* what;
    std::vector<platform::ZipWriterEntry> entries;
    bool preview;
  };
  const Case cases[] = {
      // The first extraction meets a name that is not a plain file name.
      {"unsafe font name", {{"Show.bld", "", show}, {"../evil.ttf", "", {'x'}}}, false},
      {"unsafe sound name", {{"Show.bld", "", show}, {"sub/a.wav", "", {'x'}}}, false},
      // The show file itself has a name that is not a plain file name.
      {"unsafe show name", {{"../Show.bld", "", show}}, true},
      {"absolute show name", {{root_ + "/Show.bld", "", show}}, false},
      {"drive show name", {{"C:Show.bld", "", show}}, true},
      {"parent folder as the show name", {{"..", "", show}}, false},
  };
  const auto before = ListTree(root_);
  for (const Case& c : cases) {
    MakeProgramWith(c.entries);
    EXPECT_EQ(Launch(c.preview), LaunchOutcome::NotShown) << c.what;
    EXPECT_FALSE(ran_) << c.what;
    // Cleaned up, and nothing written anywhere else.
    EXPECT_EQ(ListFolder(tmp_), std::vector<std::string>{}) << c.what;
    auto after = ListTree(root_);
    std::erase_if(after, [](const std::string& p) { return p.rfind("work/", 0) == 0; });
    auto expected = before;
    std::erase_if(expected, [](const std::string& p) { return p.rfind("work/", 0) == 0; });
    EXPECT_EQ(after, expected) << c.what;
  }
}

TEST_F(LauncherTest, DamagedShowArchiveData) {
  // A CRC error in the show file (stored, one byte flipped).
  WriteFile(media_ + "Show.bld", show_bytes_);
  MakeProgram({"Show.bld"}, "-0");
  std::string program = ReadFile(program_);
  const size_t at = program.find("Vorantellisquade");
  ASSERT_NE(at, std::string::npos);
  program[at] ^= 1;
  WriteFile(program_, program);
  EXPECT_EQ(Launch(true), LaunchOutcome::NotShown);
  EXPECT_FALSE(ran_);
  EXPECT_EQ(ListFolder(tmp_), std::vector<std::string>{});
}

TEST_F(LauncherTest, ShowFileThatIsNotAShowOrIsDamaged) {
  // The first entry is a picture: the load says so in a box and returns
  // False, which the launcher does not check; the runner still runs.
  {
    platform::ScopedMessageBoxRecorder boxes;
    MakeProgram({"Beach.JPG", "Show.bld"});
    EXPECT_EQ(Launch(true), LaunchOutcome::Shown);
    EXPECT_TRUE(ran_);
    EXPECT_FALSE(load_result_);
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_NE(boxes.calls[0].text.find(preview_folder_ + "Beach.JPG"), std::string::npos);
    EXPECT_EQ(ListFolder(tmp_), std::vector<std::string>{});
  }
  // A show file cut inside a slide record raises; the run ends, cleaned up.
  WriteFile(media_ + "Show.bld", show_bytes_.substr(0, show_bytes_.size() - 50));
  MakeProgram({"Show.bld"});
  ShowRunners runners;
  std::string error;
  int slides = -1;
  runners.OnLoadError = [&](TSlideShow& show, const std::string& e) {
    error = e;
    slides = show.Slides->Count();
  };
  EXPECT_EQ(Launch(false, runners), LaunchOutcome::LoadRaised);
  EXPECT_FALSE(ran_);
  EXPECT_EQ(error, "Stream read error");
  EXPECT_EQ(slides, 1);
  EXPECT_EQ(ListFolder(tmp_), std::vector<std::string>{});
}

TEST_F(LauncherTest, LeftoverFolderIsReusedAndRemoved) {
  MakeProgram({"Show.bld", "song.mp3", "Beach.JPG"});
  ASSERT_EQ(::mkdir(folder_.c_str(), 0700), 0);
  WriteFile(folder_ + "Show.bld", "stale show");
  WriteFile(folder_ + "QORVARC.ZIP", "stale archive");
  WriteFile(folder_ + "UnzDLL.dll", "stale library");
  WriteFile(folder_ + "Beach.JPG", "stale picture");
  WriteFile(work_ + "target", "keep me");
  ASSERT_EQ(::symlink((work_ + "target").c_str(), (folder_ + "song.mp3").c_str()), 0);

  ShowRunners runners;
  runners.RunShow = [&](TSlideShow& show, platform::TZipMaster&) {
    EXPECT_EQ(show.Slides->Count(), 2);
    EXPECT_EQ(ReadFile(folder_ + "song.mp3"), std::string(3000, 'm'));
  };
  EXPECT_EQ(Launch(false, runners), LaunchOutcome::Shown);
  EXPECT_FALSE(Exists(folder_));
  EXPECT_EQ(ReadFile(work_ + "target"), "keep me");

  // A file that is not the run's stays, and so does the folder, which the
  // user is told of.
  ASSERT_EQ(::mkdir(folder_.c_str(), 0700), 0);
  WriteFile(folder_ + "notes.txt", "mine");
  platform::ScopedWarningRecorder warnings;
  EXPECT_EQ(Launch(false), LaunchOutcome::Shown);
  EXPECT_EQ(ListFolder(folder_), std::vector<std::string>{"notes.txt"});
  EXPECT_EQ(warnings.lines,
            std::vector<std::string>{"the extraction folder " + folder_ +
                                     " could not be removed: Directory not empty (it holds notes.txt)"});
}

TEST_F(LauncherTest, AFolderNameTakenBySomeoneElseGivesAFreshFolder) {
  MakeProgram({"Show.bld", "song.mp3"});
  ASSERT_EQ(::mkdir((work_ + "elsewhere").c_str(), 0700), 0);
  const std::string link = folder_.substr(0, folder_.size() - 1);
  ASSERT_EQ(::symlink((work_ + "elsewhere").c_str(), link.c_str()), 0);
  ASSERT_EQ(::mkdir(preview_folder_.c_str(), 0700), 0);
  ASSERT_EQ(::chmod(preview_folder_.c_str(), 0777), 0);

  // A link, then a folder others may write to: neither is written into or
  // removed; the run unpacks into a private folder beside it and removes
  // that at the end.
  const std::pair<bool, std::string> cases[] = {{false, folder_}, {true, preview_folder_}};
  for (const auto& [preview, usual] : cases) {
    platform::ScopedWarningRecorder warnings;
    ShowRunners runners;
    std::string used;
    auto note = [&](TSlideShow& show, platform::TZipMaster&) {
      used = show.FileName.substr(0, show.FileName.rfind('/') + 1);
      EXPECT_TRUE(Exists(show.FileName));
    };
    runners.RunShow = runners.RunPreview = note;
    EXPECT_EQ(Launch(preview, runners), LaunchOutcome::Shown) << usual;
    EXPECT_EQ(used.rfind(usual.substr(0, usual.size() - 1) + "-", 0), 0u) << used;
    EXPECT_NE(used, usual);
    EXPECT_EQ(warnings.lines, std::vector<std::string>{
                                  usual + " is not a private folder of this user; the show is unpacked into " + used});
    EXPECT_FALSE(Exists(used));
  }
  EXPECT_EQ(ListFolder(work_ + "elsewhere"), std::vector<std::string>{});
  EXPECT_EQ(ListFolder(preview_folder_), std::vector<std::string>{});
  EXPECT_EQ(ListFolder(tmp_), (std::vector<std::string>{"Sunset~p", "Sunset~s"}));

  // When no folder can be made beside it either (the name would be too
  // long), the show is not run.
  program_ = work_ + std::string(248, 'L') + ".scr";
  MakeProgram({"Show.bld"});
  const std::string long_folder = TPlayFreeStandingForm::ExtractionFolderFor(program_, false);
  ASSERT_EQ(::symlink((work_ + "elsewhere").c_str(), long_folder.substr(0, long_folder.size() - 1).c_str()), 0);
  platform::ScopedWarningRecorder warnings;
  EXPECT_EQ(Launch(false), LaunchOutcome::FolderNotSafe);
  EXPECT_FALSE(ran_);
  EXPECT_TRUE(
      warnings.Said("is not a private folder of this user, and no folder could be made beside it: File name too long; "
                    "the show is not run"))
      << warnings.lines.front();
}

TEST_F(LauncherTest, ProgramFileThatCannotBeOpened) {
  // Missing, a folder, and a named pipe (which must not hold the run
  // waiting for a writer): none of them can be read as a program file.
  const std::vector<std::pair<const char*, std::function<void()>>> cases = {
      {"missing", [] {}},
      {"folder", [&] { ASSERT_EQ(::mkdir(program_.c_str(), 0700), 0); }},
      {"named pipe", [&] { ASSERT_EQ(::mkfifo(program_.c_str(), 0600), 0); }},
  };
  for (const auto& [what, make] : cases) {
    ::rmdir(program_.c_str());
    ::unlink(program_.c_str());
    make();
    platform::ScopedMessageBoxRecorder boxes;
    EXPECT_EQ(Launch(false), LaunchOutcome::ProgramFileError) << what;
    EXPECT_FALSE(ran_) << what;
    ASSERT_EQ(boxes.calls.size(), 1u) << what;
    EXPECT_EQ(boxes.calls[0], (platform::MessageBoxCall{"Unable to open the program file for input.", "Error",
                                                        platform::MessageIcon::Error}))
        << what;
    // The folder was made before, and is removed again.
    EXPECT_EQ(ListFolder(tmp_), std::vector<std::string>{}) << what;
  }
}

TEST_F(LauncherTest, BrokenPackagesFailSilently) {
  MakeProgram({"Show.bld", "song.mp3"});
  const std::string good = ReadFile(program_);
  std::vector<std::pair<std::string, std::string>> cases;
  std::string s = good.substr(0, 128);
  testing::PutU32(s, 48, 128);
  cases.push_back({"nothing appended", s});
  s = good;
  testing::PutU32(s, 48, 0);
  cases.push_back({"offset 0", s});
  s = good;
  testing::PutU32(s, 48, static_cast<uint32_t>(good.size() + 10));
  cases.push_back({"offset beyond the file", s});
  s = good;
  testing::PutU32(s, 128 + 8, 0x7FFFFFFF);
  cases.push_back({"library length past the end", s});
  cases.push_back({"shorter than the pointer", good.substr(0, 40)});
  for (size_t cut = 129; cut < good.size(); cut += 97)
    cases.push_back({"cut at " + std::to_string(cut), good.substr(0, cut)});
  cases.push_back({"archive not a ZIP file", testing::PackagedProgram("lib", std::string(500, 'Q'))});
  cases.push_back({"an archive of a mebibyte of garbage", testing::PackagedProgram("", std::string(1 << 20, 'G'))});
  cases.push_back({"an empty archive block", testing::PackagedProgram("", "")});
  // An archive with no entries names no show file.
  ASSERT_TRUE(platform::WriteZipArchive(work_ + "empty.zip", {}));
  cases.push_back({"archive without entries", testing::PackagedProgram("", ReadFile(work_ + "empty.zip"))});

  platform::ScopedMessageBoxRecorder boxes;
  for (const auto& [what, bytes] : cases) {
    WriteFile(program_, bytes);
    for (bool preview : {false, true}) {
      EXPECT_EQ(Launch(preview), LaunchOutcome::SilentFailure) << what;
      EXPECT_FALSE(ran_) << what;
      // The archive is never copied out, and the folder goes again.
      EXPECT_EQ(ListFolder(tmp_), std::vector<std::string>{}) << what;
    }
  }
  EXPECT_TRUE(boxes.calls.empty());
}

TEST_F(LauncherTest, AProgramFileClaimingAFourGibibyteArchiveWritesNothing) {
  // A sparse program file: a short stub whose archive block claims 4 GiB
  // less a byte of zeros, all of which the file has, without disk blocks.
  std::string program = testing::PackagedProgram("", "");
  testing::PutU32(program, program.size() - 4, 0xFFFFFFFF);
  WriteFile(program_, program);
  ASSERT_EQ(::truncate(program_.c_str(), static_cast<off_t>(program.size() + 0xFFFFFFFFull)), 0);
  struct stat st;
  ASSERT_EQ(::stat(program_.c_str(), &st), 0);
  ASSERT_LT(st.st_blocks * 512, 1 << 20);  // the file really is sparse here

  for (bool preview : {false, true}) {
    EXPECT_EQ(Launch(preview), LaunchOutcome::SilentFailure);
    EXPECT_EQ(ListFolder(tmp_), std::vector<std::string>{});
  }
}

TEST_F(LauncherTest, FullDiskDuringExtraction) {
  // A sound that inflates to 1 MiB, and a file size limit standing in for a
  // disk that fills up while it is written.
  const auto show = std::vector<uint8_t>(show_bytes_.begin(), show_bytes_.end());
  MakeProgramWith({{"Show.bld", "", show}, {"big.wav", "", std::vector<uint8_t>(1 << 20, 0)}});
  struct rlimit old_limit;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  struct rlimit small = old_limit;
  small.rlim_cur = 200000;
  auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  platform::ScopedWarningRecorder warnings;
  const LaunchOutcome outcome = Launch(false);
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  ::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(outcome, LaunchOutcome::NotShown);
  EXPECT_EQ(warnings.lines, std::vector<std::string>{"the archive entry \"big.wav\" cannot be written in " +
                                                     folder_.substr(0, folder_.size() - 1) + ": File too large"});
  EXPECT_FALSE(ran_);
  EXPECT_EQ(ListFolder(tmp_), std::vector<std::string>{});
}

TEST_F(LauncherTest, RunnerErrorStillCleansUp) {
  MakeProgram({"Show.bld", "song.mp3"});
  ShowRunners runners;
  runners.RunShow = [](TSlideShow&, platform::TZipMaster&) { throw std::runtime_error("presentation failed"); };
  EXPECT_THROW(Launch(false, runners), std::runtime_error);
  EXPECT_EQ(ListFolder(tmp_), std::vector<std::string>{});
}

TEST_F(LauncherTest, TerminationDuringTheShowCleansUp) {
  MakeFullProgram();
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      ShowRunners runners;
      runners.RunShow = [&](TSlideShow&, platform::TZipMaster& zip) {
        zip.FSpecArgs = {"beach.jpg"};  // a file extracted on demand goes too
        zip.Extract();
        (void)!::write(ready[1], "r", 1);
        for (;;) ::pause();
      };
      TPlayFreeStandingForm launcher(runners);
      launcher.PrepareAndRun(program_);
      ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    EXPECT_TRUE(Exists(folder_ + "Beach.JPG"));
    ::kill(child, sig);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    EXPECT_EQ(ListFolder(tmp_), std::vector<std::string>{}) << sig;
    ::close(ready[0]);
    ::close(ready[1]);
  }
}

}  // namespace
}  // namespace diascope
