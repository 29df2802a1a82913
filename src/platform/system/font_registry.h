#pragma once
// Makes a show's TrueType fonts available to caption drawing for one run,
// our stand-in for adding fonts to the system's font table. Fonts are added
// to fontconfig's application font set of the current configuration, which
// only this process sees; caption drawing finds them there by family name.
// fontconfig can only drop the whole application set, so the registry
// keeps count: when the last font added through it is removed, the current
// configuration is replaced by one without application fonts. The registry
// is process-wide and used on the UI thread only.
#include <string>
#include <vector>

namespace diascope::platform {

class FontRegistry {
 public:
  // True when fontconfig took the file as a font.
  static bool Add(const std::string& path);
  // Withdraws a font added before; unknown paths are ignored.
  static void Remove(const std::string& path);
  // The fonts added and not yet removed, in the order added.
  static const std::vector<std::string>& Added();
};

}  // namespace diascope::platform
