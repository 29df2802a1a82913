#pragma once
// The two things an effect works on. The *control* is the presentation
// image: it has a size, a picture holding what it shows (with a canvas to
// draw into it), a visibility and a way to render itself off screen. The
// *surface* (TTERenderWindow) covers the control exactly while an effect is
// prepared: the effect paints its frames onto it, and removing it uncovers
// the control again, which by then holds the incoming slide.
//
// The surface keeps its pixels in memory. It starts out showing what lies
// under it (it never erases the control's pixels), so the outgoing picture
// stays on screen until the first frame is painted. A back end that puts the
// surface on a real screen uploads the painted rectangles in OnPaint, or the
// whole picture in OnEndFrame when a frame was drawn straight onto its
// canvas.
#include <functional>
#include <memory>
#include <vector>

#include "common/color.h"
#include "common/row_pool.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"

namespace diascope {

using platform::TRect;

class BitmapControl;

class TTERenderWindow {
 public:
  // A surface of the given size, showing `under` (what lies beneath it on
  // screen, top-left at (0, 0) of the surface) until it is painted.
  explicit TTERenderWindow(const platform::Bitmap& under);
  virtual ~TTERenderWindow();
  TTERenderWindow(const TTERenderWindow&) = delete;
  TTERenderWindow& operator=(const TTERenderWindow&) = delete;

  int Width() const { return pixels_.width(); }
  int Height() const { return pixels_.height(); }
  TRect ClientRect() const { return TRect{0, 0, Width(), Height()}; }

  // What the surface shows (32-bit), and a canvas drawing straight onto it.
  const platform::Bitmap& Pixels() const { return pixels_; }
  platform::Bitmap& Pixels() { return pixels_; }
  platform::Canvas& Canvas() { return *canvas_; }

  bool Visible() const { return visible_; }
  // Shows the surface without activating it.
  void Show();
  // Hides it without repainting anything under it.
  void Hide();

  // The threads that share out the rows of a large paint (not owned; none:
  // the calling thread alone).
  void SetRowPool(RowPool* pool) { pool_ = pool; }

  // Copies `rect` of `from` (surface coordinates on both sides) onto the
  // surface, leaving out `excluded`; clipped to both pictures.
  void PaintRect(const platform::Bitmap& from, const TRect& rect, const TRect& excluded = TRect{});
  // Reports `rect` (leaving out `excluded`) as painted after a frame drew it
  // straight into Pixels(): the same rectangles reach the screen as with
  // PaintRect, without a copy.
  void MarkPainted(const TRect& rect, const TRect& excluded = TRect{});
  // One frame is complete on the surface.
  void EndFrame();
  // Frames completed so far.
  int FrameCount() const { return frames_; }

  // Answers a pending request to repaint the surface (a window uncovered on
  // a real screen); true when there was one. None by default.
  virtual bool TakePaintRequest() { return false; }

 protected:
  virtual void OnShow() {}
  virtual void OnHide() {}
  virtual void OnPaint(const TRect& /*rect*/) {}
  virtual void OnEndFrame() {}

 private:
  // PaintRect's clipping and reports; `from` null: the pixels are there.
  void Paint(const platform::Bitmap* from, const TRect& rect, const TRect& excluded);

  platform::Bitmap pixels_;
  std::unique_ptr<platform::Canvas> canvas_;
  bool visible_ = false;
  int frames_ = 0;
  RowPool* pool_ = nullptr;
};

// One event on a recorded surface.
struct SurfaceEvent {
  enum class Kind : uint8_t { show, paint, frame, hide, remove };
  Kind kind;
  TRect rect;  // the painted rectangle for `paint`
};

// A surface that records everything done to it, for the tests and the
// toolkit. `on_frame` (if set) sees the surface after every frame.
class RecordingRenderWindow : public TTERenderWindow {
 public:
  RecordingRenderWindow(const platform::Bitmap& under, std::vector<SurfaceEvent>* log);
  ~RecordingRenderWindow() override;

  std::function<void(const TTERenderWindow&)> on_frame;
  // Makes the next TakePaintRequest answer true once.
  void RequestPaint() { paint_requested_ = true; }
  bool TakePaintRequest() override;

 protected:
  void OnShow() override;
  void OnHide() override;
  void OnPaint(const TRect& rect) override;
  void OnEndFrame() override;

 private:
  friend class BitmapControl;
  std::vector<SurfaceEvent>* log_;
  BitmapControl* owner_ = nullptr;
  bool paint_requested_ = false;
};

// The presentation image as the effects see it.
class EffectControl {
 public:
  virtual ~EffectControl() = default;

  virtual int Width() const = 0;
  virtual int Height() const = 0;
  TRect ClientRect() const { return TRect{0, 0, Width(), Height()}; }
  // The control and every window it sits in are shown on screen.
  virtual bool Visible() const = 0;
  // The control's colour, used for a solid intermediate picture whose colour
  // is clNone.
  virtual TColor Color() const = 0;
  // What the control shows, and a canvas drawing into it.
  virtual const platform::Bitmap& Picture() const = 0;
  virtual platform::Canvas& Canvas() = 0;
  // Renders the control's content in `rect` off screen into `target` at
  // (0, 0), converting to the target's pixel format.
  virtual void PaintTo(platform::Bitmap& target, const TRect& rect) const;
  // A surface covering `rect` of the control, just above it, not shown yet.
  virtual std::unique_ptr<TTERenderWindow> CreateRenderWindow(const TRect& rect) = 0;
  // Lets the control repaint itself on screen.
  virtual void Repaint() = 0;
};

// A control over a bitmap in memory whose surfaces are recorded: the
// presentation image of the tests and of the toolkit.
class BitmapControl : public EffectControl {
 public:
  BitmapControl(int width, int height, TColor color = clBlack);

  int Width() const override { return picture_.width(); }
  int Height() const override { return picture_.height(); }
  bool Visible() const override { return visible_; }
  TColor Color() const override { return color_; }
  const platform::Bitmap& Picture() const override { return picture_; }
  platform::Bitmap& Picture() { return picture_; }
  platform::Canvas& Canvas() override { return *canvas_; }
  std::unique_ptr<TTERenderWindow> CreateRenderWindow(const TRect& rect) override;
  void Repaint() override { ++repaints_; }

  void SetVisible(bool visible) { visible_ = visible; }

  // Every event of every surface created on this control, in order.
  std::vector<SurfaceEvent> events;
  // Handed to each new surface: sees it after every frame.
  std::function<void(const TTERenderWindow&)> on_frame;
  // The surface now covering the control, if any.
  RecordingRenderWindow* surface() const { return surface_; }
  int repaints() const { return repaints_; }

 private:
  friend class RecordingRenderWindow;
  platform::Bitmap picture_;
  std::unique_ptr<platform::Canvas> canvas_;
  TColor color_;
  bool visible_ = true;
  int repaints_ = 0;
  RecordingRenderWindow* surface_ = nullptr;
};

// Copies `rect` of `from` to `to` at (dx, dy), clipped to both pictures;
// 24- and 32-bit pictures in any combination. With a pool, bands of rows are
// copied side by side.
void CopyPixels(const platform::Bitmap& from, const TRect& rect, platform::Bitmap& to, int dx, int dy,
                RowPool* pool = nullptr);

}  // namespace diascope
