#include "platform/text/font_face.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include <sys/stat.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>
#include <utility>

#include "common/cp1252.h"
#include "platform/text/sized_face.h"

namespace diascope::platform {
namespace text_detail {
namespace {

// Everything process-wide of this file lives under one lock: the FreeType
// library, the face-resolution cache and the sized-face cache.
std::recursive_mutex& registry_mutex() {
  static std::recursive_mutex m;
  return m;
}

FT_Library library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) l = nullptr;
    return l;
  }();
  return lib;
}

// Families that shows name but that no Linux system has under that name.
// fontconfig's own aliases already map Arial, Times New Roman and Courier New
// to metric-compatible faces; these old Windows user-interface names are
// sent to the same faces instead of to the generic default.
const char* windows_alias(const std::string& lower) {
  static const std::pair<const char*, const char*> kAliases[] = {
      {"ms sans serif", "Arial"},      {"microsoft sans serif", "Arial"}, {"ms shell dlg", "Arial"},
      {"ms shell dlg 2", "Arial"},     {"small fonts", "Arial"},          {"system", "Arial"},
      {"ms serif", "Times New Roman"},
  };
  for (const auto& [from, to] : kAliases)
    if (lower == from) return to;
  return nullptr;
}

struct Resolved {
  std::string file;
  std::string identity;
  int index = 0;
  std::string family;
  bool synth_bold = false, synth_italic = false;
  // Unsized metrics of the face, in font units, for turning a cell height
  // into a character height.
  int units_per_em = 0;
  int win_ascent = 0, win_descent = 0;
};

struct ResolveKey {
  std::string name;
  bool bold, italic;
  auto operator<=>(const ResolveKey&) const = default;
};

// Reads the face's vertical metrics in font units the way the system's text
// metrics use them: the OS/2 table's Windows ascent and descent when there
// is one, else the face's own ascender and descender.
void read_unit_metrics(FT_Face face, int& upem, int& asc, int& desc) {
  upem = face->units_per_EM > 0 ? face->units_per_EM : 1000;
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  if (os2 && os2->version != 0xFFFF && (os2->usWinAscent + os2->usWinDescent) > 0) {
    asc = os2->usWinAscent;
    desc = os2->usWinDescent;
  } else {
    asc = face->ascender;
    desc = -face->descender;
  }
  if (asc + desc <= 0) {
    asc = upem * 4 / 5;
    desc = upem - asc;
  }
}

std::string file_identity(const std::string& file) {
  struct stat st;
  if (::stat(file.c_str(), &st) != 0) return {};
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" +
         std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
}

Resolved resolve_uncached(const std::string& name_cp1252, bool bold, bool italic) {
  Resolved r;
  if (!FcInit()) return r;
  FcConfig* config = FcConfigGetCurrent();
  FcPattern* pat = FcPatternCreate();
  const std::string utf8 = Cp1252ToUtf8(name_cp1252);
  std::string lower = utf8;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
  if (!utf8.empty()) FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(utf8.c_str()));
  if (const char* alias = windows_alias(lower))
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(alias));
  FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(config, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pat, &result);
  FcPatternDestroy(pat);
  if (!match) return r;
  FcChar8* file = nullptr;
  FcChar8* family = nullptr;
  int index = 0;
  if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
    r.file = reinterpret_cast<const char*>(file);
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch && family)
      r.family = reinterpret_cast<const char*>(family);
    r.index = index;
  }
  FcPatternDestroy(match);
  if (!r.file.empty()) r.identity = file_identity(r.file);
  if (!r.file.empty() && library()) {
    FT_Face face = nullptr;
    if (FT_New_Face(library(), r.file.c_str(), r.index, &face) == 0) {
      read_unit_metrics(face, r.units_per_em, r.win_ascent, r.win_descent);
      // Whether to synthesise is decided by the face itself: fontconfig's
      // answer already claims the requested weight and slant when its own
      // configuration would synthesise them.
      const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
      const bool face_bold =
          (face->style_flags & FT_STYLE_FLAG_BOLD) || (os2 && os2->version != 0xFFFF && os2->usWeightClass >= 600);
      const bool face_italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
      r.synth_bold = bold && !face_bold;
      r.synth_italic = italic && !face_italic;
      FT_Done_Face(face);
    } else {
      r.file.clear();
    }
  }
  return r;
}

// The application fonts (a show's fonts) as they stand: the files in the
// application set, in order.
std::string application_fonts(FcConfig* config) {
  std::string names;
  if (FcFontSet* app = FcConfigGetFonts(config, FcSetApplication)) {
    for (int i = 0; i < app->nfont; ++i) {
      FcChar8* file = nullptr;
      if (FcPatternGetString(app->fonts[i], FC_FILE, 0, &file) == FcResultMatch && file) {
        names += reinterpret_cast<const char*>(file);
        names += '\n';
      }
    }
  }
  return names;
}

// fontconfig's answer changes when fonts join or leave the application set
// or the configuration is replaced, and a face file may be replaced by
// another of the same name (the next show's font); the cache notices all
// three.
Resolved resolve(const std::string& name, bool bold, bool italic) {
  static std::map<ResolveKey, Resolved> cache;
  static FcConfig* cached_config = nullptr;
  static std::string cached_app_fonts;
  FcInit();
  FcConfig* config = FcConfigGetCurrent();
  std::string app_fonts = application_fonts(config);
  if (config != cached_config || app_fonts != cached_app_fonts) {
    cache.clear();
    cached_config = config;
    cached_app_fonts = std::move(app_fonts);
  }
  ResolveKey key{name, bold, italic};
  auto it = cache.find(key);
  if (it != cache.end() && file_identity(it->second.file) == it->second.identity) return it->second;
  if (it != cache.end()) cache.erase(it);
  if (cache.size() > 256) cache.clear();
  Resolved r = resolve_uncached(name, bold, italic);
  cache.emplace(std::move(key), r);
  return r;
}

int pixel_height(int32_t height, const Resolved& r) {
  int64_t ppem;
  if (height < 0) {
    ppem = -static_cast<int64_t>(height);
  } else if (height > 0) {
    // A positive height is the whole cell; the character height is the
    // share of it that the em takes.
    const int cell = r.win_ascent + r.win_descent;
    ppem = cell > 0 ? std::llround(static_cast<double>(height) * r.units_per_em / cell) : height;
  } else {
    ppem = kDefaultPixelHeight;
  }
  return static_cast<int>(std::clamp<int64_t>(ppem, 1, kMaxPixelHeight));
}

struct FaceKeyLess {
  bool operator()(const FaceKey& a, const FaceKey& b) const {
    return std::tie(a.file, a.identity, a.index, a.ppem, a.bold, a.italic) <
           std::tie(b.file, b.identity, b.index, b.ppem, b.bold, b.italic);
  }
};

std::shared_ptr<SizedFace> sized_face(const TFont& font) {
  std::lock_guard lock(registry_mutex());
  const bool bold = font.Style.contains(TFontStyle::fsBold);
  const bool italic = font.Style.contains(TFontStyle::fsItalic);
  const Resolved r = resolve(font.Name, bold, italic);
  FaceKey key{r.file, r.identity, r.index, pixel_height(font.Height, r), r.synth_bold, r.synth_italic};
  static std::map<FaceKey, std::shared_ptr<SizedFace>, FaceKeyLess> faces;
  auto it = faces.find(key);
  if (it != faces.end()) return it->second;
  // Keep the number of open sizes bounded: drop the ones no font uses now.
  if (faces.size() >= 48) std::erase_if(faces, [](const auto& kv) { return kv.second.use_count() == 1; });
  auto face = std::make_shared<SizedFace>(key, r.family);
  faces.emplace(key, face);
  return face;
}

int round_units(long v, int ppem, int upem) {
  return static_cast<int>(std::lround(static_cast<double>(v) * ppem / upem));
}

}  // namespace

SizedFace::SizedFace(const FaceKey& key, std::string family) : key_(key), family_(std::move(family)) {
  const int ppem = key_.ppem;
  // Metrics that keep layout sane even without any face.
  metrics_.ascent = (ppem * 4 + 4) / 5;
  metrics_.descent = ppem - metrics_.ascent;
  metrics_.height = ppem;
  metrics_.underline_offset = 1;
  metrics_.strikeout_offset = ppem / 3;
  if (key_.file.empty() || !library()) return;
  FT_Face face = nullptr;
  // Opened under the registry lock, which sized_face() holds.
  if (FT_New_Face(library(), key_.file.c_str(), key_.index, &face) != 0) return;
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(ppem)) != 0) {
    FT_Done_Face(face);
    return;
  }
  // Symbol faces map their characters at U+F020..U+F0FF.
  if (!face->charmap) {
    for (int i = 0; i < face->num_charmaps; ++i)
      if (face->charmaps[i]->encoding == FT_ENCODING_MS_SYMBOL) FT_Set_Charmap(face, face->charmaps[i]);
  }
  face_ = face;
  int upem, asc, desc;
  read_unit_metrics(face, upem, asc, desc);
  FontMetrics& m = metrics_;
  m.ascent = round_units(asc, ppem, upem);
  m.descent = round_units(desc, ppem, upem);
  m.height = m.ascent + m.descent;
  m.internal_leading = std::max(0, m.height - ppem);
  const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  if (hhea) {
    const long extra = static_cast<long>(hhea->Line_Gap) - ((asc + desc) - (hhea->Ascender - hhea->Descender));
    m.external_leading = std::max(0, round_units(extra, ppem, upem));
  }
  long ul_pos = face->underline_position, ul_thick = face->underline_thickness;
  if (ul_thick <= 0) {
    ul_thick = upem / 20;
    ul_pos = -upem / 10;
  }
  m.underline_thickness = std::max(1, round_units(ul_thick, ppem, upem));
  m.underline_offset = std::max(0, round_units(-ul_pos, ppem, upem) - m.underline_thickness / 2);
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  if (os2 && os2->version != 0xFFFF && os2->yStrikeoutSize > 0) {
    m.strikeout_thickness = std::max(1, round_units(os2->yStrikeoutSize, ppem, upem));
    m.strikeout_offset = round_units(os2->yStrikeoutPosition, ppem, upem);
  } else {
    m.strikeout_thickness = m.underline_thickness;
    m.strikeout_offset = std::max(1, (m.ascent - m.internal_leading) * 3 / 10);
  }
}

SizedFace::~SizedFace() {
  std::lock_guard lock(registry_mutex());
  if (face_) FT_Done_Face(static_cast<FT_Face>(face_));
}

bool SizedFace::load(unsigned char c, bool render, Glyph& out) {
  out = Glyph{};
  if (c == '\r' || c == '\n') return true;
  if (!face_) return false;
  FT_Face face = static_cast<FT_Face>(face_);
  FT_UInt index = 0;
  if (face->charmap && face->charmap->encoding == FT_ENCODING_MS_SYMBOL) {
    index = FT_Get_Char_Index(face, 0xF000u + c);
    if (index == 0) index = FT_Get_Char_Index(face, c);
  } else {
    index = FT_Get_Char_Index(face, Cp1252ToUnicode(c));
  }
  FT_Int32 flags = FT_LOAD_DEFAULT;
  if (key_.bold || key_.italic) flags |= FT_LOAD_NO_BITMAP;
  if (FT_Load_Glyph(face, index, flags) != 0) return false;
  FT_GlyphSlot slot = face->glyph;
  if (key_.italic) FT_GlyphSlot_Oblique(slot);
  if (key_.bold) FT_GlyphSlot_Embolden(slot);
  out.advance = static_cast<int>((slot->advance.x + 32) >> 6);
  if (!render) return true;
  if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return false;
  const FT_Bitmap& bm = slot->bitmap;
  if (bm.pixel_mode != FT_PIXEL_MODE_GRAY && bm.pixel_mode != FT_PIXEL_MODE_MONO) return true;
  out.left = slot->bitmap_left;
  out.top = slot->bitmap_top;
  out.width = static_cast<int>(bm.width);
  out.height = static_cast<int>(bm.rows);
  out.coverage.assign(static_cast<size_t>(out.width) * out.height, 0);
  for (int y = 0; y < out.height; ++y) {
    const unsigned char* src = bm.pitch >= 0 ? bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch
                                             : bm.buffer + static_cast<ptrdiff_t>(out.height - 1 - y) * -bm.pitch;
    uint8_t* dst = out.coverage.data() + static_cast<size_t>(y) * out.width;
    if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
      const int levels = bm.num_grays > 1 ? bm.num_grays - 1 : 255;
      for (int x = 0; x < out.width; ++x) dst[x] = static_cast<uint8_t>(src[x] * 255 / levels);
    } else {
      for (int x = 0; x < out.width; ++x) dst[x] = (src[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
    }
  }
  return true;
}

int SizedFace::advance(unsigned char c) {
  if (!have_advance_[c]) {
    if (glyphs_[c]) {
      advance_[c] = glyphs_[c]->advance;
    } else {
      Glyph g;
      load(c, false, g);
      advance_[c] = g.advance;
    }
    have_advance_[c] = true;
  }
  return advance_[c];
}

const Glyph& SizedFace::glyph(unsigned char c) {
  if (glyphs_[c]) return *glyphs_[c];
  Glyph g;
  load(c, true, g);
  const size_t bytes = g.coverage.size() + sizeof(Glyph);
  if (cached_bytes_ + bytes > kGlyphCacheBytes) {
    scratch_ = std::move(g);
    return scratch_;
  }
  cached_bytes_ += bytes;
  glyphs_[c] = std::make_unique<Glyph>(std::move(g));
  advance_[c] = glyphs_[c]->advance;
  have_advance_[c] = true;
  return *glyphs_[c];
}

}  // namespace text_detail

FontFace::FontFace(const TFont& font) : desc_(font), face_(text_detail::sized_face(font)) {}
FontFace::~FontFace() = default;
FontFace::FontFace(const FontFace&) = default;
FontFace& FontFace::operator=(const FontFace&) = default;

const FontMetrics& FontFace::metrics() const { return face_->metrics(); }

int FontFace::line_height(bool with_external_leading) const {
  const FontMetrics& m = face_->metrics();
  return m.height + (with_external_leading ? m.external_leading : 0);
}

int64_t FontFace::text_width(std::string_view text) const {
  std::lock_guard lock(face_->mutex());
  int64_t w = 0;
  for (unsigned char c : text) w += face_->advance(c);
  return w;
}

int FontFace::char_width(unsigned char c) const {
  std::lock_guard lock(face_->mutex());
  return face_->advance(c);
}

const std::string& FontFace::face_file() const { return face_->key().file; }
const std::string& FontFace::face_family() const { return face_->family(); }
bool FontFace::synthetic_bold() const { return face_->key().bold; }
bool FontFace::synthetic_italic() const { return face_->key().italic; }

}  // namespace diascope::platform

#if defined(__SANITIZE_ADDRESS__)
// fontconfig's configuration parser drops a few hundred bytes it never frees
// (once per process); they are not ours to free, so the leak checker of our
// sanitizer builds is told to ignore them. Weak, so that another layer using
// fontconfig may say the same.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
extern "C" __attribute__((weak)) const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif
