/*
 * Walks a show from the top down and writes it through one JsonWriter, which hands the text on to
 * the sink. The object helpers each write a single value and no key, so the caller must first
 * write the key or have an array open. Output order is simply call order, and each Begin needs its
 * matching End on the same path. Nothing in the show is changed.
 */
#include "document/show_json.h"

#include "common/cp1252.h"
#include "document/json_writer.h"
#include "document/slide_show.h"
#include "transitions/settings/transition_fields.h"

namespace diascope {
namespace {

// Only the value is converted, so a key must already be valid UTF-8, as plain ASCII names are.
void Text(JsonWriter& j, const char* key, const std::string& cp1252) { j.Key(key).String(Cp1252ToUtf8(cp1252)); }
// The number is written without checking that it has a name. A 6.0 slide with duration byte 9, for
// instance, is loaded with Duration 9 and shows up here as 9.
template <typename E>
uint64_t Num(E e) {
  return static_cast<uint64_t>(e);
}

void Background(JsonWriter& j, const TBackground& b) {
  j.BeginObject();
  j.Key("Color").UInt(b.Color);
  j.Key("Brush_Style").UInt(Num(b.Brush_Style));
  Text(j, "Texture", b.Texture);
  j.Key("Use_Texture").Bool(b.Use_Texture);
  j.Key("Texture_Tiled").Bool(b.Texture_Tiled);
  j.EndObject();
}

void Caption(JsonWriter& j, const TCaption& c) {
  j.BeginObject();
  j.Key("Lines").BeginArray();
  for (const std::string& l : c.Lines) j.String(Cp1252ToUtf8(l));
  j.EndArray();
  j.Key("Font").BeginObject();
  Text(j, "Name", c.Font.Name);
  j.Key("Size").Int(c.Font.Size());
  j.Key("Color").UInt(c.Font.Color);
  j.Key("Style").UInt(c.Font.Style.to_byte());
  j.EndObject();
  j.Key("BackColor").UInt(c.BackColor);
  j.Key("Transparent").Bool(c.Transparent);
  j.Key("Top").Int(c.Top);
  j.Key("Left").Int(c.Left);
  j.Key("Width").Int(c.Width);
  j.Key("BorderWidth").Int(c.BorderWidth);
  j.Key("BorderColor").UInt(c.BorderColor);
  j.Key("Justification").UInt(c.Justification);
  j.Key("HorzPlacement").UInt(c.HorzPlacement);
  j.Key("VertPlacement").UInt(c.VertPlacement);
  j.Key("FontFlag").UInt(c.FontFlag);
  j.EndObject();
}

// The field table supplies the keys and their order, so a field added to TransitionFields()
// appears in the output without a change here.
void Transition(JsonWriter& j, const TTransition& t) {
  j.BeginObject();
  for (const TransitionField& field : TransitionFields()) {
    j.Key(field.Name());
    const int64_t value = field.Get(t);
    // Get returns every kind as int64_t, and the kind picks the JSON form: a Bool of 1 becomes
    // true, while I32 keeps its sign. There is no default, so a new FieldKind needs its own case,
    // or its key is left without a value.
    switch (field.Kind()) {
      case FieldKind::Bool: j.Bool(value != 0); break;
      case FieldKind::I32: j.Int(value); break;
      case FieldKind::U8:
      case FieldKind::U16:
      case FieldKind::Color:
      case FieldKind::Enum: j.UInt(static_cast<uint64_t>(value)); break;
    }
  }
  j.EndObject();
}

void Sound(JsonWriter& j, const TSlideSound& s) {
  j.BeginObject();
  Text(j, "FileName", s.FileName);
  j.Key("Play_Sound").Bool(s.Play_Sound);
  j.Key("FadeOption").UInt(Num(s.FadeOption));
  j.Key("FadeTime").Int(s.FadeTime);
  j.Key("Volume").UInt(s.Volume);
  j.Key("Loop").Bool(s.Loop);
  j.Key("SoundKind").UInt(s.SoundKind);
  j.EndObject();
}

// The day set goes out as its bit mask: a new schedule's 0x7F, all seven days, is written as 127.
void Schedule(JsonWriter& j, const TSchedule& s) {
  j.BeginObject();
  j.Key("StartDateTime").Double(s.StartDateTime);
  j.Key("EndDateTime").Double(s.EndDateTime);
  j.Key("DlyStartTime").Double(s.DlyStartTime);
  j.Key("DlyEndTime").Double(s.DlyEndTime);
  j.Key("DayMask").UInt(s.DayMask.to_byte());
  j.EndObject();
}

// `text` belongs to the list entry, not the slide. AddSlide takes it from the file name once, so
// it can differ from FileNamePart if the slide is renamed later.
void Slide(JsonWriter& j, const std::string& text, const TSlide& s) {
  j.BeginObject();
  Text(j, "Text", text);
  Text(j, "FileName", s.FileName);
  Text(j, "FilePathPart", s.FilePathPart());
  Text(j, "FileNamePart", s.FileNamePart());
  j.Key("Center").Bool(s.Center);
  j.Key("Show_Caption").Bool(s.Show_Caption);
  j.Key("Duration").UInt(Num(s.Duration));
  j.Key("Additional_Time").Int(s.Additional_Time);
  j.Key("Rotation").UInt(Num(s.Rotation));
  j.Key("Style_Sheet_Options").UInt(s.Style_Sheet_Options.to_byte());
  j.Key("Animate").Bool(s.Animate);
  j.Key("Overlay").Bool(s.Overlay);
  j.Key("PictureHeight").Int(s.PictureHeight);
  j.Key("PictureWidth").Int(s.PictureWidth);
  j.Key("PictureTop").Int(s.PictureTop);
  j.Key("PictureLeft").Int(s.PictureLeft);
  j.Key("Background");
  // The parts are dereferenced without a test because the TSlide constructor creates all of them.
  Background(j, *s.Background);
  j.Key("Caption");
  Caption(j, *s.Caption);
  j.Key("Transition");
  Transition(j, *s.Transition);
  j.Key("ForeSound");
  Sound(j, *s.ForeSound);
  j.Key("BackSound");
  Sound(j, *s.BackSound);
  j.Key("Schedule");
  Schedule(j, *s.Schedule);
  j.Key("ThumbnailIndex").Int(s.ThumbnailIndex);
  j.Key("SlideNumber").Int(s.SlideNumber);
  j.EndObject();
}

}  // namespace

void WriteShowJson(const TSlideShow& show, const JsonSink& sink) {
  JsonWriter j(JsonLayout::Indented, sink);
  j.BeginObject();
  Text(j, "FileName", show.FileName);
  Text(j, "FilePathPart", show.FilePathPart());
  Text(j, "FileNamePart", show.FileNamePart());
  j.Key("LoopShow").Bool(show.LoopShow);
  j.Key("KeepMouseCursor").Bool(show.KeepMouseCursor);
  j.Key("DesignSize").BeginObject();
  j.Key("Width").Int(show.DesignSize.Width);
  j.Key("Height").Int(show.DesignSize.Height);
  j.EndObject();
  const TStyleSheet& ss = *show.StyleSheet;
  j.Key("StyleSheet").BeginObject();
  j.Key("Background");
  Background(j, *ss.Background);
  j.Key("Caption");
  Caption(j, *ss.Caption);
  j.Key("HeaderCaptions").BeginArray();
  // Array elements carry no key, so Caption is called directly here, unlike for the single caption
  // above.
  for (const auto& c : ss.HeaderCaptions) Caption(j, *c);
  j.EndArray();
  j.Key("Transition");
  Transition(j, *ss.Transition);
  j.Key("Duration").UInt(Num(ss.Duration));
  j.Key("Additional_Time").Int(ss.Additional_Time);
  j.Key("RandomTransitions").BeginArray();
  for (uint8_t n : ss.RandomTransitions) j.UInt(n);
  j.EndArray();
  j.EndObject();
  j.Key("Slides").BeginArray();
  for (const TSlideEntry& e : show.Slides->Items) Slide(j, e.Text, *e.Slide);
  j.EndArray();
  // A show may have been created without a thumbnail list, which counts as 0.
  j.Key("ThumbnailCount").Int(show.Thumbnails ? show.Thumbnails->Count() : 0);
  // This is the program-wide counter behind default show names, not a property of `show`.
  j.Key("NewShowCounter").Int(NewShowCounter);
  j.EndObject();
  // The new line goes straight to the sink, so the writer must first hand over whatever it still
  // holds, or the new line could land inside the text.
  j.Flush();
  sink("\n");
}

std::string ShowToJson(const TSlideShow& show) {
  std::string text;
  // The lambda appends to the local string by reference, which works because the sink is used only
  // during this call.
  WriteShowJson(show, [&text](std::string_view piece) { text += piece; });
  return text;
}

}  // namespace diascope
