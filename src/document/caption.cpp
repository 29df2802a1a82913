/*
 * Sets up, copies and reads caption boxes; the order of the reads is the record's layout.
 */
#include "document/caption.h"

#include "document/show_stream.h"
#include "platform/system/screen.h"

namespace diascope {

using namespace show_stream;

// A screen 1920 wide gives 480, so the screen size must be set before a caption is made.
TCaption::TCaption() : Width(static_cast<int16_t>(platform::screen_size().Width / 4)) {}

void TCaption::CopyFrom(const TCaption& s) {
  Lines = s.Lines;
  Font = s.Font;
  BackColor = s.BackColor;
  Transparent = s.Transparent;
  Top = s.Top;
  Left = s.Left;
  Width = s.Width;
  BorderWidth = s.BorderWidth;
  BorderColor = s.BorderColor;
  Justification = s.Justification;
  HorzPlacement = s.HorzPlacement;
  VertPlacement = s.VertPlacement;
  FontFlag = s.FontFlag;
}

namespace {

// Before 7.0 a placement was a Boolean: True meant centred.
void ReadPlacement(ByteReader& r, const LoadContext& load, uint8_t& field) {
  uint8_t b;
  // With no byte left, the field keeps the value it had.
  if (r.some(&b, 1) != 1) return;
  // An older file's 255 becomes 1, while a 7.0 file's byte is stored as it is.
  field = load.Is70() ? b : (b != 0 ? 1 : 0);
}

}  // namespace

void TCaption::LoadFromStream(ByteReader& r, const LoadContext& load) {
  ReadPlain(r, Top);
  ReadPlain(r, Left);
  ReadPlain(r, Width);
  Font.Name = ReadWrappedString(r);
  // The size passes through a local because SetSize applies it, and only when a value was read.
  int32_t points = Font.Size();
  if (r.some_value(points)) Font.SetSize(points);
  ReadPlain(r, Font.Color);
  ReadSet(r, Font.Style);
  ReadPlain(r, BackColor);
  ReadBool(r, Transparent);
  ReadPlain(r, BorderWidth);
  ReadPlain(r, BorderColor);
  ReadStringList(r, Lines);
  ReadPlain(r, Justification);
  ReadPlacement(r, load, HorzPlacement);
  ReadPlacement(r, load, VertPlacement);
  ReadPlain(r, FontFlag);
}

}  // namespace diascope
