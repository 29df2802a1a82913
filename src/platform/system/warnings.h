#pragma once
// Lines for the user that are no message box: an archive entry that was
// refused or could not be written, a folder that could not be used or
// removed, a lock held by another run. A screen saver runs unattended and
// must not stop for a box, so these go to stderr as "diascope: text"; the
// run goes on as it would without the refused thing. Tests install a
// recorder. UI thread only, as message boxes.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace diascope::platform {

using WarningSink = std::function<void(std::string_view)>;

void warn(std::string_view text);

// Installs a sink (an empty function restores stderr) and returns the
// previous one.
WarningSink set_warning_sink(WarningSink sink);

// Records every warning while it lives, then restores the previous sink.
class ScopedWarningRecorder {
 public:
  ScopedWarningRecorder();
  ~ScopedWarningRecorder();
  ScopedWarningRecorder(const ScopedWarningRecorder&) = delete;
  ScopedWarningRecorder& operator=(const ScopedWarningRecorder&) = delete;

  // Whether some warning holds `part`.
  bool Said(std::string_view part) const;

  std::vector<std::string> lines;

 private:
  WarningSink previous_;
};

}  // namespace diascope::platform
