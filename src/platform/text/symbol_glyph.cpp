/*
 * Turns one code point into a bitmap of coverage levels and blends that bitmap onto a canvas.
 * Constructing a SymbolGlyph calls cached(), which on a miss runs load(); that asks find_face()
 * for a font file and has FreeType render the character. The result is shared by glyphs of equal
 * code point and height and is not written again, so the accessors and draw() read it without the
 * lock. Colour is no part of the cached data and is applied in draw().
 */
#include "platform/text/symbol_glyph.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/graphics/system_colors.h"

namespace diascope::platform {
namespace text_detail {

// The face found for one character at one size, with the character
// rendered once.
struct SymbolFaceData {
  std::string family;
  bool found = false;
  int advance = 0;
  int ascent = 0, descent = 0;
  int left = 0, top = 0, width = 0, height = 0;  // the rendered glyph, as the pen sees it
  std::vector<uint8_t> coverage;                 // width * height levels, rows top first
};

namespace {

std::mutex& symbol_mutex() {
  static std::mutex m;
  return m;
}

// A FreeType library of this file's own: faces here are opened and closed
// under symbol_mutex only.
FT_Library symbol_library() {
  // Initialisation is tried once. If it fails the pointer stays null, and load() then reports
  // every character as not found.
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) l = nullptr;
    return l;
  }();
  return lib;
}

// The file and index of the first face, in fontconfig's order of
// preference, that has the character.
bool find_face(char32_t cp, std::string& file, int& index, std::string& family) {
  if (!FcInit()) return false;
  FcPattern* pat = FcPatternCreate();
  FcCharSet* set = FcCharSetCreate();
  FcCharSetAddChar(set, static_cast<FcChar32>(cp));
  FcPatternAddCharSet(pat, FC_CHARSET, set);
  FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result = FcResultNoMatch;
  // The sort ranks faces by closeness to the pattern but does not drop those without the
  // character, so the loop checks each face's own character set.
  FcFontSet* sorted = FcFontSort(nullptr, pat, FcFalse, nullptr, &result);
  bool found = false;
  if (sorted) {
    for (int i = 0; i < sorted->nfont && !found; ++i) {
      FcPattern* f = sorted->fonts[i];
      FcCharSet* has = nullptr;
      FcChar8* name = nullptr;
      if (FcPatternGetCharSet(f, FC_CHARSET, 0, &has) != FcResultMatch || !FcCharSetHasChar(has, cp)) continue;
      if (FcPatternGetString(f, FC_FILE, 0, &name) != FcResultMatch || !name) continue;
      // The strings belong to the font set, so they are copied before FcFontSetDestroy.
      file = reinterpret_cast<const char*>(name);
      index = 0;
      FcPatternGetInteger(f, FC_INDEX, 0, &index);
      FcChar8* fam = nullptr;
      if (FcPatternGetString(f, FC_FAMILY, 0, &fam) == FcResultMatch && fam) family = reinterpret_cast<const char*>(fam);
      found = true;
    }
    FcFontSetDestroy(sorted);
  }
  FcCharSetDestroy(set);
  FcPatternDestroy(pat);
  return found;
}

// Scales font units to whole pixels, rounded to nearest: 1900 units at 16 pixels and 2048 units
// per em give 14.84, so 15.
int round_units(long v, int ppem, int upem) {
  return static_cast<int>(std::lround(static_cast<double>(v) * ppem / upem));
}

// Never returns null. On any failure `found` is false and the measures are 0, though `family` may
// already be filled in.
std::shared_ptr<SymbolFaceData> load(char32_t cp, int32_t height) {
  auto data = std::make_shared<SymbolFaceData>();
  std::string file;
  int index = 0;
  if (!symbol_library() || !find_face(cp, file, index, data->family)) return data;
  FT_Face face = nullptr;
  if (FT_New_Face(symbol_library(), file.c_str(), index, &face) != 0) return data;
  // The vertical measures a text-metric query reports: the OS/2 table's
  // Windows ascent and descent when the face has them.
  const int upem = face->units_per_EM > 0 ? face->units_per_EM : 1000;
  // FreeType gives the descender as negative below the baseline; here both measures are positive
  // distances.
  int asc = face->ascender, desc = -face->descender;
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  // Version 0xFFFF is FreeType's mark for a missing OS/2 table.
  if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
    asc = os2->usWinAscent;
    desc = os2->usWinDescent;
  }
  // Guards the division below. With 1000 units per em this gives 800 and 200.
  if (asc + desc <= 0) asc = upem * 4 / 5, desc = upem - asc;
  // A height of -16 is 16 pixels per em directly. A cell height of 20 in a face with 1000 units
  // per em and asc + desc of 1250 also gives 16. Height 0 ends up as 1 after the clamp.
  int ppem = height < 0 ? -height : static_cast<int>(std::lround(static_cast<double>(height) * upem / (asc + desc)));
  ppem = std::clamp(ppem, 1, 512);
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(ppem)) == 0 &&
      FT_Load_Char(face, cp, FT_LOAD_RENDER | FT_LOAD_COLOR) == 0) {
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    data->found = true;
    // The advance is in 64ths of a pixel, and adding 32 rounds it: 864 (13.5 pixels) becomes 14.
    data->advance = static_cast<int>((slot->advance.x + 32) >> 6);
    data->ascent = round_units(asc, ppem, upem);
    data->descent = round_units(desc, ppem, upem);
    data->left = slot->bitmap_left;
    data->top = slot->bitmap_top;
    data->width = static_cast<int>(bm.width);
    data->height = static_cast<int>(bm.rows);
    data->coverage.assign(static_cast<size_t>(data->width) * data->height, 0);
    for (int y = 0; y < data->height; ++y) {
      // Source rows are `pitch` bytes apart, which need not equal the width; the copy is packed
      // without padding.
      const unsigned char* src = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
      uint8_t* dst = data->coverage.data() + static_cast<size_t>(y) * data->width;
      for (int x = 0; x < data->width; ++x) {
        switch (bm.pixel_mode) {
          case FT_PIXEL_MODE_GRAY: dst[x] = src[x]; break;
          // Eight pixels share a byte, leftmost in the highest bit: x = 10 tests bit 0x20 of byte
          // 1.
          case FT_PIXEL_MODE_MONO: dst[x] = (src[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0; break;
          // A colour glyph is drawn in the text colour by its opacity.
          case FT_PIXEL_MODE_BGRA: dst[x] = src[x * 4 + 3]; break;
          default: break;
        }
      }
    }
  }
  // This frees the glyph slot and its bitmap too, so the levels had to be copied out first.
  FT_Done_Face(face);
  return data;
}

// The lock is held through load(), which protects the FreeType library and keeps two threads from
// rendering the same key. Failures are cached as well, so a missing character is searched for only
// once, and entries stay until the program ends.
std::shared_ptr<SymbolFaceData> cached(char32_t cp, int32_t height) {
  std::lock_guard lock(symbol_mutex());
  static std::map<std::pair<char32_t, int32_t>, std::shared_ptr<SymbolFaceData>> faces;
  auto& slot = faces[{cp, height}];
  if (!slot) slot = load(cp, height);
  return slot;
}

}  // namespace
}  // namespace text_detail

SymbolGlyph::SymbolGlyph(char32_t code_point, int32_t height, TColor color)
    : data_(text_detail::cached(code_point, height)), color_(color) {}
SymbolGlyph::~SymbolGlyph() = default;

bool SymbolGlyph::found() const { return data_->found; }
const std::string& SymbolGlyph::face_family() const { return data_->family; }
int SymbolGlyph::width() const { return data_->advance; }
int SymbolGlyph::height() const { return data_->ascent + data_->descent; }

void SymbolGlyph::draw(Canvas& canvas, int32_t x, int32_t y, std::optional<TColor> background) const {
  const TRect clip = canvas.ClipRect();
  Bitmap& bm = canvas.bitmap();
  if (background) {
    const TBrush saved = canvas.Brush;
    canvas.Brush = {*background, TBrushStyle::bsSolid};
    canvas.FillRect({x, y, x + width(), y + height()});
    canvas.Brush = saved;
  }
  if (!data_->found) return;
  const TColor c = ColorToRGB(color_);
  // The baseline lies `ascent` below y and the bitmap starts `top` above it: y = 10, ascent 15 and
  // top 12 put the first row at 13.
  const int gx = x + data_->left, gy = y + data_->ascent - data_->top;
  for (int row = 0; row < data_->height; ++row) {
    const int py = gy + row;
    // Pixels go straight to the bitmap, so the clip rectangle is applied by hand; its right and
    // bottom edges are exclusive.
    if (py < clip.Top || py >= clip.Bottom) continue;
    for (int col = 0; col < data_->width; ++col) {
      const int px = gx + col;
      const unsigned a = data_->coverage[static_cast<size_t>(row) * data_->width + col];
      if (a == 0 || px < clip.Left || px >= clip.Right) continue;
      const TColor d = bm.pixel(px, py);
      // Adding 127 rounds the division. Black over 200 at level 128 gives (200 * 127 + 127) / 255
      // = 100, and level 255 gives exactly the text colour.
      auto mix = [a](unsigned under, unsigned over) { return (under * (255 - a) + over * a + 127) / 255; };
      bm.set_pixel(px, py,
                   RGB(mix(GetRValue(d), GetRValue(c)), mix(GetGValue(d), GetGValue(c)), mix(GetBValue(d), GetBValue(c))));
    }
  }
}

}  // namespace diascope::platform
