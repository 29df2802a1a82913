#pragma once
// What the subcommands' command lines are made of: the arguments taken one
// by one, options with a value, whole numbers, sizes WIDTHxHEIGHT, and the
// answer to arguments a subcommand cannot use.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/geometry.h"

namespace diascope::cli {

// The exit status for arguments a subcommand cannot use: 64, the usual
// status of a usage error, for every subcommand and every new one, except
// picture and transition, whose documented answer has always been 2.
inline constexpr int kUsageStatus = 64;
inline constexpr int kPictureAndTransitionUsageStatus = 2;

// How a subcommand answers arguments it cannot use: its usage text (what
// follows "usage: diascope "; further lines start "       diascope ") and
// its exit status.
struct CommandUsage {
  const char* name;
  const char* text;
  int status = kUsageStatus;
};

// Prints "diascope NAME: PROBLEM" when a problem is given, then the usage,
// to stderr; returns the subcommand's status.
int usage_error(const CommandUsage& usage, std::string_view problem = {});

// The arguments after the subcommand's name, taken one by one.
class ArgumentReader {
 public:
  explicit ArgumentReader(const std::vector<std::string>& args) : args_(args) {}

  bool done() const { return next_ >= args_.size(); }
  // The next argument; only when not done().
  const std::string& next() { return args_[next_++]; }
  // The value of the option just taken: the argument after it, or none
  // when the command line ends there.
  const std::string* value() { return done() ? nullptr : &args_[next_++]; }

 private:
  const std::vector<std::string>& args_;
  size_t next_ = 0;
};

enum class Radix : uint8_t { Decimal, DecimalOrHex };

// A whole number: blanks, a sign, then decimal digits, or with DecimalOrHex
// hexadecimal ones after 0x (colours); a leading zero is still decimal, so
// 070 is 70. None for any other text, or a number past the range of long
// long.
std::optional<long long> parse_integer(std::string_view text, Radix radix = Radix::Decimal);

// WIDTHxHEIGHT (x or X), both decimal, each from `lowest` to `highest`.
std::optional<TSize> parse_size(std::string_view text, int32_t lowest, int32_t highest);

// The largest picture the toolkit composes: 16384 pixels a side and 2^26
// pixels (a 256 MiB bitmap) in all.
inline constexpr int32_t kMaxImageSide = 16384;
inline constexpr int64_t kMaxImagePixels = int64_t{1} << 26;

// WIDTHxHEIGHT of a picture the toolkit composes, within those bounds.
std::optional<TSize> parse_image_size(std::string_view text);

// The diascope-saver beside this program (its bare name when this
// program's own path cannot be read).
std::string saver_beside_toolkit();

}  // namespace diascope::cli
