#pragma once
// Modal message boxes. Every box the system shows goes through
// message_box(), which hands it to a replaceable sink: the windowed front
// end installs one that shows a real box; without one the box is written to
// stderr as "Caption: text", which is what the CLI and headless runs want.
// Tests install a recorder. Sinks are installed and boxes shown on the UI
// thread only; the title is set at start-up and read-only afterwards.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace diascope::platform {

enum class MessageIcon : uint8_t { None, Error, Warning, Information, Question };

struct MessageBoxCall {
  std::string text;
  std::string caption;
  MessageIcon icon = MessageIcon::None;
  bool operator==(const MessageBoxCall&) const = default;
};

using MessageBoxSink = std::function<void(const MessageBoxCall&)>;
using BeepSink = std::function<void(MessageIcon)>;

// Shows a modal box with an OK button; returns when it is dismissed.
void message_box(std::string_view text, std::string_view caption, MessageIcon icon);
// The system sound that goes with the icon (the exclamation beep, ...).
// Without a sink it does nothing.
void message_beep(MessageIcon icon);

// Install a sink; an empty function restores the default. Return the
// previous sink.
MessageBoxSink set_message_box_sink(MessageBoxSink sink);
BeepSink set_beep_sink(BeepSink sink);

// The program's title, the caption of boxes that name no caption of their
// own. The program sets it at start-up.
const std::string& application_title();
void set_application_title(std::string title);

// Records every box and beep while it lives, then restores the previous
// sinks.
class ScopedMessageBoxRecorder {
 public:
  ScopedMessageBoxRecorder();
  ~ScopedMessageBoxRecorder();
  ScopedMessageBoxRecorder(const ScopedMessageBoxRecorder&) = delete;
  ScopedMessageBoxRecorder& operator=(const ScopedMessageBoxRecorder&) = delete;

  std::vector<MessageBoxCall> calls;
  std::vector<MessageIcon> beeps;

 private:
  MessageBoxSink previous_box_;
  BeepSink previous_beep_;
};

}  // namespace diascope::platform
