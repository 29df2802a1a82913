#pragma once
// A small writer of JSON text: objects, arrays, strings (escaped), numbers
// (doubles in their shortest exact form) and Booleans. The caller gives the
// structure; the writer places commas and blanks. With a sink the text goes
// out in pieces as it is written, so a document of any size needs only a
// small buffer; without one it collects in str().
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace diascope {

enum class JsonLayout : uint8_t {
  Indented,  // a member a line, indented two spaces a level
  Compact,   // one line, no blanks: {"a":1,"b":2}
  OneLine,   // one line, a blank after each colon and comma: {"a": 1, "b": 2}
};

using JsonSink = std::function<void(std::string_view)>;

class JsonWriter {
 public:
  explicit JsonWriter(JsonLayout layout = JsonLayout::Indented) : layout_(layout) {}
  JsonWriter(JsonLayout layout, JsonSink sink) : layout_(layout), sink_(std::move(sink)) {}

  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  // The name of the next member of the current object.
  JsonWriter& Key(std::string_view name);

  // Strings are UTF-8; they are escaped as JSON needs.
  void String(std::string_view utf8);
  void Int(int64_t v);
  void UInt(uint64_t v);
  // Shortest text that reads back as the same double. JSON has no NaN or
  // infinity: those are written as null.
  void Double(double v);
  // A fixed number of decimals, for measured values such as durations.
  void Fixed(double v, int decimals);
  void Bool(bool v);
  void Null();

  // The text not yet handed to the sink: all of it without one.
  const std::string& str() const { return out_; }
  // Hands the text so far to the sink (nothing happens without one).
  void Flush();

 private:
  // Hands the text on once a good piece has collected.
  void FlushIfLarge();
  void BeforeValue();
  // The comma, blank or new line before a member of the current level.
  void NextMember();
  void EndLevel();
  void Newline();
  // Shortest form, or that many decimals.
  void Number(double v, std::optional<int> decimals);

  JsonLayout layout_;
  JsonSink sink_;
  std::string out_;
  struct Level {
    bool array;
    bool empty = true;
  };
  std::vector<Level> levels_;
  bool after_key_ = false;
};

std::string JsonEscape(std::string_view utf8);

}  // namespace diascope
