// The popup menu and the Go To Slide dialog as the presentation opens them,
// on the headless back end.
#include <gtest/gtest.h>

#include "platform/text/font_face.h"
#include "platform/ui/keys.h"
#include "presentation/go_to_slide_form.h"
#include "presentation/popup_menu.h"
#include "presentation_harness.h"
#include "render/slide_list_item.h"

namespace diascope::testing {
namespace {

using D = TSlideDurationType;

ui::Event RightClick() { return ui::MouseButtonEvent{0, ui::TMouseButton::mbRight, 10, 10, {}, true}; }
ui::Event Key(uint16_t key) { return ui::KeyEvent{0, key, {}, true}; }

// Four slides of 10 s; a right click at 1 s opens the real menu, "Go To
// Slide..." is chosen at 1.1 s and the dialog answered by `answer` at 1.2 s.
struct Jump {
  explicit Jump(std::function<void(WindowGoToSlide&)> answer) {
    for (int i = 0; i < 4; ++i) p.AddSlide(D::sdTimeElapsed, 10000);
    p.parts.menu = &menu;
    p.parts.go_to = &go_to;
    p.backend().ScheduleEvent(1000, RightClick());
    p.backend().ScheduleAction(1100, [this] { menu.Choose(PopupChoice::GoToSlide); });
    p.backend().ScheduleAction(1200, [this, answer] {
      ASSERT_NE(go_to.Open(), nullptr);
      offered = go_to.Open()->ImageListBox.ItemIndex();
      answer(go_to);
    });
    p.Run(5000);
  }
  Presentation p;
  WindowPopupMenu menu;
  WindowGoToSlide go_to;
  int offered = -2;
};

TEST(GoToSlide, TheChosenSlideComesNextAtOnce) {
  Jump j([](WindowGoToSlide& g) { g.Choose(2); });
  // The dialog opened on the slide that was next.
  EXPECT_EQ(j.offered, 1);
  EXPECT_EQ(j.p.trace().SlideOrder(), (std::vector<int>{0, 2}));
  ASSERT_EQ(j.p.trace().Of("menu").size(), 1u);
  EXPECT_EQ(j.p.trace().Of("menu")[0].a, static_cast<int>(PopupChoice::GoToSlide));
  ASSERT_EQ(j.p.trace().Of("goto").size(), 1u);
  EXPECT_EQ(j.p.trace().Of("goto")[0].a, 2);
  EXPECT_EQ(j.p.trace().Of("goto")[0].t, 1200);
  EXPECT_TRUE(j.p.trace().Of("stop").empty());
}

TEST(GoToSlide, CancelOrNoSelectionShowsTheSlideThatWasNext) {
  for (const std::optional<int32_t> answer : {std::optional<int32_t>{}, std::optional<int32_t>{-1}}) {
    Jump j([answer](WindowGoToSlide& g) { g.Choose(answer); });
    EXPECT_EQ(j.p.trace().SlideOrder(), (std::vector<int>{0, 1}));
    EXPECT_EQ(j.p.trace().Of("goto")[0].a, -1);
    // At once, not when slide 0's time is up.
    EXPECT_LT(j.p.trace().Of("slide")[1].t, 1300);
  }
}

TEST(GoToSlide, ThePointerWhereTheDialogLeftItDoesNotEndTheShow) {
  // The window under the pointer reports its place when the dialog goes;
  // only a movement after that ends the show.
  Presentation p;
  for (int i = 0; i < 4; ++i) p.AddSlide(D::sdTimeElapsed, 10000);
  WindowPopupMenu menu;
  WindowGoToSlide go_to;
  p.parts.menu = &menu;
  p.parts.go_to = &go_to;
  p.backend().ScheduleEvent(500, ui::MouseMoveEvent{0, 5, 5, {}});
  p.backend().ScheduleEvent(1000, RightClick());
  p.backend().ScheduleAction(1100, [&] { menu.Choose(PopupChoice::GoToSlide); });
  p.backend().ScheduleAction(1200, [&] { go_to.Choose(2); });
  p.backend().ScheduleEvent(1300, ui::MouseMoveEvent{0, 300, 200, {}});
  p.backend().ScheduleEvent(2000, ui::MouseMoveEvent{0, 301, 200, {}});
  EXPECT_TRUE(p.Run(5000));
  EXPECT_EQ(p.trace().SlideOrder(), (std::vector<int>{0, 2}));
  ASSERT_EQ(p.trace().Of("stop").size(), 1u);
  EXPECT_EQ(p.trace().Of("stop")[0].t, 2000);
}

TEST(GoToSlide, TheDialogAnswersKeys) {
  // Right twice from the slide that was next, then Enter presses "&Go".
  Presentation p;
  for (int i = 0; i < 4; ++i) p.AddSlide(D::sdTimeElapsed, 10000);
  WindowPopupMenu menu;
  WindowGoToSlide go_to;
  p.parts.menu = &menu;
  p.parts.go_to = &go_to;
  p.backend().ScheduleEvent(1000, RightClick());
  p.backend().ScheduleEvent(1100, Key('G'));  // the menu's own letter: Go To Slide...
  p.backend().ScheduleEvent(1200, Key(ui::VK_RIGHT));
  p.backend().ScheduleEvent(1210, Key(ui::VK_RIGHT));
  p.backend().ScheduleEvent(1220, Key(ui::VK_RETURN));
  p.Run(5000);
  EXPECT_EQ(p.trace().SlideOrder(), (std::vector<int>{0, 3}));
}

TEST(GoToSlide, TheFormsGeometry) {
  Presentation p;
  p.AddSlide(D::sdTimeElapsed, 10000);
  TGoToSlideForm form(p.loop());
  EXPECT_EQ(form.Spec().caption, "Go To Slide...");
  EXPECT_EQ(form.Spec().bounds, Bounds(206, 206, 594, 193));
  EXPECT_FALSE(form.Spec().centred);
  EXPECT_TRUE(form.Spec().on_top);
  platform::TFont arial;
  arial.Name = "Arial";
  arial.SetSize(8);
  const int th = platform::FontFace(arial).line_height(false);
  EXPECT_EQ(form.ImageListBox.ItemHeight, 2 * th + 82);
  EXPECT_EQ(form.ImageListBox.BoundsRect(), Bounds(10, 16, 582, 2 * th + 90));
  EXPECT_EQ(form.ImageListBox.Columns(), 7);
  EXPECT_EQ(form.ImageListBox.ColumnWidth(), 83);
  EXPECT_EQ(form.BitBtn1.BoundsRect(), Bounds(187, 144, 75, 25));
  EXPECT_EQ(form.BitBtn2.BoundsRect(), Bounds(331, 144, 75, 25));
}

TEST(GoToSlide, AShowWithoutSlidesGoesWithNoSelection) {
  Presentation p;
  TGoToSlideForm form(p.loop());
  form.Show = &p.show();
  form.SlideIndex = 0;
  p.backend().ScheduleEvent(10, Key(ui::VK_RETURN));
  EXPECT_EQ(form.ShowModal(), ui::TModalResult::mrOk);
  EXPECT_EQ(form.SlideIndex, -1);
  EXPECT_EQ(form.ImageListBox.Count(), 0);
}

}  // namespace
}  // namespace diascope::testing
