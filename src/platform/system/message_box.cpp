/*
 * Routes boxes and beeps to one process-wide sink each, kept in function-local statics so that
 * they exist at first use. The setters swap a sink and hand back the old one, which lets the
 * recorder put itself in front and later restore what was there.
 */
#include "platform/system/message_box.h"

#include <cstdio>

namespace diascope::platform {
namespace {

MessageBoxSink& box_sink() {
  static MessageBoxSink sink;
  return sink;
}
BeepSink& beep_sink() {
  static BeepSink sink;
  return sink;
}
std::string& title() {
  static std::string t = "diascope";
  return t;
}

}  // namespace

void message_box(std::string_view text, std::string_view caption, MessageIcon icon) {
  MessageBoxCall call{std::string(text), std::string(caption), icon};
  // With a sink installed nothing goes to stderr; the sink alone decides what is shown.
  if (box_sink()) {
    box_sink()(call);
    return;
  }
  std::fprintf(stderr, "%s: %s\n", call.caption.c_str(), call.text.c_str());
  std::fflush(stderr);
}

void message_beep(MessageIcon icon) {
  if (beep_sink()) beep_sink()(icon);
}

MessageBoxSink set_message_box_sink(MessageBoxSink sink) {
  MessageBoxSink previous = std::move(box_sink());
  box_sink() = std::move(sink);
  return previous;
}

BeepSink set_beep_sink(BeepSink sink) {
  BeepSink previous = std::move(beep_sink());
  beep_sink() = std::move(sink);
  return previous;
}

const std::string& application_title() { return title(); }
void set_application_title(std::string t) { title() = std::move(t); }

// The sinks capture this, so the recorder must stay at its address while installed. Nested
// recorders have to end in reverse order, or an ended one's sink would be put back.
ScopedMessageBoxRecorder::ScopedMessageBoxRecorder() {
  previous_box_ = set_message_box_sink([this](const MessageBoxCall& c) { calls.push_back(c); });
  previous_beep_ = set_beep_sink([this](MessageIcon i) { beeps.push_back(i); });
}

ScopedMessageBoxRecorder::~ScopedMessageBoxRecorder() {
  set_message_box_sink(std::move(previous_box_));
  set_beep_sink(std::move(previous_beep_));
}

}  // namespace diascope::platform
