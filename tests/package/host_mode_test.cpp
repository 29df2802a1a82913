// The saver's command line under a screen-saver host.
#include "shell/host_mode.h"

#include <gtest/gtest.h>

namespace diascope {
namespace {

using Kind = HostArguments::Kind;

TEST(HostModeTest, CommandLinesAndTheWindowTheyName) {
  struct Case {
    std::vector<std::string> args;
    const char* environment;
    Kind kind;
    HostTarget target;
    uint64_t window;
    const char* show;
  };
  const Case cases[] = {
      // The screen-saver command line of the other modes is not ours.
      {{"/s"}, nullptr, Kind::NotHost, HostTarget::Root, 0, ""},
      {{"/p", "1234"}, "0x42", Kind::NotHost, HostTarget::Root, 0, ""},
      {{}, nullptr, Kind::NotHost, HostTarget::Root, 0, ""},
      {{}, "", Kind::NotHost, HostTarget::Root, 0, ""},
      // One dash or two, as hacks take them.
      {{"--root"}, nullptr, Kind::Host, HostTarget::Root, 0, ""},
      {{"-root", "--show", "a.scr"}, nullptr, Kind::Host, HostTarget::Root, 0, "a.scr"},
      {{"--window-id", "0x2a00007"}, nullptr, Kind::Host, HostTarget::Window, 0x2a00007, ""},
      {{"-window-id", "44040199"}, nullptr, Kind::Host, HostTarget::Window, 44040199, ""},
      // The host's window from the environment: alone, and over --root.
      {{}, "0x400001", Kind::Host, HostTarget::Window, 0x400001, ""},
      {{"--root", "--show", "b.bld"}, "4194305", Kind::Host, HostTarget::Window, 4194305, "b.bld"},
      // An id given on the command line wins (a settings preview of a
      // hack line that says --root).
      {{"--root", "--show", "s.scr", "-window-id", "0x99"}, "0x400001", Kind::Host, HostTarget::Window, 0x99, "s.scr"},
      // Wrong ones.
      {{"--show", "a.scr"}, nullptr, Kind::Wrong, HostTarget::Root, 0, ""},
      {{"--window-id"}, nullptr, Kind::Wrong, HostTarget::Root, 0, ""},
      {{"--window-id", "0"}, nullptr, Kind::Wrong, HostTarget::Root, 0, ""},
      {{"--window-id", "12ab"}, nullptr, Kind::Wrong, HostTarget::Root, 0, ""},
      {{"--root", "/s"}, nullptr, Kind::Wrong, HostTarget::Root, 0, ""},
      {{"--root", "--fps"}, nullptr, Kind::Wrong, HostTarget::Root, 0, ""},
      {{"--root", "--show", ""}, nullptr, Kind::Wrong, HostTarget::Root, 0, ""},
      {{}, "window", Kind::Wrong, HostTarget::Root, 0, ""},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    line += c.environment ? std::string("XSCREENSAVER_WINDOW=") + c.environment : "";
    const HostArguments got = ReadHostCommandLine(c.args, c.environment);
    ASSERT_EQ(got.kind, c.kind) << line;
    if (c.kind == Kind::Wrong) {
      EXPECT_FALSE(got.problem.empty()) << line;
    }
    if (c.kind != Kind::Host) continue;
    EXPECT_EQ(got.line.target, c.target) << line;
    EXPECT_EQ(got.line.window, c.window) << line;
    EXPECT_EQ(got.line.show, c.show) << line;
  }
}

TEST(HostModeTest, WindowIds) {
  EXPECT_EQ(ParseWindowId("0x1"), 1u);
  EXPECT_EQ(ParseWindowId("0XfF"), 255u);
  EXPECT_EQ(ParseWindowId("010"), 10u);  // a leading zero is still decimal
  EXPECT_EQ(ParseWindowId("18446744073709551615"), UINT64_MAX);
  for (const char* bad : {"", "0", "0x", "0x0", "-1", "+5", " 5", "5 ", "18446744073709551616", "0x1g", "1e3"})
    EXPECT_EQ(ParseWindowId(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace diascope
