/*
 * Lays out show files of each version as little-endian bytes. ByteWriter encodes single values and
 * strings; ShowWriter writes the header in its constructor, and each record call then appends to
 * the same buffer, so the order of calls is the order in the file. The version's flag bits decide
 * which fields appear and which slide record is allowed: StyleSheet and Slide need bit 0x02,
 * OldSlide needs it clear, and a wrong choice throws before anything is written.
 */
#include "show_writer.h"

#include <cstring>
#include <fstream>
#include <stdexcept>

#include "common/paths.h"
#include "transitions/settings/transition_fields.h"

namespace diascope::fixtures {
namespace {

struct VersionInfo {
  const char* text;
  uint8_t flags;
  const char* name;
};

constexpr VersionInfo kInfo[] = {
    {"Draventhollowquimbersalte 2.0", 0x40, "2.0"}, {"Draventhollowquimbersalte 3.0", 0x60, "3.0"},
    {"Vorantellisquade 4.0", 0x70, "4.0"},          {"Vorantellisquade 5.0", 0x78, "5.0"},
    {"Vorantellisquade 5.2", 0x7C, "5.2"},          {"Vorantellisquade 6.0", 0x7E, "6.0"},
    {"Vorantellisquade 7.0", 0x7F, "7.0"},
};

const VersionInfo& Info(Version v) { return kInfo[static_cast<int>(v)]; }

// Both helpers cut at the same point, so folder and name joined give the path back.
std::string FolderOf(const std::string& path) { return path.substr(0, SplitPoint(path)); }
std::string NameOf(const std::string& path) { return path.substr(SplitPoint(path)); }

}  // namespace

const char* VersionText(Version v) { return Info(v).text; }
uint8_t VersionFlags(Version v) { return Info(v).flags; }
const char* VersionName(Version v) { return Info(v).name; }

void ByteWriter::u16(uint16_t v) {
  u8(static_cast<uint8_t>(v));
  u8(static_cast<uint8_t>(v >> 8));
}
void ByteWriter::u32(uint32_t v) {
  u16(static_cast<uint16_t>(v));
  u16(static_cast<uint16_t>(v >> 16));
}
// Stores the double's own bit pattern, low half first, without any conversion.
void ByteWriter::f64(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  u32(static_cast<uint32_t>(bits));
  u32(static_cast<uint32_t>(bits >> 32));
}
void ByteWriter::short_string(size_t field_size, const std::string& s) {
  // The field size includes the length byte, so a field of 34 bytes holds at most 33 characters.
  if (s.size() + 1 > field_size || s.size() > 255) throw std::invalid_argument("short string too long");
  u8(static_cast<uint8_t>(s.size()));
  out.insert(out.end(), s.begin(), s.end());
  zeros(field_size - 1 - s.size());
}
void ByteWriter::string_value(const std::string& s) {
  // The first byte tells the two forms apart: 0x06 is followed by a one-byte length, 0x0C by a
  // four-byte one. "Arial" becomes 06 05 and its five characters.
  if (long_strings || s.size() > 255) {
    u8(0x0C);
    i32(static_cast<int32_t>(s.size()));
  } else {
    u8(0x06);
    u8(static_cast<uint8_t>(s.size()));
  }
  out.insert(out.end(), s.begin(), s.end());
}
// The same bytes as a string_list of one line.
void ByteWriter::wrapped_string(const std::string& s) {
  u8(0x01);
  string_value(s);
  u8(0x00);
}
// 0x01 opens the list and 0x00 closes it, with no count; an empty list is just these two bytes.
void ByteWriter::string_list(const std::vector<std::string>& lines) {
  u8(0x01);
  for (const std::string& l : lines) string_value(l);
  u8(0x00);
}
void ByteWriter::patch_u32(size_t at, uint32_t v) {
  // The checked access throws when the patch reaches past the end, so patching never makes the
  // file longer.
  for (int i = 0; i < 4; ++i) out.at(at + i) = static_cast<uint8_t>(v >> (8 * i));
}

ShowWriter::ShowWriter(Version version, const ShowHeader& h) : version_(version), flags_(Info(version).flags) {
  const std::string text = Info(version).text;
  w.u8(static_cast<uint8_t>(text.size()));
  w.out.insert(w.out.end(), text.begin(), text.end());
  // The text's field is 40 bytes after the length byte, whatever the text's own length.
  w.out.insert(w.out.end(), 40 - text.size(), h.text_filler);
  w.boolean(h.LoopShow);
  w.boolean(h.RelocateMedia);
  // These blocks build up with the versions: 0x10 from 4.0, 0x08 from 5.0, 0x01 in 7.0.
  if (flags_ & 0x10) {
    w.u8(h.unused_byte);
    w.u32(h.unused_u32);
  }
  if (flags_ & 0x08) {
    w.i32(h.DesignWidth);
    w.i32(h.DesignHeight);
  }
  if (flags_ & 0x01) w.boolean(h.KeepMouseCursor);
}

void ShowWriter::Background(const TBackground& b) {
  w.u32(b.Color);
  w.u8(static_cast<uint8_t>(b.Brush_Style));
  w.wrapped_string(b.Texture);
  w.boolean(b.Use_Texture);
  w.boolean(b.Texture_Tiled);
}

void ShowWriter::Transition(const TTransition& t) {
  const FieldVersion newest = (flags_ & 0x01) ? FieldVersion::v70 : FieldVersion::v60;
  for (const TransitionField& field : TransitionFields()) {
    // A field added after this version must not be written, or everything behind it would shift.
    if (field.Added() > newest) continue;
    // Little-endian, as many bytes as the field takes.
    const uint64_t value = static_cast<uint64_t>(field.Get(t));
    for (int i = 0; i < field.StoredSize(); ++i) w.u8(static_cast<uint8_t>(value >> (8 * i)));
  }
}

void ShowWriter::Caption(const TCaption& c) {
  w.i16(c.Top);
  w.i16(c.Left);
  w.i16(c.Width);
  w.wrapped_string(c.Font.Name);
  w.i32(c.Font.Size());
  w.u32(c.Font.Color);
  w.u8(c.Font.Style.to_byte());
  w.u32(c.BackColor);
  w.boolean(c.Transparent);
  w.i16(c.BorderWidth);
  w.u32(c.BorderColor);
  w.string_list(c.Lines);
  w.u8(c.Justification);
  w.u8(c.HorzPlacement);  // before 7.0 the reader takes these as Booleans
  w.u8(c.VertPlacement);
  w.u8(c.FontFlag);
}

void ShowWriter::Sound(const TSlideSound& s) {
  w.boolean(s.Play_Sound);
  w.wrapped_string(s.FileName);
  w.u8(static_cast<uint8_t>(s.FadeOption));
  w.i32(s.FadeTime);
  w.u16(s.Volume);
  w.boolean(s.Loop);
}

void ShowWriter::Schedule(const TSchedule& s) {
  w.f64(s.StartDateTime);
  w.f64(s.EndDateTime);
  w.f64(s.DlyStartTime);
  w.f64(s.DlyEndTime);
  w.u8(s.DayMask.to_byte());
}

ShowWriter& ShowWriter::StyleSheet(const TStyleSheet& s, const StyleSheetExtras& x) {
  if (!(flags_ & 0x02)) throw std::logic_error("this version has no style sheet");
  // A bare colour takes four bytes in place of the whole background record.
  if (x.bare_colour)
    w.u32(s.Background->Color);
  else
    Background(*s.Background);
  Transition(*s.Transition);
  Caption(*s.Caption);
  // The override puts a byte in the file that the sheet itself need not hold.
  w.u8(x.stored_duration.value_or(static_cast<uint8_t>(s.Duration)));
  w.i32(s.Additional_Time);
  if (flags_ & 0x01) {
    // The captions are written without a count, while the random transitions follow a length byte.
    for (const auto& c : s.HeaderCaptions) Caption(*c);
    w.u8(static_cast<uint8_t>(s.RandomTransitions.size()));
    w.bytes(s.RandomTransitions);
  }
  return *this;
}

ShowWriter& ShowWriter::Slide(const TSlide& s, const SlideExtras& x) {
  if (!(flags_ & 0x02)) throw std::logic_error("this version has old slide records");
  // Past the check above only 6.0 and 7.0 remain, so one bit tells them apart.
  const bool is70 = flags_ & 0x01;
  Background(*s.Background);
  w.boolean(s.Center);
  Transition(*s.Transition);
  w.u8(x.stored_duration.value_or(static_cast<uint8_t>(s.Duration)));
  w.i32(s.Additional_Time);
  w.wrapped_string(x.picture_folder.value_or(FolderOf(s.FileName)));
  w.wrapped_string(x.picture_name.value_or(NameOf(s.FileName)));
  w.i16(s.PictureHeight);
  w.i16(s.PictureWidth);
  w.i16(s.PictureTop);
  w.i16(s.PictureLeft);
  w.boolean(s.Show_Caption);
  Caption(*s.Caption);
  // 7.0 stores two full sound records and a schedule. 6.0 has only the foreground sound, its path
  // as two strings, and no fade or volume.
  if (is70) {
    Sound(*s.ForeSound);
    Sound(*s.BackSound);
    Schedule(*s.Schedule);
  } else {
    w.boolean(s.ForeSound->Play_Sound);
    w.wrapped_string(x.sound_folder.value_or(FolderOf(s.ForeSound->FileName)));
    w.wrapped_string(x.sound_name.value_or(NameOf(s.ForeSound->FileName)));
    w.boolean(s.ForeSound->Loop);
  }
  w.boolean(s.Animate);
  if (!is70) w.u8(0x99);  // spare byte
  w.boolean(s.Overlay);
  w.u8(static_cast<uint8_t>(s.Rotation));
  w.u8(s.Style_Sheet_Options.to_byte());
  // The length is the thumbnail's real size, 0 without one, unless a test asks for a length that
  // disagrees with the bytes that follow.
  w.i32(x.thumbnail_length.value_or(static_cast<int32_t>(x.thumbnail.size())));
  w.bytes(x.thumbnail);
  return *this;
}

ShowWriter& ShowWriter::OldSlide(const OldSlideRecord& o) {
  if (flags_ & 0x02) throw std::logic_error("this version has variable slide records");
  const size_t start = w.size();
  w.short_string(256, o.picture_folder);
  w.short_string(256, o.picture_name);
  w.zeros(4);  // 512: not used, unused
  w.u32(o.color);
  w.i16(o.picture_height);
  w.i16(o.picture_width);
  w.i16(o.picture_top);
  w.i16(o.picture_left);
  w.boolean(o.center);
  w.boolean(o.show_caption);
  // Brings the offset from 530 to 532, a multiple of four, for the 32-bit field after it. The
  // fills at 577 and 1110 do the same.
  w.zeros(2);
  w.u32(o.unused);
  w.short_string(34, o.font_name);
  w.i16(o.font_size);
  w.u32(o.font_color);
  w.u8(o.font_style);
  w.zeros(3);
  w.u32(o.back_color);
  w.i16(o.caption_top);
  w.i16(o.caption_left);
  w.i16(o.caption_width);
  w.u8(o.transition_code);
  w.zeros(1);
  w.i16(o.block_size);
  w.boolean(o.play_sound);
  w.short_string(256, o.sound_folder);
  w.short_string(256, o.sound_name);
  w.u8(o.duration);
  w.i16(o.extra_seconds);
  w.zeros(2);
  const bool has_thumbnail = o.thumbnail_present != 0 || !o.thumbnail.empty();
  // A present value given by the caller is written as it is, even without thumbnail bytes; the
  // record then still gets a length. Otherwise the field is 1 or 0, by whether there are bytes.
  w.u32(o.thumbnail_present != 0 ? o.thumbnail_present : (has_thumbnail ? 1u : 0u));
  // The fixed part is 1116 bytes whatever the strings hold, so this catches a field added, dropped
  // or resized above.
  if (w.size() - start != 1116) throw std::logic_error("old record layout");
  // Of the versions that get here only 5.2 has this bit. The byte comes after the fixed part and
  // is not in the 1116.
  if (flags_ & 0x04) w.u8(o.spare);
  if (has_thumbnail) {
    w.i32(o.thumbnail_length.value_or(static_cast<int32_t>(o.thumbnail.size())));
    w.bytes(o.thumbnail);
  }
  w.string_list(o.lines);
  return *this;
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A failed open leaves the stream in a failed state, so the write does nothing and the result is
  // false.
  return static_cast<bool>(out);
}

}  // namespace diascope::fixtures
