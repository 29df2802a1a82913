// Fuzzes the archive name rules: the wildcard matcher against a plain
// dynamic-programming reference, and the plain-name test against its
// definition. Input: name, a 0 byte, mask.
#include "platform/zip/entry_name.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Folds ASCII letters only, whatever the locale; other bytes must match exactly.
char Fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// can[i][j] tells whether the name from i on matches the mask from j on, so can[0][0] is the
// answer.
bool Reference(std::string_view name, std::string_view mask) {
  std::vector<std::vector<char>> can(name.size() + 1, std::vector<char>(mask.size() + 1, 0));
  can[name.size()][mask.size()] = 1;
  // Runs backwards because each cell needs its right and lower neighbours. The row past the name's
  // end is included, so that a trailing '*' can match nothing.
  for (size_t i = name.size() + 1; i-- > 0;)
    for (size_t j = mask.size(); j-- > 0;) {
      // The star either ends here or takes one more character and stays.
      if (mask[j] == '*')
        can[i][j] = can[i][j + 1] || (i < name.size() && can[i + 1][j]);
      else
        can[i][j] = i < name.size() && (mask[j] == '?' || Fold(mask[j]) == Fold(name[i])) && can[i + 1][j + 1];
    }
  return can[0][0];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  // Without a 0 byte the mask is empty, which matches only an empty name.
  const size_t cut = all.find('\0');
  const std::string_view name = all.substr(0, cut);
  const std::string_view mask = cut == std::string_view::npos ? std::string_view() : all.substr(cut + 1);
  if (diascope::platform::MatchesFileMask(name, mask) != Reference(name, mask)) {
    std::fprintf(stderr, "mask result differs from the reference\n");
    std::abort();
  }
  // Tests the whole input, so one with a 0 byte is never plain.
  bool plain = !all.empty() && all != "." && all != "..";
  for (char c : all)
    if (c == '/' || c == '\\' || c == ':' || c == '\0') plain = false;
  if (diascope::platform::IsPlainEntryName(all) != plain) {
    std::fprintf(stderr, "plain-name result differs\n");
    std::abort();
  }
  return 0;
}
