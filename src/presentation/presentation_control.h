#pragma once
// The presentation image on a window of the user-interface layer: the
// control the transitions run on, and the surface they paint their frames
// on. While no surface covers the control, the window shows the control's
// picture; a surface puts each painted rectangle on the window and presents
// once per frame, and when it is removed the control's picture (by then
// the incoming slide) is shown again.
#include <memory>

#include "common/geometry.h"

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/ui/window.h"
#include "transitions/effect_surface.h"

namespace diascope {

class PresentationControl : public EffectControl {
 public:
  PresentationControl(ui::Window& window, TColor color);
  ~PresentationControl() override;

  // Sizes the picture (its pixels become black).
  void SetSize(TSize size);

  int Width() const override { return picture_.width(); }
  int Height() const override { return picture_.height(); }
  bool Visible() const override { return visible_; }
  void SetVisible(bool visible) { visible_ = visible; }
  TColor Color() const override { return color_; }
  const platform::Bitmap& Picture() const override { return picture_; }
  platform::Bitmap& Picture() { return picture_; }
  platform::Canvas& Canvas() override { return *canvas_; }
  std::unique_ptr<TTERenderWindow> CreateRenderWindow(const TRect& rect) override;
  // Shows the picture on the window (unless a surface covers it, or the
  // surface just removed left the window showing it already).
  void Repaint() override;
  // The window lost what it showed: the picture goes to it again.
  void Expose();

  // Frames painted by surfaces since the count was last reset.
  int FramesPainted() const { return frames_; }
  void ResetFrameCount() { frames_ = 0; }

 private:
  class Surface;
  ui::Window& window_;
  platform::Bitmap picture_;
  std::unique_ptr<platform::Canvas> canvas_;
  TColor color_;
  bool visible_ = true;
  Surface* surface_ = nullptr;
  bool screen_shows_picture_ = false;  // the last surface's last frame was the picture
  int frames_ = 0;
};

}  // namespace diascope
