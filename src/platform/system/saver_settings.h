#pragma once
// The two user settings of the screen saver, kept per program base name in
// the settings file <ConfigFolder()><base name>.ini, section "Settings",
// each value "1" for True or "0" for False. Both default to True.
#include <string>
#include <string_view>

namespace diascope::platform {

inline constexpr const char* kSettingsSection = "Settings";
inline constexpr const char* kSilentValue = "Silent";
inline constexpr const char* kHideMouseCursorValue = "HideMouseCursor";

struct SaverSettings {
  bool Silent = true;           // no sound library, every slide sound off
  bool HideMouseCursor = true;  // pointer hidden unless the show keeps it
};

// The process-wide settings: filled by ReadSettings, stored by WriteSettings.
// UI thread only.
SaverSettings& CurrentSettings();

// The settings file of a program base name.
std::string SettingsFileFor(std::string_view base_name);

// Reads both settings of `base_name` into CurrentSettings() and returns
// them. A value that is missing, or whose text is not a decimal integer,
// gives the default; any other integer gives True unless it is 0.
SaverSettings ReadSettings(std::string_view base_name);

// Stores CurrentSettings() for `base_name`: "Silent", then
// "HideMouseCursor". False when the file could not be written.
bool WriteSettings(std::string_view base_name);

}  // namespace diascope::platform
