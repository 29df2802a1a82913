#pragma once
// A small writer of JSON text: objects, arrays, strings (escaped), numbers
// (doubles in their shortest exact form) and Booleans, indented two spaces
// a level (or all on one line). The caller gives the structure; the writer places commas.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace diascope {

class JsonWriter {
 public:
  JsonWriter() = default;
  // A compact writer puts everything on one line with no blanks.
  explicit JsonWriter(bool compact) : compact_(compact) {}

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
  void Bool(bool v);
  void Null();

  const std::string& str() const { return out_; }

 private:
  void BeforeValue();
  void Newline();

  std::string out_;
  struct Level {
    bool array;
    bool empty = true;
  };
  std::vector<Level> levels_;
  bool after_key_ = false;
  bool compact_ = false;
};

std::string JsonEscape(std::string_view utf8);

}  // namespace diascope
