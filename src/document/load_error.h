#pragma once
// The error a malformed show file raises. Its text is the system's own and
// travels to whoever called the load.
#include <stdexcept>
#include <string>

namespace diascope {

inline constexpr const char* kInvalidPropertyValue = "Invalid property value";
inline constexpr const char* kCannotOpenFile = "Cannot open file ";

class LoadError : public std::runtime_error {
 public:
  explicit LoadError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace diascope
