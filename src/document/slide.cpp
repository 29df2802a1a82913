#include "document/slide.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>

#include "common/paths.h"
#include "document/load_error.h"
#include "document/show_stream.h"
#include "document/slide_show.h"
#include "platform/graphics/bmp_reader.h"
#include "platform/graphics/image_list.h"
#include "transitions/settings/transition_catalogue.h"

namespace diascope {

using namespace show_stream;

namespace {
// A new slide stays this long beyond its transition's time.
constexpr int32_t kTimeAfterTransition = 2500;
// The loudest sound volume: a 6.0 fade up ends there.
constexpr uint16_t kFullVolume = 255;
}  // namespace

TSlide::TSlide(TSlideShow* show)
    : Show(show),
      Background(std::make_unique<TBackground>(this)),
      Caption(std::make_unique<TCaption>()),
      Transition(std::make_unique<TTransition>()),
      ForeSound(std::make_unique<TSlideSound>(this, 0)),
      BackSound(std::make_unique<TSlideSound>(this, 1)),
      Schedule(std::make_unique<TSchedule>()) {
  Additional_Time = Transition->Milliseconds + kTimeAfterTransition;
}

std::string TSlide::FilePathPart() const { return diascope::FilePathPart(FileName); }
std::string TSlide::FileNamePart() const { return diascope::FileNamePart(FileName); }
void TSlide::SetFilePathPart(std::string_view path) { FileName = WithFilePathPart(FileName, path); }
void TSlide::SetFileNamePart(std::string_view name) { FileName = WithFileNamePart(FileName, name); }

void TSlide::CopyFrom(const TSlide& s, bool with_thumbnail) {
  FileName = s.FileName;
  PictureHeight = s.PictureHeight;
  PictureWidth = s.PictureWidth;
  PictureTop = s.PictureTop;
  PictureLeft = s.PictureLeft;
  Center = s.Center;
  Overlay = s.Overlay;
  Show_Caption = s.Show_Caption;
  Caption->CopyFrom(*s.Caption);
  Background->CopyFrom(*s.Background);
  Transition->CopyFrom(*s.Transition);
  ForeSound->CopyFrom(*s.ForeSound);
  BackSound->CopyFrom(*s.BackSound);
  Schedule->CopyFrom(*s.Schedule);
  Duration = s.Duration;
  Additional_Time = s.Additional_Time;
  Rotation = s.Rotation;
  Style_Sheet_Options = s.Style_Sheet_Options;
  ThumbnailIndex = -1;
  const auto* source_clip = dynamic_cast<const TClipBoardSlide*>(&s);
  if (!source_clip) Show = s.Show;
  if (with_thumbnail && !dynamic_cast<const TClipBoardSlide*>(this)) {
    ThumbnailIndex = s.ThumbnailIndex;
    if (ThumbnailIndex >= 0 && source_clip) {
      // A slide with no show has no list to take the picture.
      ThumbnailIndex = Show ? static_cast<int16_t>(Show->AddThumbnail(source_clip->Thumbnail.get())) : -1;
    }
  }
  SlideNumber = s.SlideNumber;
}

void TSlide::LoadFromStream(ByteReader& r, const LoadContext& load) {
  if (load.Flags & kFlagStyleSheet)
    LoadVariableRecord(r, load);
  else
    LoadOldRecord(r, load);
}

namespace {

// The bytes of a stored thumbnail; the length has already been read.
std::span<const uint8_t> ThumbnailBytes(ByteReader& r, int32_t length) {
  if (static_cast<uint64_t>(length) > r.remaining()) throw LoadError(kStreamReadError);
  return r.span(static_cast<size_t>(length));
}

// Decodes the part of a thumbnail picture that can reach a 60 x 60 image.
// Only that part is kept: a damaged file can claim a huge picture in a few
// bytes, and the thumbnail never shows more than 60 x 60 pixels of it.
platform::Bitmap DecodeThumbnail(std::span<const uint8_t> bytes, int32_t left, int32_t top) {
  std::optional<platform::Bitmap> bmp = platform::decode_bmp_region(bytes, {left, top, kThumbnailSize, kThumbnailSize});
  if (!bmp) throw LoadError(platform::kBitmapImageIsNotValid);
  return std::move(*bmp);
}

int16_t AddToShow(TSlideShow* show, const platform::Bitmap& bmp) {
  return show ? static_cast<int16_t>(show->AddThumbnail(&bmp)) : int16_t{-1};
}

// The 6.0 duration byte, converted once the 6.0 sound block is read.
void ConvertDuration60(TSlide& s, uint8_t stored) {
  switch (stored) {
    case 0: s.Duration = TSlideDurationType::sdEnterPressed; break;
    case 1: s.Duration = TSlideDurationType::sdForeSoundEnded; break;
    case 2: s.Duration = TSlideDurationType::sdTimeElapsed; break;
    case 3:
      s.Duration = TSlideDurationType::sdTimeElapsed;
      s.ForeSound->FadeOption = TFadeOption::foFadeDown;
      s.ForeSound->Volume = 0;
      s.ForeSound->FadeTime = s.Additional_Time;
      break;
    case 4:
      s.Duration = TSlideDurationType::sdTimeElapsed;
      s.ForeSound->FadeOption = TFadeOption::foFadeUp;
      s.ForeSound->Volume = kFullVolume;
      s.ForeSound->FadeTime = s.Additional_Time;
      break;
    default: s.Duration = static_cast<TSlideDurationType>(stored); break;
  }
}

}  // namespace

void TSlide::LoadVariableRecord(ByteReader& r, const LoadContext& load) {
  const bool is70 = load.Is70();
  Background->LoadFromStream(r, load);
  ReadBool(r, Center);
  Transition->LoadFromStream(r, is70);
  uint8_t duration = static_cast<uint8_t>(Duration);
  ReadPlain(r, duration);
  ReadPlain(r, Additional_Time);
  std::string folder = ReadWrappedString(r);
  FileName = folder + ReadWrappedString(r);
  ReadPlain(r, PictureHeight);
  ReadPlain(r, PictureWidth);
  ReadPlain(r, PictureTop);
  ReadPlain(r, PictureLeft);
  ReadBool(r, Show_Caption);
  Caption->LoadFromStream(r, load);
  if (is70) {
    ForeSound->LoadFromStream(r, load);
    BackSound->LoadFromStream(r, load);
    Schedule->LoadFromStream(r, load);
    Duration = static_cast<TSlideDurationType>(duration);
  } else {
    ReadBool(r, ForeSound->Play_Sound);
    std::string sound_folder = ReadWrappedString(r);
    const std::string sound_name = ReadWrappedString(r);
    ReadBool(r, ForeSound->Loop);
    if (load.RelocateMedia) sound_folder = load.LoadFolder;
    ForeSound->FileName = TrimBlanks(sound_folder) + TrimBlanks(sound_name);
    ConvertDuration60(*this, duration);
  }
  ReadBool(r, Animate);
  if (!is70) r.skip_some(1);  // spare byte
  ReadBool(r, Overlay);
  ReadEnum(r, Rotation);
  ReadSet(r, Style_Sheet_Options);
  int32_t length = 0;
  ReadPlain(r, length);
  // The list keeps the top-left 60 x 60 pixels of the picture.
  if (length > 0) ThumbnailIndex = AddToShow(Show, DecodeThumbnail(ThumbnailBytes(r, length), 0, 0));
}

namespace {

// An old fixed slide record: 1116 bytes, each field at its own offset.
// Short strings are a length byte and up to the field's size in text.
namespace old_field {
constexpr size_t kPictureFolder = 0;  // short string, 256 bytes
constexpr size_t kPictureName = 256;  // short string, 260 bytes
constexpr size_t kBackgroundColor = 516;
constexpr size_t kPictureHeight = 520;
constexpr size_t kPictureWidth = 522;
constexpr size_t kPictureTop = 524;
constexpr size_t kPictureLeft = 526;
constexpr size_t kCenter = 528;
constexpr size_t kShowCaption = 529;
constexpr size_t kFontName = 536;  // short string, 34 bytes
constexpr size_t kFontSize = 570;
constexpr size_t kFontColor = 572;
constexpr size_t kFontStyle = 576;
constexpr size_t kCaptionBackColor = 580;
constexpr size_t kCaptionTop = 584;
constexpr size_t kCaptionLeft = 586;
constexpr size_t kCaptionWidth = 588;
constexpr size_t kTransitionCode = 590;
constexpr size_t kBlockSize = 592;
constexpr size_t kPlaySound = 594;
constexpr size_t kSoundFolder = 595;  // short string, 256 bytes
constexpr size_t kSoundName = 851;    // short string, 256 bytes
constexpr size_t kDuration = 1107;
constexpr size_t kExtraSeconds = 1108;
constexpr size_t kThumbnailPresent = 1112;
constexpr size_t kRecordSize = 1116;
}  // namespace old_field

// An old slide's time: three seconds and the record's extra seconds.
constexpr int32_t kOldBaseTime = 3000;
constexpr int32_t kMillisecondsPerSecond = 1000;
// The width the tall-block transition code gives its blocks.
constexpr uint16_t kTallBlockWidth = 1200;

using T = TTransitionType;
using D = TTEEffectDirection;

// Old slide records stored a transition code of their own; each names a
// catalogue key and sometimes a direction or block size. Codes not in the
// table draw a transition at random.
enum class OldBlock : uint8_t { None, Tall, Square };
struct OldTransition {
  std::array<uint8_t, 7> codes;
  size_t code_count;
  T type;
  uint32_t style;
  uint16_t sub_style;
  D direction = D::tedNone;
  OldBlock block = OldBlock::None;
};

constexpr OldTransition kOldTransitions[] = {
    {{0}, 1, T::ttFlickerFree, 0, 0},
    {{1, 6}, 2, T::ttWipe, 0, 0, D::tedRight},
    {{2, 5}, 2, T::ttWipe, 0, 0, D::tedLeft},
    {{3, 7}, 2, T::ttWipe, 0, 0, D::tedDown},
    {{4, 8}, 2, T::ttWipe, 0, 0, D::tedUp},
    {{9, 11, 13, 16, 28, 30, 40}, 7, T::ttFuse, 2, 0},
    {{10, 12, 14, 15, 27, 29, 41}, 7, T::ttFuse, 5, 0},
    {{17}, 1, T::ttFuse, 6, 0},
    {{18}, 1, T::ttDiagonal, 1, 1},
    {{19}, 1, T::ttDiagonal, 1, 3},
    {{20}, 1, T::ttDiagonal, 1, 4},
    {{21}, 1, T::ttDiagonal, 1, 2},
    {{22}, 1, T::ttDiagonal, 2, 1},
    {{23}, 1, T::ttDiagonal, 2, 2},
    {{24}, 1, T::ttDiagonal, 2, 3},
    {{25}, 1, T::ttDiagonal, 2, 4},
    {{26, 39}, 2, T::ttCircle, 1, 2},
    {{31}, 1, T::ttRadial, 3, 1},
    {{32, 33}, 2, T::ttBlock, 4, 0},
    {{34}, 1, T::ttBlock, 1, 0, D::tedNone, OldBlock::Tall},
    {{35}, 1, T::ttBlend, 0, 0},
    {{36}, 1, T::ttBlock, 0, 0, D::tedNone, OldBlock::Square},
    {{37}, 1, T::ttDrip, 0, 0, D::tedDown},
    {{38}, 1, T::ttFuse, 1, 0},
};

const OldTransition* OldTransitionOf(uint8_t code) {
  for (const OldTransition& o : kOldTransitions)
    for (size_t i = 0; i < o.code_count; ++i)
      if (o.codes[i] == code) return &o;
  return nullptr;
}

void ConvertOldTransition(uint8_t code, int16_t block_size, TTransition& t) {
  const OldTransition* o = OldTransitionOf(code);
  if (!o) {
    t.TransitionNumber = kRandomTransitionNumber;
    return;
  }
  t.TransitionNumber = FindTransition(o->type, o->style, o->sub_style);
  if (o->direction != D::tedNone) t.Direction = o->direction;
  if (o->block == OldBlock::Tall) {
    t.BlockHeight = static_cast<uint16_t>(block_size);
    t.BlockWidth = kTallBlockWidth;
  } else if (o->block == OldBlock::Square) {
    t.BlockHeight = t.BlockWidth = static_cast<uint16_t>(block_size);
  }
}

struct OldRecord {
  std::array<uint8_t, old_field::kRecordSize> b{};
  uint8_t u8(size_t at) const { return b[at]; }
  int16_t i16(size_t at) const { return static_cast<int16_t>(b[at] | (b[at + 1] << 8)); }
  uint32_t u32(size_t at) const {
    return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
           (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
  }
  // A length byte and its characters. A length larger than the field takes
  // the bytes that follow it; every field starts early enough that even 255
  // characters stay inside the record.
  std::string short_string(size_t at) const {
    const size_t n = b[at];
    return std::string(reinterpret_cast<const char*>(b.data() + at + 1), n);
  }
};

}  // namespace

void TSlide::LoadOldRecord(ByteReader& r, const LoadContext& load) {
  namespace f = old_field;
  OldRecord rec;
  // A record cut short by the end of the file keeps zeros where bytes are
  // missing; the caption lines after it then end the load.
  r.some(rec.b.data(), rec.b.size());
  FileName = rec.short_string(f::kPictureFolder) + rec.short_string(f::kPictureName);
  Background->Color = rec.u32(f::kBackgroundColor);
  PictureHeight = rec.i16(f::kPictureHeight);
  PictureWidth = rec.i16(f::kPictureWidth);
  PictureTop = rec.i16(f::kPictureTop);
  PictureLeft = rec.i16(f::kPictureLeft);
  Center = rec.u8(f::kCenter) != 0;
  Show_Caption = rec.u8(f::kShowCaption) != 0;
  Caption->Font.Name = rec.short_string(f::kFontName);
  Caption->Font.SetSize(rec.i16(f::kFontSize));
  Caption->Font.Color = rec.u32(f::kFontColor);
  Caption->Font.Style = platform::TFontStyles::from_byte(rec.u8(f::kFontStyle));
  Caption->BackColor = rec.u32(f::kCaptionBackColor);
  Caption->Top = rec.i16(f::kCaptionTop);
  Caption->Left = rec.i16(f::kCaptionLeft);
  Caption->Width = rec.i16(f::kCaptionWidth);
  Caption->Transparent = false;
  Caption->HorzPlacement = 0;
  Caption->VertPlacement = 0;
  ConvertOldTransition(rec.u8(f::kTransitionCode), rec.i16(f::kBlockSize), *Transition);
  ForeSound->Play_Sound = rec.u8(f::kPlaySound) != 0;
  ForeSound->FileName = TrimBlanks(rec.short_string(f::kSoundFolder)) + TrimBlanks(rec.short_string(f::kSoundName));
  Duration = static_cast<TSlideDurationType>(rec.u8(f::kDuration));
  Additional_Time = kOldBaseTime + kMillisecondsPerSecond * rec.i16(f::kExtraSeconds);
  const bool has_thumbnail = rec.u32(f::kThumbnailPresent) != 0;

  if (load.Flags & kFlagSpareByte) r.skip_some(1);
  if (has_thumbnail) {
    int32_t length = 0;
    ReadPlain(r, length);
    // A thumbnail is announced, so an empty one is a damaged picture.
    if (length <= 0) throw LoadError(platform::kBitmapImageIsNotValid);
    const std::span<const uint8_t> bytes = ThumbnailBytes(r, length);
    const std::optional<platform::BmpHeader> header = platform::read_bmp_header(bytes);
    if (!header) throw LoadError(platform::kBitmapImageIsNotValid);
    // The picture's centre: a larger picture is cropped to it.
    const int32_t x = (kThumbnailSize - header->width) / 2;
    const int32_t y = (kThumbnailSize - header->height) / 2;
    const platform::Bitmap part = DecodeThumbnail(bytes, std::max(0, -x), std::max(0, -y));
    platform::Bitmap thumb(kThumbnailSize, kThumbnailSize, platform::PixelFormat::pf32bit);
    platform::copy_pixels(part, thumb, std::max(0, x), std::max(0, y));
    ThumbnailIndex = AddToShow(Show, thumb);
  }
  ReadStringList(r, Caption->Lines);
}

TClipBoardSlide::TClipBoardSlide(TSlideShow* show)
    : TSlide(show),
      Thumbnail(std::make_unique<platform::Bitmap>(kThumbnailSize, kThumbnailSize, platform::PixelFormat::pf32bit)) {}

void TClipBoardSlide::Assign(const TSlide& source, bool with_thumbnail) {
  CopyFrom(source, with_thumbnail);
  Show = nullptr;
  if (with_thumbnail && source.ThumbnailIndex >= 0) {
    TSlideShow::GetThumbnail(source, *Thumbnail);
    ThumbnailIndex = 0;
  }
}

}  // namespace diascope
