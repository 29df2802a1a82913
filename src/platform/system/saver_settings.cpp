/*
 * Moves the two flags between the process-wide settings and the .ini file of a base name.
 * ReadSettings overwrites both flags in place; WriteSettings stores whatever they hold at that
 * moment, so changes are made through CurrentSettings() first.
 */
#include "platform/system/saver_settings.h"

#include <charconv>
#include <cstdint>

#include "platform/system/settings_store.h"

namespace diascope::platform {
namespace {

bool ReadFlag(const SettingsStore& store, const char* name, bool fallback) {
  const std::optional<std::string> text = store.Read(kSettingsSection, name);
  if (!text || text->empty()) return fallback;
  // A decimal integer with an optional sign, in the 32-bit range.
  const char* first = text->data();
  const char* last = first + text->size();
  // from_chars does not accept '+', so it is skipped here. It stays in front of a '-', which makes
  // "+-1" fail and give the fallback.
  if (*first == '+' && text->size() > 1 && first[1] != '-') ++first;
  int32_t value = 0;
  const auto [end, ec] = std::from_chars(first, last, value);
  // The whole text must be used up and fit: "1x" and "2147483648" both give the fallback.
  if (ec != std::errc() || end != last || first == last) return fallback;
  return value != 0;
}

}  // namespace

SaverSettings& CurrentSettings() {
  static SaverSettings settings;
  return settings;
}

std::string SettingsFileFor(std::string_view base_name) { return ConfigFolder() + std::string(base_name) + ".ini"; }

SaverSettings ReadSettings(std::string_view base_name) {
  const SettingsStore store(SettingsFileFor(base_name));
  // Fallbacks come from a fresh object, so a missing value returns to its default instead of
  // keeping what an earlier read left.
  const SaverSettings defaults;
  SaverSettings& s = CurrentSettings();
  s.Silent = ReadFlag(store, kSilentValue, defaults.Silent);
  s.HideMouseCursor = ReadFlag(store, kHideMouseCursorValue, defaults.HideMouseCursor);
  return s;
}

bool WriteSettings(std::string_view base_name) {
  SettingsStore store(SettingsFileFor(base_name));
  const SaverSettings& s = CurrentSettings();
  return store.Write(kSettingsSection,
                     {{kSilentValue, s.Silent ? "1" : "0"}, {kHideMouseCursorValue, s.HideMouseCursor ? "1" : "0"}});
}

}  // namespace diascope::platform
