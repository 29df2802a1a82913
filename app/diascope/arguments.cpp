/*
 * Turns command-line text into checked values and gives an empty optional for text that does not
 * fit, leaving the message to the caller. The checks stack: parse_image_size narrows parse_size,
 * which reads both halves through parse_integer. Only usage_error prints, and it returns the
 * status instead of exiting.
 */
#include "arguments.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace diascope::cli {

int usage_error(const CommandUsage& usage, std::string_view problem) {
  if (!problem.empty())
    std::fprintf(stderr, "diascope %s: %.*s\n", usage.name, static_cast<int>(problem.size()), problem.data());
  std::fprintf(stderr, "usage: diascope %s\n", usage.text);
  return usage.status;
}

std::optional<long long> parse_integer(std::string_view text, Radix radix) {
  if (text.empty()) return std::nullopt;
  const std::string s(text);
  const size_t digits = s[0] == '-' || s[0] == '+' ? 1 : 0;
  const bool hex = radix == Radix::DecimalOrHex && s.size() > digits + 2 && s[digits] == '0' &&
                   (s[digits + 1] == 'x' || s[digits + 1] == 'X');
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(s.c_str(), &end, hex ? 16 : 10);
  // "12a" stops at the 'a' and a lone "-" at its start, so both fail here.
  if (errno != 0 || *end != '\0') return std::nullopt;
  return v;
}

std::optional<TSize> parse_size(std::string_view text, int32_t lowest, int32_t highest) {
  const size_t x = text.find_first_of("xX");
  if (x == std::string_view::npos) return std::nullopt;
  const auto w = parse_integer(text.substr(0, x)), h = parse_integer(text.substr(x + 1));
  if (!w || !h || *w < lowest || *h < lowest || *w > highest || *h > highest) return std::nullopt;
  return TSize{static_cast<int32_t>(*w), static_cast<int32_t>(*h)};
}

std::optional<TSize> parse_image_size(std::string_view text) {
  const std::optional<TSize> size = parse_size(text, 1, kMaxImageSide);
  // Sides within bounds can still make too many pixels: 16384x16384 is 2^28 and is refused,
  // 8192x8192 is exactly 2^26 and passes.
  if (size && int64_t{size->Width} * size->Height > kMaxImagePixels) return std::nullopt;
  return size;
}

std::string saver_beside_toolkit() {
  std::string self(PATH_MAX, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size());
  if (n <= 0) return "diascope-saver";
  // readlink adds no terminator, so its count cuts off the padding.
  self.resize(static_cast<size_t>(n));
  return self.substr(0, self.find_last_of('/') + 1) + "diascope-saver";
}

}  // namespace diascope::cli
