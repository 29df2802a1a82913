// Input, close requests and waiting, with xdotool playing the user.
#include <SDL.h>

#include <algorithm>
#include <string>

#include "sdl_fixture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace diascope::ui::testing {
namespace {

// Picks the events of one type out of a mixed list, as copies in arrival order. The tests rest on
// it: they cause input through xdotool, Xlib or SDL's own queue, poll the back end for what
// results, and compare the events of one type with what was caused. Events of other types in the
// same list, such as the moves beside a click, are dropped.
template <typename E>
std::vector<E> Only(const std::vector<Event>& events) {
  std::vector<E> out;
  for (const Event& e : events) {
    if (const E* v = std::get_if<E>(&e)) out.push_back(*v);
  }
  return out;
}

class SdlInputTest : public SdlTest {
 protected:
  void SetUp() override {
    SdlTest::SetUp();
    // A fatal assertion leaves only the function it stands in, so a failure in the base SetUp has
    // to be asked for before `backend` is used.
    if (HasFatalFailure()) return;
    // The window covers the first display, which begins at (0, 0), so the root coordinates given
    // to xdotool are also this window's coordinates.
    auto made = backend->create_window({WindowKind::FullScreen, "input", backend->displays()[0]});
    ASSERT_TRUE(made.ok()) << made.error().text;
    window = std::move(made).value();
    window->show();
  }
  void TearDown() override {
    // The window goes first, while the back end that made it is still there.
    window.reset();
    SdlTest::TearDown();
  }
  // Sends `args` through xdotool and collects events until `count` events
  // of kind E have come.
  template <typename E>
  std::vector<E> Send(const std::string& args, size_t count) {
    // ASSERT needs a function returning void, so a failed xdotool is only recorded here and the
    // polling still runs.
    EXPECT_TRUE(Xdo(args)) << args;
    // `count` is a minimum: one poll may bring more events, and the time limit may leave fewer.
    // Callers therefore check the size before they index.
    return Only<E>(PollUntil([&](const std::vector<Event>& e) { return Only<E>(e).size() >= count; }));
  }
  std::unique_ptr<WindowDriver> window;
};

TEST_F(SdlInputTest, KeysArriveAsVirtualKeyCodesDownAndUp) {
  struct Case {
    const char* keysym;
    uint16_t key;
  };
  // Letters are expected as their capitals even without Shift. Left and right modifiers share one
  // code, as do both Enter keys, and Print and Scroll Lock come as VK_NONAME.
  const Case cases[] = {
      {"a", 'A'},          {"z", 'Z'},           {"0", '0'},          {"9", '9'},
      {"KP_0", VK_NUMPAD0}, {"KP_7", VK_NUMPAD0 + 7}, {"Left", VK_LEFT}, {"Up", VK_UP},
      {"Right", VK_RIGHT}, {"Down", VK_DOWN},    {"BackSpace", VK_BACK}, {"Tab", VK_TAB},
      {"Return", VK_RETURN}, {"KP_Enter", VK_RETURN}, {"Escape", VK_ESCAPE}, {"space", VK_SPACE},
      {"Home", VK_HOME},   {"End", VK_END},      {"Prior", VK_PRIOR}, {"Next", VK_NEXT},
      {"Insert", VK_INSERT}, {"Delete", VK_DELETE}, {"F1", VK_F1},    {"F12", VK_F1 + 11},
      {"Shift_L", VK_SHIFT}, {"Shift_R", VK_SHIFT}, {"Control_L", VK_CONTROL}, {"Control_R", VK_CONTROL},
      {"Alt_L", VK_MENU},  {"Print", VK_NONAME}, {"Scroll_Lock", VK_NONAME},
  };
  for (const Case& c : cases) {
    // xdotool may press a lock or shift key along with the key (Num Lock
    // for the keypad): wait until every key pressed is released again.
    EXPECT_TRUE(Xdo(std::string("key ") + c.keysym));
    const std::vector<KeyEvent> keys = Only<KeyEvent>(PollUntil([](const std::vector<Event>& e) {
      const std::vector<KeyEvent> k = Only<KeyEvent>(e);
      // Balanced means twice the key-downs equals all key events: a key plus Num Lock gives 2
      // downs among 4 events. An empty list would balance too (0 == 0) and end the wait at once,
      // so it is excluded.
      return !k.empty() && 2 * std::count_if(k.begin(), k.end(), [](const KeyEvent& v) { return v.down; }) == std::ssize(k);
    }));
    // Looked up by code, because a key that xdotool added may come first.
    const auto down = std::find_if(keys.begin(), keys.end(), [&](const KeyEvent& k) { return k.key == c.key && k.down; });
    ASSERT_NE(down, keys.end()) << c.keysym;
    EXPECT_EQ(down->window, window->id());
    // The search starts at the key-down, so only a release after it counts.
    EXPECT_TRUE(std::any_of(down, keys.end(), [&](const KeyEvent& k) { return k.key == c.key && !k.down; })) << c.keysym;
  }
}

TEST_F(SdlInputTest, ModifiersHeldWithAKeyAreInItsShiftStateAndAHeldKeyRepeats) {
  // Four keys, each pressed and released, make 8 events.
  std::vector<KeyEvent> keys = Send<KeyEvent>("key ctrl+alt+shift+x", 8);
  ASSERT_EQ(keys.size(), 8u);
  const auto x = std::find_if(keys.begin(), keys.end(), [](const KeyEvent& k) { return k.key == 'X' && k.down; });
  ASSERT_NE(x, keys.end());
  EXPECT_EQ(x->shift, (TShiftState{TShiftStateMember::ssShift, TShiftStateMember::ssAlt, TShiftStateMember::ssCtrl}));
  keys = Send<KeyEvent>("key x", 2);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_TRUE(keys[0].shift.empty());

  // Held down, a key goes on arriving as key-downs (the server repeats it).
  const std::vector<KeyEvent> held = Send<KeyEvent>("keydown b", 3);
  EXPECT_TRUE(Xdo("keyup b"));
  ASSERT_GE(held.size(), 3u);
  // The keyup was sent after collecting had ended, so these are the first press and its repeats,
  // with no release among them.
  for (const KeyEvent& k : held) {
    EXPECT_EQ(k.key, 'B');
    EXPECT_TRUE(k.down);
  }
}

TEST_F(SdlInputTest, MouseMovesAndButtonsArriveInWindowCoordinates) {
  std::vector<MouseMoveEvent> moves = Send<MouseMoveEvent>("mousemove 100 120", 1);
  ASSERT_FALSE(moves.empty());
  EXPECT_EQ(moves.back().window, window->id());
  EXPECT_EQ((TPoint{moves.back().x, moves.back().y}), (TPoint{100, 120}));

  struct Case {
    int xdotool_button;
    TMouseButton button;
    TShiftStateMember held;
  };
  const Case cases[] = {{1, TMouseButton::mbLeft, TShiftStateMember::ssLeft},
                        {3, TMouseButton::mbRight, TShiftStateMember::ssRight},
                        {2, TMouseButton::mbMiddle, TShiftStateMember::ssMiddle}};
  for (const Case& c : cases) {
    const std::vector<MouseButtonEvent> clicks = Send<MouseButtonEvent>("click " + std::to_string(c.xdotool_button), 2);
    ASSERT_EQ(clicks.size(), 2u) << c.xdotool_button;
    EXPECT_EQ(clicks[0].button, c.button);
    EXPECT_TRUE(clicks[0].down);
    // The click itself names no position; the pointer still rests where the move above left it.
    EXPECT_EQ((TPoint{clicks[0].x, clicks[0].y}), (TPoint{100, 120}));
    // The shift state is the one after the change: a press includes its own button, a release no
    // longer does.
    EXPECT_TRUE(clicks[0].shift.contains(c.held));
    EXPECT_EQ(clicks[1].button, c.button);
    EXPECT_FALSE(clicks[1].down);
    EXPECT_FALSE(clicks[1].shift.contains(c.held));
  }

  // Dragging: the held button is in the moves' shift state.
  ASSERT_TRUE(Xdo("mousedown 1"));
  moves = Send<MouseMoveEvent>("mousemove 140 150", 1);
  // Released before the moves are checked, so that a failure there does not leave the button down
  // on the shared display.
  ASSERT_TRUE(Xdo("mouseup 1"));
  ASSERT_FALSE(moves.empty());
  EXPECT_TRUE(moves.back().shift.contains(TShiftStateMember::ssLeft));
}

TEST_F(SdlInputTest, AWarpOfThePointerBringsNoMoveOfItsOwn) {
  ASSERT_FALSE(Send<MouseMoveEvent>("mousemove 100 120", 1).empty());
  backend->warp_pointer({300, 200});
  int root_x = 0, root_y = 0, wx, wy;
  unsigned int mask;
  ::Window r, c;
  // Asks the X server over the test's own connection, so the check does not depend on what the
  // back end believes.
  XQueryPointer(x, DefaultRootWindow(x), &r, &c, &root_x, &root_y, &wx, &wy, &mask);
  EXPECT_EQ((TPoint{root_x, root_y}), (TPoint{300, 200}));
  const std::vector<MouseMoveEvent> moves = Send<MouseMoveEvent>("mousemove 310 205", 1);
  // Nothing was polled since the warp, so a move caused by it would be in this list too, making
  // two with (300, 200) first.
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ((TPoint{moves[0].x, moves[0].y}), (TPoint{310, 205}));
}

TEST_F(SdlInputTest, ABlankWindowReportsItsInputAndAMenuTakesThePointer) {
  // A black window over another display: a click on it is reported as its
  // own, so that its owner can take it as input meant for the show.
  auto blank = backend->create_window({WindowKind::Blank, "", Bounds(0, 0, 200, 200)});
  ASSERT_TRUE(blank.ok()) << blank.error().text;
  (*blank)->show();
  std::vector<MouseButtonEvent> clicks = Send<MouseButtonEvent>("mousemove 50 50 click 1", 2);
  ASSERT_FALSE(clicks.empty());
  EXPECT_EQ(clicks[0].window, (*blank)->id());
  EXPECT_EQ((TPoint{clicks[0].x, clicks[0].y}), (TPoint{50, 50}));
  // (500, 400) lies outside the 200x200 blank window, so the full-screen one gets the click.
  clicks = Send<MouseButtonEvent>("mousemove 500 400 click 1", 2);
  ASSERT_FALSE(clicks.empty());
  EXPECT_EQ(clicks[0].window, window->id());
  EXPECT_EQ((TPoint{clicks[0].x, clicks[0].y}), (TPoint{500, 400}));

  // A menu up at (300, 300): a click outside it is the menu's, in its
  // coordinates, so that it can close.
  auto menu = backend->create_window({WindowKind::Popup, "", Bounds(300, 300, 120, 90)});
  ASSERT_TRUE(menu.ok()) << menu.error().text;
  (*menu)->show();
  ASSERT_TRUE(Xdo("mousemove 350 340"));
  // (350, 340) is inside the menu. Waiting for its move makes sure the menu is receiving the
  // pointer before the click outside is tried.
  PollUntil([&](const std::vector<Event>& e) {
    const std::vector<MouseMoveEvent> m = Only<MouseMoveEvent>(e);
    return !m.empty() && m.back().window == (*menu)->id();
  });
  clicks = Send<MouseButtonEvent>("mousemove 250 280 click 1", 2);
  ASSERT_FALSE(clicks.empty());
  EXPECT_EQ(clicks[0].window, (*menu)->id());
  // Relative to the menu's corner: 250 - 300 = -50 and 280 - 300 = -20.
  EXPECT_EQ((TPoint{clicks[0].x, clicks[0].y}), (TPoint{-50, -20}));
}

TEST_F(SdlInputTest, TheWindowManagersCloseAndTheSessionsQuitAreCloseRequests) {
  const ::Window xw = FindWindow("input");
  ASSERT_NE(xw, 0u);
  // What a window manager sends when its close button is pressed.
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = xw;
  e.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the event to the client that created the window.
  XSendEvent(x, xw, False, NoEventMask, &e);
  // Xlib buffers requests; without the sync the message might still be unsent while the back end
  // is polled.
  XSync(x, False);
  auto closes = Only<CloseRequestEvent>(PollUntil([](const std::vector<Event>& v) { return !Only<CloseRequestEvent>(v).empty(); }));
  ASSERT_EQ(closes.size(), 1u);
  EXPECT_EQ(closes[0].window, window->id());

  // A quit of the whole program asks every window.
  auto second = backend->create_window({WindowKind::Blank, "", Bounds(0, 0, 50, 50)});
  ASSERT_TRUE(second.ok());
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  // The quit is already in SDL's queue, so one poll is enough.
  closes = Only<CloseRequestEvent>(backend->poll());
  ASSERT_EQ(closes.size(), 2u);
  // Requests come in the order the windows were created, and the second is asked although it was
  // never shown.
  EXPECT_EQ(closes[0].window, window->id());
  EXPECT_EQ(closes[1].window, (*second)->id());
}

}  // namespace
}  // namespace diascope::ui::testing
