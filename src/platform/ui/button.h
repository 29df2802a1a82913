#pragma once
// A push button with a glyph and a caption (the framework's bit button),
// in the classic look: a raised edge, a black frame while it is the
// dialog's default, flat and shifted by a pixel while pressed, a dotted
// frame inside while it has the focus. The glyph stands left of the
// caption, both centred together, 4 pixels apart.
#include <functional>
#include <string>

#include "platform/text/font_face.h"
#include "platform/ui/dialog.h"

namespace diascope::ui {

// The standard glyphs, drawn by us: a check mark for OK and a cross for
// Cancel (18 x 18 each).
enum class TBitBtnKind : uint8_t { bkCustom, bkOK, bkCancel };
inline constexpr int kGlyphSize = 18;
inline constexpr int kGlyphSpacing = 4;
void DrawButtonGlyph(platform::Canvas& canvas, TBitBtnKind kind, int32_t x, int32_t y);

class TBitBtn : public PressableControl {
 public:
  TBitBtn(Dialog& owner, const TRect& bounds, std::string caption, TBitBtnKind kind);

  std::string Caption;
  TBitBtnKind Kind;
  // Set when the button is pressed: ends the dialog (mrNone: does not).
  TModalResult ModalResult = TModalResult::mrNone;
  // Runs first when the button is pressed.
  std::function<void()> OnClick;

  bool IsButton() const override { return true; }
  char AccessKeyChar() const override;
  void Click() override;

  void Paint(platform::Canvas& canvas) override;

  // Where the glyph's top-left and the caption's top-left are drawn when
  // the button is up.
  TPoint GlyphAt(const platform::FontFace& font) const;
  TPoint CaptionAt(const platform::FontFace& font) const;
};

}  // namespace diascope::ui
