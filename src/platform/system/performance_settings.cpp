#include "platform/system/performance_settings.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>

#include "common/row_pool.h"
#include "platform/system/archive_password.h"
#include "platform/system/settings_store.h"

namespace diascope::platform {
namespace {

// The count that `text` sets, when it is a whole number of at least 1 (the
// settings store hands values over without the blanks around them).
std::optional<int> ParseThreadCount(std::string_view text) {
  long long value = 0;
  const char* last = text.data() + text.size();
  const auto [end, ec] = std::from_chars(text.data(), last, value);
  if (text.empty() || end != last) return std::nullopt;
  if (ec == std::errc::result_out_of_range && text.front() != '-') return kMostFrameThreads;
  if (ec != std::errc() || value < 1) return std::nullopt;
  return static_cast<int>(std::min<long long>(value, kMostFrameThreads));
}

}  // namespace

int ReadFrameThreads() {
  const SettingsStore store(ConfigFolder() + kSharedSettingsFile);
  if (const std::optional<std::string> text = store.Read(kPerformanceSection, kThreadsValue))
    if (const std::optional<int> threads = ParseThreadCount(*text)) return *threads;
  return RowPool::DefaultThreads();
}

}  // namespace diascope::platform
