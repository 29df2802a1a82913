#pragma once
// Writes show files of every version, so tests (and the demo show) build
// their fixtures in code. The writer lays records out exactly as the reader
// expects them; tests that need damaged files cut or patch the bytes.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "document/slide.h"
#include "document/style_sheet.h"

namespace diascope::fixtures {

enum class Version { v20, v30, v40, v50, v52, v60, v70 };
inline constexpr Version kAllVersions[] = {Version::v20, Version::v30, Version::v40, Version::v50,
                                           Version::v52, Version::v60, Version::v70};
const char* VersionText(Version v);
uint8_t VersionFlags(Version v);
const char* VersionName(Version v);  // "2.0" ... "7.0"

// Little-endian values and the string encodings of show files.
class ByteWriter {
 public:
  std::vector<uint8_t> out;
  // Strings longer than 255 bytes always take the long form; with this set
  // every string does.
  bool long_strings = false;

  size_t size() const { return out.size(); }
  void u8(uint8_t v) { out.push_back(v); }
  void boolean(bool v) { u8(v ? 1 : 0); }
  void i16(int16_t v) { u16(static_cast<uint16_t>(v)); }
  void u16(uint16_t v);
  void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
  void u32(uint32_t v);
  void f64(double v);
  void bytes(const std::vector<uint8_t>& b) { out.insert(out.end(), b.begin(), b.end()); }
  void zeros(size_t n) { out.insert(out.end(), n, 0); }
  // A length byte and the text in a field of `field_size` bytes.
  void short_string(size_t field_size, const std::string& s);
  void string_value(const std::string& s);
  void wrapped_string(const std::string& s);
  void string_list(const std::vector<std::string>& lines);
  // Overwrites bytes already written.
  void patch_u8(size_t at, uint8_t v) { out.at(at) = v; }
  void patch_u32(size_t at, uint32_t v);
};

// The header and the show-wide fields after it.
struct ShowHeader {
  bool LoopShow = false;
  bool RelocateMedia = false;
  int32_t DesignWidth = 800;
  int32_t DesignHeight = 600;
  bool KeepMouseCursor = false;
  uint8_t unused_byte = 0x5A;  // the 4.0 block, which the reader skips
  uint32_t unused_u32 = 0xDEADBEEF;
  // Bytes after the version text in its 40-byte field.
  uint8_t text_filler = 0xCC;
};

struct StyleSheetExtras {
  bool bare_colour = false;                // the background as its colour only
  std::optional<uint8_t> stored_duration;  // the duration byte as written
};

struct SlideExtras {
  std::optional<uint8_t> stored_duration;
  std::vector<uint8_t> thumbnail;           // a bitmap file
  std::optional<int32_t> thumbnail_length;  // written instead of the size
  // The picture path as two strings; by default FileName split after its
  // folder.
  std::optional<std::string> picture_folder, picture_name;
  // 6.0 sound block: by default ForeSound.FileName split the same way.
  std::optional<std::string> sound_folder, sound_name;
};

// A slide record of the versions before 6.0, field by field.
struct OldSlideRecord {
  std::string picture_folder = "C:\\Pics\\";
  std::string picture_name = "Old.JPG";
  uint32_t color = 0x00112233;
  int16_t picture_height = 0, picture_width = 0, picture_top = 0, picture_left = 0;
  bool center = true;
  bool show_caption = false;
  uint32_t unused = 0xFFFFFFFF;
  std::string font_name = "Arial";
  int16_t font_size = 12;
  uint32_t font_color = 0x0000FF;
  uint8_t font_style = 0;
  uint32_t back_color = 0xFFFFFF;
  int16_t caption_top = 0, caption_left = 0, caption_width = 200;
  uint8_t transition_code = 0;
  int16_t block_size = 0;
  bool play_sound = false;
  std::string sound_folder, sound_name;
  uint8_t duration = 1;
  int16_t extra_seconds = 0;
  uint32_t thumbnail_present = 0;  // set when `thumbnail` is not empty
  std::vector<uint8_t> thumbnail;
  std::optional<int32_t> thumbnail_length;
  std::vector<std::string> lines;
  uint8_t spare = 0x77;  // 5.2's spare byte
};

class ShowWriter {
 public:
  explicit ShowWriter(Version version, const ShowHeader& header = {});

  Version version() const { return version_; }
  uint8_t flags() const { return flags_; }

  ShowWriter& StyleSheet(const TStyleSheet& sheet, const StyleSheetExtras& extras = {});
  // A variable slide record (6.0 and 7.0).
  ShowWriter& Slide(const TSlide& slide, const SlideExtras& extras = {});
  // An old fixed slide record (before 6.0).
  ShowWriter& OldSlide(const OldSlideRecord& record);

  // The records, for tests that write single records.
  void Background(const TBackground& b);
  void Transition(const TTransition& t);
  void Caption(const TCaption& c);
  void Sound(const TSlideSound& s);
  void Schedule(const TSchedule& s);

  ByteWriter w;
  const std::vector<uint8_t>& bytes() const { return w.out; }

 private:
  Version version_;
  uint8_t flags_;
};

// Writes bytes to a file; false on failure.
bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace diascope::fixtures
