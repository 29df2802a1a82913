#pragma once
// Internal to platform/text: a FreeType face opened at one pixel size with
// its synthesis settings, and the cache of its rendered glyphs. Text is
// Windows-1252, so a face never needs more than 256 glyphs.
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/text/font_face.h"

namespace diascope::platform::text_detail {

struct Glyph {
  int advance = 0;        // pixels to the next character
  int left = 0, top = 0;  // bitmap offset from the pen: left, and up from the baseline
  int width = 0, height = 0;
  std::vector<uint8_t> coverage;  // width * height levels 0..255, rows top first
};

// Glyph bitmaps of one sized face are cached up to this many bytes; beyond
// it (huge sizes) further glyphs are rendered for each use and dropped.
inline constexpr size_t kGlyphCacheBytes = 16u << 20;

struct FaceKey {
  std::string file;
  // Which file that was (device, inode, size, time): a show's font file of
  // the same name in a later run is another face.
  std::string identity;
  int index = 0;
  int ppem = 0;
  bool bold = false, italic = false;
  bool operator==(const FaceKey&) const = default;
};

class SizedFace {
 public:
  // Opens the face; on failure `ok()` is false and every glyph is empty.
  explicit SizedFace(const FaceKey& key, std::string family);
  ~SizedFace();
  SizedFace(const SizedFace&) = delete;
  SizedFace& operator=(const SizedFace&) = delete;

  bool ok() const { return face_ != nullptr; }
  const FaceKey& key() const { return key_; }
  const std::string& family() const { return family_; }
  const FontMetrics& metrics() const { return metrics_; }

  // Advance of a Windows-1252 character (0 for CR and LF).
  int advance(unsigned char c);
  // The rendered glyph. The reference stays valid until the next call when
  // the glyph could not be cached (see kGlyphCacheBytes).
  const Glyph& glyph(unsigned char c);

  // Draw calls of a face are serialised by this lock: FreeType faces are not
  // safe to use from two threads at once.
  std::mutex& mutex() { return mutex_; }

 private:
  bool load(unsigned char c, bool render, Glyph& out);

  FaceKey key_;
  std::string family_;
  void* face_ = nullptr;  // FT_Face
  FontMetrics metrics_;
  std::array<int, 256> advance_{};
  std::array<bool, 256> have_advance_{};
  std::array<std::unique_ptr<Glyph>, 256> glyphs_;
  Glyph scratch_;
  size_t cached_bytes_ = 0;
  std::mutex mutex_;
};

}  // namespace diascope::platform::text_detail
