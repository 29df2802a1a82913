#include "document/slide_show.h"

#include <array>

#include "common/paths.h"
#include "document/load_error.h"
#include "document/show_stream.h"
#include "document/show_version.h"
#include "platform/system/files.h"
#include "platform/system/program_folder.h"
#include "platform/system/resource_limits.h"
#include "platform/system/screen.h"

namespace diascope {

using namespace show_stream;

int32_t NewShowCounter = 0;

namespace {

constexpr const char* kDefaultShowName = "SlideShow";
constexpr const char* kDefaultShowExtension = ".sho";
constexpr int kThumbnailGrowth = 64;
constexpr int kRebuiltThumbnailGrowth = 128;

}  // namespace

TSlideShow::TSlideShow(TSlideList* slides, platform::ImageList* thumbnails)
    : Slides(slides), StyleSheet(std::make_unique<TStyleSheet>()), Thumbnails(thumbnails), OwnsSlideList(!slides) {
  ++NewShowCounter;
  FileName = platform::program_folder() + kDefaultShowName + std::to_string(NewShowCounter) + kDefaultShowExtension;
  if (!Slides) {
    own_slides_ = std::make_unique<TSlideList>();
    Slides = own_slides_.get();
  }
  DesignSize = platform::screen_size();
  if (Thumbnails) {
    Thumbnails->SetSize(kThumbnailSize, kThumbnailSize);
    Thumbnails->AllocBy = kThumbnailGrowth;
    Thumbnails->Masked = false;
  }
}

TSlideShow::~TSlideShow() {
  // The show's slides go even when the list is its creator's, which gets
  // it back empty. The list is emptied at once: taking the entries off the
  // front one at a time would cost time quadratic in their number, minutes
  // for a file of a few megabytes of small slides.
  Slides->Items.clear();
  if (Thumbnails) Thumbnails->Clear();
}

std::string TSlideShow::FilePathPart() const { return diascope::FilePathPart(FileName); }
std::string TSlideShow::FileNamePart() const { return diascope::FileNamePart(FileName); }
void TSlideShow::SetFilePathPart(std::string_view path) { FileName = WithFilePathPart(FileName, path); }
void TSlideShow::SetFileNamePart(std::string_view name) { FileName = WithFileNamePart(FileName, name); }

TSlide& TSlideShow::AddSlide(std::unique_ptr<TSlide> slide, int index) {
  if (index < 0) index = 0;
  if (index > Slides->Count()) index = Slides->Count();
  TSlide& added = *slide;
  std::string text = added.FileNamePart();
  Slides->Items.insert(Slides->Items.begin() + index, TSlideEntry{std::move(text), std::move(slide)});
  return added;
}

int TSlideShow::AddThumbnail(const platform::Bitmap* bitmap) {
  if (!Thumbnails || !bitmap) return -1;
  int index = Thumbnails->Add(*bitmap);
  if (index >= 0) return index;
  // The list did not grow: rebuild it from the thumbnails slides still use,
  // which drops the pictures of slides that are gone, and try again.
  platform::ImageList rebuilt(Thumbnails->Width(), Thumbnails->Height(), kRebuiltThumbnailGrowth);
  for (const TSlideEntry& e : Slides->Items) {
    if (e.Slide->ThumbnailIndex < 0) continue;
    platform::Bitmap picture;
    GetThumbnail(*e.Slide, picture);
    e.Slide->ThumbnailIndex = static_cast<int16_t>(rebuilt.Add(picture));
  }
  Thumbnails->ReplaceImages(rebuilt);
  index = Thumbnails->Add(*bitmap);
  if (index >= 0) return index;
  Notices.push_back(Error{kThumbnailCapacityCode, kThumbnailCapacityText});
  return -1;
}

void TSlideShow::GetThumbnail(const TSlide& slide, platform::Bitmap& bitmap) {
  bitmap.set_size(kThumbnailSize, kThumbnailSize);
  if (const auto* clip = dynamic_cast<const TClipBoardSlide*>(&slide)) {
    if (clip->Thumbnail) platform::copy_pixels(*clip->Thumbnail, bitmap, 0, 0);
    return;
  }
  // No show, no list or no such image: the bitmap stays blank.
  if (slide.Show && slide.Show->Thumbnails) slide.Show->Thumbnails->Draw(slide.ThumbnailIndex, bitmap, 0, 0);
}

namespace {

Error NotAShowFile(const std::string& name) {
  return Error{kNotAShowFileCode,
               std::string(kNotAShowFileBefore) + name + kNotAShowFile + kLaterVersion + kOfProduct + kProductName};
}

}  // namespace

Status TSlideShow::LoadFromFile(const std::string& name) {
  const platform::FileKind kind = platform::file_kind(name);
  if (!platform::opens_as_file(kind)) {
    return Error{kShowFileMissingCode, std::string(kMissingFileBefore) + name + kMissingFileAfter};
  }
  // Only a plain file is read: a device or pipe could stream for ever.
  if (kind != platform::FileKind::Regular) throw LoadError(kCannotOpenFile + name);
  const Result<platform::FileDescriptor> file = platform::FileDescriptor::open_for_reading(name);
  if (!file) throw LoadError(kCannotOpenFile + name);
  const Result<platform::FileInfo> info = file->info();
  if (!info || info->kind != platform::FileKind::Regular) throw LoadError(kCannotOpenFile + name);

  // The header tells a show file from anything else before more is read,
  // and the size is known before the file is read whole: a huge file costs
  // nothing until it has passed both.
  std::array<uint8_t, kShowHeaderSize> header{};
  if (!file->read_some_at(0, header.data(), header.size())) throw LoadError(kCannotOpenFile + name);
  if (VersionFlags(header) == 0) return NotAShowFile(name);
  const uint64_t limit = platform::ReadResourceLimits().ShowFileBytes;
  if (info->size > limit)
    return Error{kShowFileTooLargeCode, std::string(kNotAShowFileBefore) + name + kTooLargeShowFile +
                                            std::to_string(info->size) + kTooLargeShowFileLimit +
                                            std::to_string(limit) + kTooLargeShowFileSetting};
  std::vector<uint8_t> bytes(static_cast<size_t>(info->size));
  // A file that shrank meanwhile is read as far as it goes now.
  const std::optional<size_t> got = file->read_some_at(0, bytes.data(), bytes.size());
  if (!got) throw LoadError(kCannotOpenFile + name);
  bytes.resize(*got);
  return LoadFromBytes(name, bytes);
}

Status TSlideShow::LoadFromBytes(const std::string& name, std::span<const uint8_t> bytes) {
  LoadContext load;
  load.LoadFolder = name.substr(0, SplitPoint(name));
  ByteReader r(bytes);

  std::array<uint8_t, kShowHeaderSize> header{};
  r.some(header.data(), header.size());
  load.Flags = VersionFlags(header);
  const uint8_t flags = load.Flags;
  if (flags == 0) return NotAShowFile(name);
  FileName = name;
  LoopShow = header[41] != 0;
  load.RelocateMedia = header[42] != 0;

  try {
    if (flags & kFlagUnusedBlock) r.skip_some(5);
    if (flags & kFlagDesignSize) {
      ReadPlain(r, DesignSize.Width);
      ReadPlain(r, DesignSize.Height);
    }
    if (flags & kFlag70) ReadBool(r, KeepMouseCursor);
    if (flags & kFlagStyleSheet) StyleSheet->LoadFromStream(r, load);
    TBackground& sheet_background = *StyleSheet->Background;
    if (load.RelocateMedia && sheet_background.Use_Texture)
      sheet_background.Texture = FilePathPart() + sheet_background.Texture.substr(SplitPoint(sheet_background.Texture));

    while (!r.at_end()) {
      auto slide = std::make_unique<TSlide>(this);
      slide->LoadFromStream(r, load);
      if (load.RelocateMedia) {
        if (!slide->FileNamePart().empty()) slide->SetFilePathPart(FilePathPart());
        TBackground& b = *slide->Background;
        if (b.Use_Texture && !b.Texture.empty()) b.Texture = FilePathPart() + b.Texture.substr(SplitPoint(b.Texture));
      }
      AddSlide(std::move(slide), Slides->Count());
    }
  } catch (const ReadError& e) {
    throw LoadError(e.what());
  }

  --NewShowCounter;
  if (DesignSize.Width < 1 || DesignSize.Height < 1) {
    DesignSize = platform::screen_size();
  }
  return {};
}

}  // namespace diascope
