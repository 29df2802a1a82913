// The files a slide needs, extracted from the show's archive while it is
// composed: by their names alone, bounded like every extraction, and
// deleted again afterwards.
#include "render/slide_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "../support/scratch_folder.h"
#include "../support/zip_stream_writer.h"
#include "platform/graphics/bitmap.h"
#include "platform/system/warnings.h"
#include "render/compose_slide.h"

namespace diascope {
namespace {

namespace fs = std::filesystem;
using fixtures::StreamedEntry;

class SlideFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    out_ = root_ + "out/";
    fs::create_directory(out_);
    zip_.ExtrBaseDir = out_;
  }

  void Open(const std::vector<StreamedEntry>& entries) {
    ASSERT_TRUE(fixtures::WriteStreamedZip(root_ + "show.zip", entries));
    zip_.SetZipFileName(root_ + "show.zip");
    ASSERT_EQ(zip_.ErrCode(), platform::kZipOk);
  }
  std::vector<std::string> Listed() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(out_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  const fixtures::ScratchFolder scratch_{"diascope-slide-files-"};
  const std::string root_ = scratch_.path();
  std::string out_;
  platform::TZipMaster zip_;
};

TEST_F(SlideFilesTest, ExtractedByTheirNamesAloneAndDeletedAfterwards) {
  // A picture named "*" is the entry of that name, not every entry.
  Open({StreamedEntry("Show.bld", 10), StreamedEntry("*", 10, 's'), StreamedEntry("beach.jpg", 10),
        StreamedEntry("tex.bmp", 10), StreamedEntry("song.wav", 10), StreamedEntry("tune.mid", 10)});
  TSlide slide;
  slide.FileName = out_ + "*";
  slide.Background->Use_Texture = true;
  slide.Background->Texture = out_ + "TEX.BMP";
  slide.ForeSound->Play_Sound = true;
  slide.ForeSound->FileName = out_ + "song.wav";
  const std::vector<std::string> extracted = ExtractSlideFiles(slide, zip_, true);
  EXPECT_EQ(Listed(), (std::vector<std::string>{"*", "song.wav", "tex.bmp"}));
  // The picture and texture go again; the sound stays for the slide.
  DeleteSlideFiles(extracted);
  EXPECT_EQ(Listed(), std::vector<std::string>{"song.wav"});
}

TEST_F(SlideFilesTest, APictureRefusedForItsSizeIsMissingAndNamed) {
  // 32 MiB of zeros in 32 KiB: the slide is composed without its picture.
  Open({StreamedEntry("Show.bld", 10), StreamedEntry("bomb.jpg", uint64_t{32} << 20)});
  TSlide slide;
  slide.FileName = out_ + "bomb.jpg";
  slide.Background->Color = RGB(0, 0xFF, 0);
  platform::ScopedWarningRecorder warnings;
  const std::vector<std::string> extracted = ExtractSlideFiles(slide, zip_, false);
  EXPECT_EQ(Listed(), std::vector<std::string>{});
  ASSERT_EQ(warnings.lines.size(), 1u);
  EXPECT_TRUE(warnings.Said("the archive entry \"bomb.jpg\" is not extracted")) << warnings.lines[0];
  platform::Bitmap target(32, 24);
  ASSERT_TRUE(ComposeSlide(slide, {32, 24}, target));
  EXPECT_EQ(target.row32(12)[16] & 0xFFFFFF, 0x00FF00u);
  DeleteSlideFiles(extracted);
  EXPECT_EQ(Listed(), std::vector<std::string>{});
}

}  // namespace
}  // namespace diascope
