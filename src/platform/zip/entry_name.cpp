#include "platform/zip/entry_name.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace diascope::platform {
namespace {
char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

bool IsPlainEntryName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name)
    if (c == '/' || c == '\\' || c == ':' || c == '\0') return false;
  return true;
}

bool MatchesFileMask(std::string_view name, std::string_view raw_mask) {
  // The mask is run as a set of positions reached so far, one bit per
  // position, all advanced together for each character of the name. Both
  // strings come from an archive and may be 64 KiB long; backtracking over
  // the stars would cost the product of their lengths, this costs that
  // product divided by 64 at most, and the length of the name for the
  // masks that are really used.
  std::string mask;
  mask.reserve(raw_mask.size());
  for (char c : raw_mask)
    if (c != '*' || mask.empty() || mask.back() != '*') mask.push_back(c);  // "**" is "*"
  const size_t m = mask.size();
  const size_t words = m / 64 + 1;  // bits 0 .. m; bit m is the end of the mask
  auto bit = [](std::vector<uint64_t>& v, size_t i) { v[i / 64] |= uint64_t{1} << (i % 64); };

  std::vector<uint64_t> star(words, 0);
  for (size_t j = 0; j < m; ++j)
    if (mask[j] == '*') bit(star, j);
  // The positions each character of the name can pass, made when the
  // character first occurs.
  std::array<int, 256> index;
  index.fill(-1);
  std::vector<std::vector<uint64_t>> passes;

  std::vector<uint64_t> state(words, 0), next(words, 0);
  // A star also matches no characters: the position after it is reached too.
  // Runs of stars are one star, so one step is enough.
  auto close = [&](std::vector<uint64_t>& v) {
    uint64_t carry = 0;
    for (size_t w = 0; w < words; ++w) {
      const uint64_t s = v[w] & star[w];
      v[w] |= (s << 1) | carry;
      carry = s >> 63;
    }
  };
  bit(state, 0);
  close(state);
  for (char c : name) {
    const auto u = static_cast<unsigned char>(fold(c));
    if (index[u] < 0) {
      std::vector<uint64_t> pass(words, 0);
      for (size_t j = 0; j < m; ++j)
        if (mask[j] == '?' || (mask[j] != '*' && fold(mask[j]) == static_cast<char>(u))) bit(pass, j);
      index[u] = static_cast<int>(passes.size());
      passes.push_back(std::move(pass));
    }
    const std::vector<uint64_t>& pass = passes[static_cast<size_t>(index[u])];
    uint64_t carry = 0, any = 0;
    for (size_t w = 0; w < words; ++w) {
      const uint64_t advanced = state[w] & pass[w];
      next[w] = (advanced << 1) | carry | (state[w] & star[w]);
      carry = advanced >> 63;
      any |= next[w];
    }
    if (any == 0) return false;
    state.swap(next);
    close(state);
  }
  return (state[m / 64] >> (m % 64)) & 1;
}

std::string PrintableEntryName(std::string_view name) {
  constexpr size_t kShown = 100;
  std::string out;
  for (char c : name.substr(0, kShown)) {
    const auto u = static_cast<unsigned char>(c);
    out += (u < 0x20 || u == 0x7F) ? '?' : c;
  }
  if (name.size() > kShown) out += "...";
  return out;
}

}  // namespace diascope::platform
