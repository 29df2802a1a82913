// Date-time formats of letters, as caption tokens carry them: any format
// at any date, under the US settings or under settings whose own formats
// (which refer to one another) are fuzzed too, and strftime formats turned
// into formats of letters.
#include "render/format_date_time.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_support.h"

namespace {

using diascope::fuzz::Seeds;

std::vector<uint8_t> Seed(uint8_t mode, double value, std::string_view text) {
  std::vector<uint8_t> out(9);
  out[0] = mode;
  std::memcpy(out.data() + 1, &value, 8);
  out.insert(out.end(), text.begin(), text.end());
  return out;
}

Seeds DateSeeds() {
  Seeds seeds;
  const char* formats[] = {"c",         "dddd, mmmm d, yyyy",        "ddddd dddddd", "hh:nn:ss.zzz am/pm", "h:m a/p",
                           "tt t ampm", "yy/mm/dd \"quoted\" 'too'", "gg ee e",      "aaaa aaa mmm m",     "h:mm AMPM"};
  int n = 0;
  for (const char* f : formats)
    for (uint8_t mode = 0; mode < 2; ++mode, ++n)
      seeds.emplace_back("fmt" + std::to_string(n) + ".bin", Seed(mode, 45000.5 + n, f));
  seeds.emplace_back("settings.bin", Seed(1, 2.25, std::string("c t ddddd\0M/d/yyyy\0dddd c\0h:mm\0tt ss", 34)));
  seeds.emplace_back("strftime.bin", Seed(2, 36000.125, std::string("%d.%m.%Y\0%H:%M:%S %p", 20)));
  return seeds;
}

// The next piece of `rest` up to a NUL byte, at most `limit` bytes.
std::string Piece(std::string_view& rest, size_t limit) {
  const size_t end = std::min(rest.find('\0'), rest.size());
  std::string out(rest.substr(0, std::min(end, limit)));
  rest.remove_prefix(end < rest.size() ? end + 1 : end);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  diascope::fuzz::WriteSeedsIfAsked(DateSeeds());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using diascope::FormatSettings;
  if (size < 9) return 0;
  const uint8_t mode = data[0] % 3;
  double value;
  std::memcpy(&value, data + 1, 8);
  std::string_view rest(reinterpret_cast<const char*>(data + 9), size - 9);
  FormatSettings s = FormatSettings::UsDefaults();
  std::string format;
  if (mode == 0) {
    format = std::string(rest);
  } else if (mode == 1) {
    // The settings come from the system's locale, not from a show, so they
    // are short here: their formats nest, and long ones would only measure
    // how much text a few levels of nesting can make.
    format = Piece(rest, 4096);
    s.ShortDateFormat = Piece(rest, 24);
    s.LongDateFormat = Piece(rest, 24);
    s.ShortTimeFormat = Piece(rest, 24);
    s.LongTimeFormat = Piece(rest, 24);
    s.TimeAMString = Piece(rest, 8);
    s.TimePMString = Piece(rest, 8);
    s.Eras.push_back({Piece(rest, 8), 1 + data[0] * 8});
  } else {
    const std::string date = Piece(rest, 256);
    const std::string time = Piece(rest, 256);
    s.ShortDateFormat = FormatSettings::FromStrftime(date, '.', '/');
    s.LongTimeFormat = FormatSettings::FromStrftime(time, ':', ':');
    format = "c ddddd dddddd t tt " + std::string(rest);
  }
  const std::string out = diascope::FormatDateTime(format, value, s);
  // A format is read once from left to right: under the US settings no
  // letter makes more than the longest date and time together.
  if (mode == 0 && out.size() > 64 * (format.size() + 1)) std::abort();
  return 0;
}
