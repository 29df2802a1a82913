#include "presentation/presentation_control.h"

namespace diascope {

class PresentationControl::Surface : public TTERenderWindow {
 public:
  Surface(PresentationControl& owner, const TRect& rect)
      : TTERenderWindow(Cut(owner.picture_, rect)), owner_(owner), origin_(rect.TopLeft()) {
    owner_.surface_ = this;
  }
  ~Surface() override {
    if (owner_.surface_ == this) owner_.surface_ = nullptr;
  }

 protected:
  // Removing the surface uncovers the control; the engine then has the
  // control repaint itself with what it holds by now. After a transition
  // that ran to its end the screen already shows exactly that, and the
  // whole picture need not go to the window again.
  void OnHide() override {
    owner_.surface_ = nullptr;
    owner_.screen_shows_picture_ = origin_ == TPoint{0, 0} && Pixels() == owner_.picture_;
  }
  void OnPaint(const TRect& rect) override {
    painted_ = true;
    if (origin_.X == 0 && origin_.Y == 0) {
      owner_.window_.Update(Pixels(), rect);
    } else {
      // A surface away from the window's corner: bring the rectangle to
      // window coordinates first.
      platform::Bitmap moved(owner_.picture_.width(), owner_.picture_.height());
      CopyPixels(Pixels(), rect, moved, rect.Left + origin_.X, rect.Top + origin_.Y);
      owner_.window_.Update(moved, OffsetRect(rect, origin_.X, origin_.Y));
    }
  }
  void OnEndFrame() override {
    // A frame drawn straight onto the surface's canvas painted no
    // rectangle: the whole surface goes to the window then.
    if (!painted_) OnPaint(ClientRect());
    painted_ = false;
    ++owner_.frames_;
    owner_.window_.Present();
  }

 private:
  static platform::Bitmap Cut(const platform::Bitmap& picture, const TRect& rect) {
    platform::Bitmap under(rect.Width(), rect.Height());
    CopyPixels(picture, rect, under, 0, 0);
    return under;
  }
  PresentationControl& owner_;
  TPoint origin_;
  bool painted_ = false;
};

PresentationControl::PresentationControl(ui::Window& window, TColor color)
    : window_(window), canvas_(std::make_unique<platform::Canvas>(picture_)), color_(color) {}

PresentationControl::~PresentationControl() = default;

void PresentationControl::SetSize(TSize size) { picture_.set_size(size.Width, size.Height); }

std::unique_ptr<TTERenderWindow> PresentationControl::CreateRenderWindow(const TRect& rect) {
  return std::make_unique<Surface>(*this, rect);
}

void PresentationControl::Repaint() {
  if (surface_ && surface_->Visible()) return;
  if (screen_shows_picture_) {
    screen_shows_picture_ = false;
    return;
  }
  window_.Update(picture_, picture_.bounds());
  window_.Present();
}

void PresentationControl::Expose() {
  screen_shows_picture_ = false;
  Repaint();
}

}  // namespace diascope
