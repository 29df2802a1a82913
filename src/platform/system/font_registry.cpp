#include "platform/system/font_registry.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>

namespace diascope::platform {
namespace {
std::vector<std::string>& added() {
  static std::vector<std::string> fonts;
  return fonts;
}
}  // namespace

bool FontRegistry::Add(const std::string& path) {
  if (!FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(path.c_str()))) return false;
  added().push_back(path);
  return true;
}

void FontRegistry::Remove(const std::string& path) {
  auto& fonts = added();
  const auto it = std::find(fonts.begin(), fonts.end(), path);
  if (it == fonts.end()) return;
  fonts.erase(it);
  if (!fonts.empty()) return;
  // Withdraw the application fonts by making a freshly loaded configuration
  // (system fonts only) the current one. Clearing the application set in
  // place would do the same, but fontconfig loses memory doing it.
  if (FcConfig* fresh = FcInitLoadConfigAndFonts()) {
    FcConfigSetCurrent(fresh);
    FcConfigDestroy(fresh);  // the current configuration keeps its own reference
  }
}

const std::vector<std::string>& FontRegistry::Added() { return added(); }

}  // namespace diascope::platform
