/*
 * Looks for an override in the shared settings file on each call and falls back to the password
 * compiled in, also when the stored value is empty.
 */
#include "platform/system/archive_password.h"

#include "platform/system/settings_store.h"

#ifndef DIASCOPE_ARCHIVE_PASSWORD
#error "DIASCOPE_ARCHIVE_PASSWORD must be defined by the build"
#endif

namespace diascope::platform {

std::string DefaultArchivePassword() { return DIASCOPE_ARCHIVE_PASSWORD; }

std::string ArchivePassword() {
  const SettingsStore store(ConfigFolder() + kSharedSettingsFile);
  if (auto value = store.Read(kArchiveSection, kArchivePasswordValue); value && !value->empty()) return *value;
  return DefaultArchivePassword();
}

}  // namespace diascope::platform
