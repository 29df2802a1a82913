#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/byte_reader.h"
#include "document/background.h"
#include "document/caption.h"
#include "document/document_types.h"
#include "document/load_context.h"
#include "document/schedule.h"
#include "document/slide_sound.h"
#include "platform/graphics/bitmap.h"
#include "transitions/settings/transition.h"

namespace diascope {

class TSlideShow;

// One slide: its picture, how long it stays, its parts and its schedule.
class TSlide {
 public:
  // `show` is the show the slide belongs to, or none for a working copy.
  explicit TSlide(TSlideShow* show = nullptr);
  virtual ~TSlide() = default;
  TSlide(const TSlide&) = delete;
  TSlide& operator=(const TSlide&) = delete;

  std::string FileName;
  bool Center = true;
  bool Show_Caption = false;
  TSlideDurationType Duration = TSlideDurationType::sdTimeElapsed;
  int32_t Additional_Time;  // milliseconds; the new transition's time + 2500
  TRotation Rotation = TRotation::r0;
  SStyleSheetOptions Style_Sheet_Options;
  bool Animate = false;
  bool Overlay = false;
  TSlideShow* Show;  // not owned
  std::unique_ptr<TBackground> Background;
  int16_t PictureHeight = 0;
  int16_t PictureWidth = 0;
  int16_t PictureTop = 0;
  int16_t PictureLeft = 0;
  std::unique_ptr<TCaption> Caption;
  std::unique_ptr<TTransition> Transition;
  std::unique_ptr<TSlideSound> ForeSound;
  std::unique_ptr<TSlideSound> BackSound;
  std::unique_ptr<TSchedule> Schedule;
  int16_t ThumbnailIndex = -1;  // in the show's Thumbnails; -1 none
  int32_t SlideNumber = 0;      // 1-based, set by the presentation

  std::string FilePathPart() const;
  std::string FileNamePart() const;
  void SetFilePathPart(std::string_view path);
  void SetFileNamePart(std::string_view name);

  void CopyFrom(const TSlide& source, bool with_thumbnail);

  // A slide record of a show file: the variable layout when the flags have
  // the style-sheet bit, else the old fixed one. A thumbnail is added to
  // the show's list while the record is read.
  void LoadFromStream(ByteReader& reader, const LoadContext& load);

 private:
  void LoadVariableRecord(ByteReader& reader, const LoadContext& load);
  void LoadOldRecord(ByteReader& reader, const LoadContext& load);
};

// A slide that carries its own thumbnail picture instead of an entry in a
// show's list.
class TClipBoardSlide : public TSlide {
 public:
  explicit TClipBoardSlide(TSlideShow* show = nullptr);

  std::unique_ptr<platform::Bitmap> Thumbnail;  // 60 x 60

  void Assign(const TSlide& source, bool with_thumbnail);
};

// The size of every thumbnail.
inline constexpr int kThumbnailSize = 60;

}  // namespace diascope
