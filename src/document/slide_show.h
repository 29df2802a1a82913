#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/geometry.h"
#include "common/result.h"
#include "document/slide.h"
#include "document/style_sheet.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/image_list.h"

namespace diascope {

// What the show has to tell the user: the code of each Error it returns,
// and the texts. The show itself shows nothing; the program's top layer
// puts these into message boxes.
inline constexpr int kShowFileMissingCode = 1;
inline constexpr int kNotAShowFileCode = 2;
inline constexpr int kThumbnailCapacityCode = 3;
inline constexpr int kShowFileTooLargeCode = 4;
inline constexpr const char* kThumbnailCapacityText =
    "The thumbnail image capacity has been exceeded. Remaining thumbnails will be blank.";
inline constexpr const char* kThumbnailCapacityCaption = "Thumbnail Capacity Exceeded";
inline constexpr const char* kMissingFileCaption = "Missing File";
inline constexpr const char* kMissingFileBefore = "Slide Show file ";
inline constexpr const char* kMissingFileAfter = " cannot be found.";
inline constexpr const char* kNotAShowFileBefore = "File ";
inline constexpr const char* kNotAShowFile = " is not a slide show file";
inline constexpr const char* kLaterVersion = " or is from a later version";
inline constexpr const char* kOfProduct = " of ";
inline constexpr const char* kProductName = "Vorantellisquade";
inline constexpr const char* kTooLargeShowFile = " is too large for a slide show file: ";
inline constexpr const char* kTooLargeShowFileLimit = " bytes, over the limit of ";
inline constexpr const char* kTooLargeShowFileSetting = " bytes ([Limits] ShowFileBytes in diascope.conf)";

// Counts shows made and never loaded; new shows are named after it.
// Process-wide (common/process_values.h); UI thread only.
extern int32_t NewShowCounter;

// An entry of the slide list: the slide's file name part when it was added,
// and the slide.
struct TSlideEntry {
  std::string Text;
  std::unique_ptr<TSlide> Slide;
};

// The slides of a show. The list may be its creator's, but its slides
// always belong to the show that added them (see ~TSlideShow).
class TSlideList {
 public:
  int Count() const { return static_cast<int>(Items.size()); }
  TSlide* Slide(int index) const { return Items[static_cast<size_t>(index)].Slide.get(); }
  const std::string& Text(int index) const { return Items[static_cast<size_t>(index)].Text; }

  std::vector<TSlideEntry> Items;
};

// A slide show: its slides in order, its style sheet and the show-wide
// settings, as a show file holds them.
class TSlideShow {
 public:
  // A given slide list is used (and left to its creator at the end, emptied);
  // a given image list becomes the thumbnail list and is prepared for 60 x 60
  // images. Neither is owned.
  explicit TSlideShow(TSlideList* slides = nullptr, platform::ImageList* thumbnails = nullptr);
  ~TSlideShow();
  TSlideShow(const TSlideShow&) = delete;
  TSlideShow& operator=(const TSlideShow&) = delete;

  bool LoopShow = false;
  std::string FileName;
  TSlideList* Slides;
  TSize DesignSize;  // the screen size at creation
  std::unique_ptr<TStyleSheet> StyleSheet;
  platform::ImageList* Thumbnails;  // not owned
  bool KeepMouseCursor = false;
  bool OwnsSlideList;

  std::string FilePathPart() const;
  std::string FileNamePart() const;
  void SetFilePathPart(std::string_view path);
  void SetFileNamePart(std::string_view name);

  // Reads a show file into this (new) show. An Error (kShowFileMissingCode,
  // kNotAShowFileCode, kShowFileTooLargeCode, with the message's text) when
  // the file does not exist, is not a show file or is larger than the
  // user's limit (platform/system/resource_limits.h); a damaged record
  // raises LoadError, leaving what was read before it in the show. The
  // header is looked at before the rest of the file is read.
  Status LoadFromFile(const std::string& file_name);
  // The same for a file whose bytes are already in memory: everything after
  // the file has been found and read.
  Status LoadFromBytes(const std::string& file_name, std::span<const uint8_t> bytes);

  // Inserts the slide at `index` (0 first, Count() appends) and returns it.
  TSlide& AddSlide(std::unique_ptr<TSlide> slide, int index);

  // Adds a thumbnail picture to the list: its index, or -1 (no list, no
  // picture, or no room even after rebuilding the list; the last also adds
  // a kThumbnailCapacityCode notice).
  int AddThumbnail(const platform::Bitmap* bitmap);

  // What the user is to be told of since the caller last looked, oldest
  // first: things that went wrong without ending the load. The caller
  // shows them and clears the list.
  std::vector<Error> Notices;

  // Makes `bitmap` a 60 x 60 copy of the slide's thumbnail; left black when
  // the slide has none.
  static void GetThumbnail(const TSlide& slide, platform::Bitmap& bitmap);

 private:
  std::unique_ptr<TSlideList> own_slides_;
};

}  // namespace diascope
