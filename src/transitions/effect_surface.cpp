/*
 * Keeps the surface's pixels in memory and passes what happens to it on to overridable hooks.
 * Painting clips a rectangle, copies it with CopyPixels unless the pixels are already in place,
 * and calls OnPaint for each piece; EndFrame then closes the frame. RecordingRenderWindow turns
 * the hooks into log entries. BitmapControl creates such surfaces and shares its event list with
 * them by pointer, so the control must outlive its surfaces.
 */
#include "transitions/effect_surface.h"

#include <algorithm>
#include <cstring>

namespace diascope {
using platform::Bitmap;
using platform::IntersectRect;
using platform::PixelFormat;

namespace {

// A format other than pf32bit is taken as three bytes a pixel, so callers must let only 24- and
// 32-bit pictures through. The two rows must not overlap, because equal formats go through memcpy.
void CopyRow(const uint8_t* from, PixelFormat from_format, uint8_t* to, PixelFormat to_format, int count) {
  if (from_format == to_format) {
    std::memcpy(to, from, static_cast<size_t>(count) * (from_format == PixelFormat::pf32bit ? 4 : 3));
  } else if (from_format == PixelFormat::pf24bit) {
    for (int i = 0; i < count; ++i, from += 3, to += 4) {
      to[0] = from[0];
      to[1] = from[1];
      to[2] = from[2];
      // A 24-bit source has no fourth byte, so it is set to 0 rather than left as it was.
      to[3] = 0;
    }
  } else {
    for (int i = 0; i < count; ++i, from += 4, to += 3) {
      to[0] = from[0];
      to[1] = from[1];
      to[2] = from[2];
    }
  }
}

int BytesPerPixel(PixelFormat f) { return f == PixelFormat::pf32bit ? 4 : 3; }
bool Copyable(PixelFormat f) { return f == PixelFormat::pf32bit || f == PixelFormat::pf24bit; }
}  // namespace

void CopyPixels(const Bitmap& from, const TRect& rect, Bitmap& to, int dx, int dy, RowPool* pool) {
  // Other formats are skipped silently, leaving the destination unchanged.
  if (!Copyable(from.format()) || !Copyable(to.format())) return;
  // Clip the source rectangle to the source picture, then the destination
  // position to the destination picture, moving the other side along.
  TRect r = IntersectRect(rect, TRect{0, 0, from.width(), from.height()});
  // What the clipping cut off at the left or top moves the target by as much: rect.Left = -5 with
  // dx = 10 gives r.Left = 0 and dx = 15.
  dx += r.Left - rect.Left;
  dy += r.Top - rect.Top;
  if (dx < 0) {
    // dx is negative, so this moves the source edge right: dx = -3 skips three source columns and
    // starts at target column 0.
    r.Left -= dx;
    dx = 0;
  }
  if (dy < 0) {
    r.Top -= dy;
    dy = 0;
  }
  // A target position beyond the picture makes the width negative, which the empty test below
  // catches.
  r.Right = std::min(r.Right, r.Left + (to.width() - dx));
  r.Bottom = std::min(r.Bottom, r.Top + (to.height() - dy));
  if (r.IsEmpty()) return;
  const int fb = BytesPerPixel(from.format());
  const int tb = BytesPerPixel(to.format());
  ForRowBands(
      pool, r.Bottom - r.Top,
      [&](int first, int last) {
        for (int y = r.Top + first; y < r.Top + last; ++y) {
          CopyRow(from.row(y) + static_cast<size_t>(r.Left) * fb, from.format(),
                  to.row(dy + y - r.Top) + static_cast<size_t>(dx) * tb, to.format(), r.Right - r.Left);
        }
      },
      RowsABand(r.Right - r.Left));
}

// The copy gives the surface its starting look, so the old picture stays visible until something
// is painted.
TTERenderWindow::TTERenderWindow(const Bitmap& under) : pixels_(under.width(), under.height(), PixelFormat::pf32bit) {
  CopyPixels(under, TRect{0, 0, under.width(), under.height()}, pixels_, 0, 0);
  canvas_ = std::make_unique<platform::Canvas>(pixels_);
}

TTERenderWindow::~TTERenderWindow() = default;

void TTERenderWindow::Show() {
  if (visible_) return;
  visible_ = true;
  OnShow();
}

void TTERenderWindow::Hide() {
  if (!visible_) return;
  visible_ = false;
  OnHide();
}

void TTERenderWindow::PaintRect(const Bitmap& from, const TRect& rect, const TRect& excluded) {
  Paint(&from, rect, excluded);
}

void TTERenderWindow::MarkPainted(const TRect& rect, const TRect& excluded) { Paint(nullptr, rect, excluded); }

// Shared by PaintRect and MarkPainted, so both report the same rectangles for the same arguments;
// a null `from` leaves out only the copy.
void TTERenderWindow::Paint(const Bitmap* from, const TRect& rect, const TRect& excluded) {
  const TRect r = IntersectRect(rect, ClientRect());
  if (r.IsEmpty()) return;
  const TRect ex = IntersectRect(excluded, r);
  if (ex.IsEmpty()) {
    if (from) CopyPixels(*from, r, pixels_, r.Left, r.Top, pool_);
    OnPaint(r);
    return;
  }
  // The excluded area keeps what the surface shows: paint the up to four
  // bands around it.
  const TRect parts[4] = {TRect{r.Left, r.Top, r.Right, ex.Top}, TRect{r.Left, ex.Top, ex.Left, ex.Bottom},
                          TRect{ex.Right, ex.Top, r.Right, ex.Bottom}, TRect{r.Left, ex.Bottom, r.Right, r.Bottom}};
  // The bands do not overlap. For r = (0, 0, 100, 50) and ex = (10, 10, 90, 40) they are rows 0 to
  // 9 and 40 to 49 at full width, and columns 0 to 9 and 90 to 99 between them. If ex covers r,
  // all four are empty and nothing is reported.
  for (const TRect& p : parts) {
    if (p.IsEmpty()) continue;
    if (from) CopyPixels(*from, p, pixels_, p.Left, p.Top, pool_);
    OnPaint(p);
  }
}

void TTERenderWindow::EndFrame() {
  // Counted before the hook runs, so a callback reading FrameCount() finds this frame included.
  ++frames_;
  OnEndFrame();
}

RecordingRenderWindow::RecordingRenderWindow(const Bitmap& under, std::vector<SurfaceEvent>* log)
    : TTERenderWindow(under), log_(log) {}

RecordingRenderWindow::~RecordingRenderWindow() {
  if (log_) log_->push_back({SurfaceEvent::Kind::remove, TRect{}});
  // The control may have created a newer surface since, whose pointer must not be cleared.
  if (owner_ && owner_->surface_ == this) owner_->surface_ = nullptr;
}

bool RecordingRenderWindow::TakePaintRequest() {
  // Reading the request also clears it, so one RequestPaint is answered once.
  const bool requested = paint_requested_;
  paint_requested_ = false;
  return requested;
}

void RecordingRenderWindow::OnShow() {
  if (log_) log_->push_back({SurfaceEvent::Kind::show, TRect{}});
}
void RecordingRenderWindow::OnHide() {
  if (log_) log_->push_back({SurfaceEvent::Kind::hide, TRect{}});
}
void RecordingRenderWindow::OnPaint(const TRect& rect) {
  if (log_) log_->push_back({SurfaceEvent::Kind::paint, rect});
}
void RecordingRenderWindow::OnEndFrame() {
  if (log_) log_->push_back({SurfaceEvent::Kind::frame, TRect{}});
  if (on_frame) on_frame(*this);
}

void EffectControl::PaintTo(Bitmap& target, const TRect& rect) const { CopyPixels(Picture(), rect, target, 0, 0); }

// The colour is only stored for Color(); the picture is not filled with it here.
BitmapControl::BitmapControl(int width, int height, TColor color)
    : picture_(width, height, PixelFormat::pf32bit), color_(color) {
  canvas_ = std::make_unique<platform::Canvas>(picture_);
}

std::unique_ptr<TTERenderWindow> BitmapControl::CreateRenderWindow(const TRect& rect) {
  Bitmap under(rect.Right - rect.Left, rect.Bottom - rect.Top, PixelFormat::pf32bit);
  CopyPixels(picture_, rect, under, 0, 0);
  auto surface = std::make_unique<RecordingRenderWindow>(under, &events);
  surface->owner_ = this;
  // This is a copy, so a callback set on the control later does not reach a surface that already
  // exists.
  surface->on_frame = on_frame;
  // The caller owns the surface; this plain pointer is reset by the surface's destructor.
  surface_ = surface.get();
  return surface;
}

}  // namespace diascope
