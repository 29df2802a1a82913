#pragma once
// The size of the screen in pixels, as the show document reads it for its
// defaults (design size, caption width) and the load's design-size fix-up.
// The display back end sets it when it starts; tools set it from their
// command line. Until then it is 1024 x 768.
namespace diascope::platform {

struct ScreenSize {
  int width = 1024;
  int height = 768;
  bool operator==(const ScreenSize&) const = default;
};

ScreenSize screen_size();
void set_screen_size(ScreenSize size);

}  // namespace diascope::platform
