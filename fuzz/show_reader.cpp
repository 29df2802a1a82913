// Show files: reading every version's records, then the JSON view of
// whatever was read (a damaged record leaves the records before it).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "document/load_error.h"
#include "document/show_json.h"
#include "document/slide_show.h"
#include "fuzz_support.h"
#include "platform/graphics/image_list.h"
#include "show_seeds.h"

namespace {

// The JSON view is UTF-8 throughout, whatever bytes the texts held.
bool ValidUtf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 9;
    if (n == 9 || i + n >= s.size() + (n ? 0 : 1)) return false;
    for (size_t k = 1; k <= n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
    i += n + 1;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  diascope::fuzz::SilenceMessageBoxes();
  diascope::fuzz::WriteSeedsIfAsked(diascope::fuzz::ShowSeeds());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The thumbnails go to a list, as the player keeps them.
  diascope::platform::ImageList thumbnails;
  diascope::TSlideShow show(nullptr, &thumbnails);
  try {
    (void)show.LoadFromBytes("/nonexistent/fuzz/Show.sho", std::span<const uint8_t>(data, size));
  } catch (const diascope::LoadError&) {
  }
  const std::string json = diascope::ShowToJson(show);
  if (!ValidUtf8(json)) std::abort();
  return 0;
}
