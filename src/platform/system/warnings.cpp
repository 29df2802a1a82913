/*
 * Passes each warning to one process-wide sink, or to stderr while that sink is empty. A recorder
 * puts its own sink in and restores the earlier one when destroyed, so nested recorders must end
 * in reverse order.
 */
#include "platform/system/warnings.h"

#include <cstdio>

namespace diascope::platform {
namespace {

WarningSink& sink() {
  static WarningSink s;
  return s;
}

}  // namespace

void warn(std::string_view text) {
  if (sink()) {
    sink()(text);
    return;
  }
  // A view need not end in a zero byte, so its length goes in as the precision.
  std::fprintf(stderr, "diascope: %.*s\n", static_cast<int>(text.size()), text.data());
  std::fflush(stderr);
}

WarningSink set_warning_sink(WarningSink s) {
  WarningSink previous = std::move(sink());
  sink() = std::move(s);
  return previous;
}

ScopedWarningRecorder::ScopedWarningRecorder() {
  previous_ = set_warning_sink([this](std::string_view text) { lines.emplace_back(text); });
}

ScopedWarningRecorder::~ScopedWarningRecorder() { set_warning_sink(std::move(previous_)); }

bool ScopedWarningRecorder::Said(std::string_view part) const {
  for (const std::string& line : lines)
    if (line.find(part) != std::string::npos) return true;
  return false;
}

}  // namespace diascope::platform
