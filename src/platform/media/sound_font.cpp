/*
 * Builds a settings store on every call and returns its non-empty value unchecked, so the named
 * font file may not exist.
 */
#include "platform/media/sound_font.h"

#include "platform/system/archive_password.h"
#include "platform/system/settings_store.h"

namespace diascope::media {

std::string SoundFontPath() {
  const platform::SettingsStore store(platform::ConfigFolder() + platform::kSharedSettingsFile);
  if (auto value = store.Read(kSoundSection, kSoundFontValue); value && !value->empty()) return *value;
  return kDefaultSoundFont;
}

}  // namespace diascope::media
