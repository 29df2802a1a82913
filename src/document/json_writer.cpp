/*
 * Builds JSON text in one buffer, while a stack of open levels decides where separators go. Every
 * value or opening bracket first passes BeforeValue, which adds the separator unless Key has
 * already done so. Begin and End calls must pair up, and with a sink the caller must end with
 * Flush to deliver the last piece.
 */
#include "document/json_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace diascope {

std::string JsonEscape(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  out += '"';
  for (char ch : s) {
    // As a signed char, a UTF-8 byte from 0x80 up would be negative and pass the c < 0x20 test.
    const unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += ch;
        }
    }
  }
  out += '"';
  return out;
}

void JsonWriter::Flush() {
  if (!sink_ || out_.empty()) return;
  sink_(out_);
  out_.clear();
}

// Runs before text is added, so the buffer can pass 64 KiB by one item.
void JsonWriter::FlushIfLarge() {
  constexpr size_t kPiece = 64 * 1024;
  if (out_.size() >= kPiece) Flush();
}

void JsonWriter::Newline() {
  out_ += '\n';
  out_.append(2 * levels_.size(), ' ');
}

void JsonWriter::NextMember() {
  Level& l = levels_.back();
  if (!l.empty) out_ += layout_ == JsonLayout::OneLine ? ", " : ",";
  l.empty = false;
  if (layout_ == JsonLayout::Indented) Newline();
}

void JsonWriter::BeforeValue() {
  FlushIfLarge();
  // Key has already placed the comma and line break for this value.
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (!levels_.empty()) NextMember();
}

JsonWriter& JsonWriter::Key(std::string_view name) {
  FlushIfLarge();
  NextMember();
  out_ += JsonEscape(name);
  out_ += layout_ == JsonLayout::Compact ? ":" : ": ";
  after_key_ = true;
  return *this;
}

void JsonWriter::EndLevel() {
  // Read before the pop, which also puts the closing bracket at the parent's indent. An empty
  // level closes on the same line, as {} or [].
  const bool empty = levels_.back().empty;
  levels_.pop_back();
  if (!empty && layout_ == JsonLayout::Indented) Newline();
}

void JsonWriter::BeginObject() {
  BeforeValue();
  out_ += '{';
  levels_.push_back({false});
}

void JsonWriter::EndObject() {
  EndLevel();
  out_ += '}';
}

void JsonWriter::BeginArray() {
  BeforeValue();
  out_ += '[';
  levels_.push_back({true});
}

void JsonWriter::EndArray() {
  EndLevel();
  out_ += ']';
}

void JsonWriter::String(std::string_view utf8) {
  BeforeValue();
  out_ += JsonEscape(utf8);
}

void JsonWriter::Int(int64_t v) {
  BeforeValue();
  out_ += std::to_string(v);
}

void JsonWriter::UInt(uint64_t v) {
  BeforeValue();
  out_ += std::to_string(v);
}

void JsonWriter::Double(double v) { Number(v, std::nullopt); }

void JsonWriter::Fixed(double v, int decimals) { Number(v, decimals); }

void JsonWriter::Number(double v, std::optional<int> decimals) {
  BeforeValue();
  if (!std::isfinite(v)) {
    out_ += "null";
    return;
  }
  // Room for the largest double written out in full.
  char buf[512];
  // The largest double has 309 integer digits, so 17 decimals, a point and a sign still fit in
  // buf.
  const auto res = decimals
                       ? std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, std::clamp(*decimals, 0, 17))
                       : std::to_chars(buf, buf + sizeof buf, v);
  out_.append(buf, res.ptr);
}

void JsonWriter::Bool(bool v) {
  BeforeValue();
  out_ += v ? "true" : "false";
}

void JsonWriter::Null() {
  BeforeValue();
  out_ += "null";
}

}  // namespace diascope
