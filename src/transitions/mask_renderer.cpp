/*
 * Reveals shapes in the work picture, either at once or through a fade, and gathers the changed
 * areas as rectangles. A Begin call must come first, as it sizes the mask and the dirty bands for
 * the picture. Hard frames send the shapes' spans through a sink that copies pixels directly.
 * Smooth frames lower the levels of earlier shapes, paint new ones into the mask, then blend the
 * listed runs and drop those that have finished. The mask, the active runs and the row flags carry
 * over from frame to frame, so frames must arrive in order.
 */
#include "transitions/mask_renderer.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace diascope {

using platform::Bitmap;

namespace {
constexpr int kBandShift = 4;           // bands of 16 rows
// The limit itself still merges: runs exactly 32 columns apart become one.
constexpr int kMergeGap = 32;           // runs closer than this become one rectangle
constexpr size_t kMaxDirtyRuns = 4096;  // beyond this the bounding box is cheaper
// Pixels not painted yet can also lie in such a gap, which is why Darken has to leave 255 alone.
constexpr int kActiveGap = 32;          // finished pixels tolerated inside a fading run

int BytesPerPixel(const Bitmap& b) { return platform::bits_per_pixel(b.format()) / 8; }
}  // namespace

// Centres the fade levels between 1 and 254, because 0 and 255 are reserved for finished and
// unpainted pixels. Level 1 has s = 31 and c = 8, so the levels span 7 * 31 = 217, from hi = 236
// down to lo = 19. In all six rows lo is smaller than s, so one more step after lo ends at 0. A
// level outside 1..6 gives all zeros.
SmoothLevels SmoothingValues(int level) {
  static constexpr int kStep[] = {0, 31, 16, 8, 4, 3, 2};
  if (level < 1 || level > 6) return {};
  SmoothLevels v;
  v.s = kStep[level];
  v.c = 255 / v.s;
  v.hi = 254 - (255 - ((v.c - 1) * v.s + 1)) / 2;
  v.lo = v.hi - (v.c - 1) * v.s;
  return v;
}

// ---- dirty rectangles -------------------------------------------------------

void DirtyCollector::Reset(int width, int height) {
  width_ = width;
  height_ = height;
  // Rounds up so that a partial last band gets its own entry: 40 rows need 3 bands.
  bands_.assign(static_cast<size_t>((height + (1 << kBandShift) - 1) >> kBandShift), {});
  used_.clear();
  bounds_ = {};
  runs_ = 0;
}

void DirtyCollector::Add(int y, int x0, int x1) {
  // Only y and empty runs are checked; x0 and x1 go into the bounds unclipped, so they must
  // already lie inside the picture.
  if (y < 0 || y >= height_ || x0 >= x1) return;
  if (bounds_.empty()) {
    bounds_ = {x0, y, x1, y + 1};
  } else {
    bounds_.left = std::min(bounds_.left, x0);
    bounds_.top = std::min(bounds_.top, y);
    bounds_.right = std::max(bounds_.right, x1);
    bounds_.bottom = std::max(bounds_.bottom, y + 1);
  }
  Band& band = bands_[static_cast<size_t>(y >> kBandShift)];
  // The first run of a frame sets top and bottom afresh, which is why Clear can leave the old
  // values in place.
  if (band.runs.empty()) {
    used_.push_back(y >> kBandShift);
    band.top = y;
    band.bottom = y + 1;
    band.runs.push_back({x0, x1});
    ++runs_;
    return;
  }
  band.top = std::min(band.top, y);
  band.bottom = std::max(band.bottom, y + 1);
  // Once over the limit the count can no longer drop, since merging is skipped too, so Rects keeps
  // returning the bounding box until Clear.
  if (runs_ > kMaxDirtyRuns) return;  // only the bounds count now
  // Runs stay sorted and more than kMergeGap apart: with {10, 20} stored, {50, 60} joins it as
  // {10, 60}, while {53, 60} starts a run of its own.
  auto& runs = band.runs;
  // Bands hold few runs, and most new runs touch one of them: the left and
  // right edges of a shape alternate row by row.
  size_t i = 0;
  while (i < runs.size() && !(x0 <= runs[i].second + kMergeGap && x1 >= runs[i].first - kMergeGap)) ++i;
  if (i == runs.size()) {
    auto it = std::lower_bound(runs.begin(), runs.end(), std::pair{x0, x1});
    i = static_cast<size_t>(it - runs.begin());
    runs.insert(it, {x0, x1});
    ++runs_;
  } else {
    runs[i].first = std::min(runs[i].first, x0);
    runs[i].second = std::max(runs[i].second, x1);
  }
  // Merge with neighbours that now touch.
  while (i > 0 && runs[i - 1].second + kMergeGap >= runs[i].first) --i;
  while (i + 1 < runs.size() && runs[i].second + kMergeGap >= runs[i + 1].first) {
    runs[i].first = std::min(runs[i].first, runs[i + 1].first);
    runs[i].second = std::max(runs[i].second, runs[i + 1].second);
    runs.erase(runs.begin() + static_cast<long>(i) + 1);
    --runs_;
  }
}

std::vector<MaskBox> DirtyCollector::Rects() const {
  std::vector<MaskBox> out;
  if (bounds_.empty()) return out;
  if (runs_ > kMaxDirtyRuns) {
    out.push_back(bounds_);
    return out;
  }
  out.reserve(runs_);
  for (int b : used_) {
    const Band& band = bands_[static_cast<size_t>(b)];
    // All runs of a band share its top and bottom, so a rectangle may cover pixels that did not
    // change but misses none that did.
    for (auto [x0, x1] : band.runs) out.push_back({x0, band.top, x1, band.bottom});
  }
  return out;
}

void DirtyCollector::Clear() {
  // Visiting only the used bands keeps the cost in line with what was drawn, not with the picture
  // height.
  for (int b : used_) bands_[static_cast<size_t>(b)].runs.clear();
  used_.clear();
  bounds_ = {};
  runs_ = 0;
}

// ---- sinks ------------------------------------------------------------------

class MaskRenderer::HardSink : public SpanSink {
 public:
  HardSink(MaskRenderer& r, Bitmap& work, const Bitmap& dst)
      : r_(r), work_(work), dst_(dst), bpp_(BytesPerPixel(work)) {}
  // Spans must be clipped and have x0 <= x1, since a negative length would turn into a huge
  // size_t. Both pictures are addressed with the work picture's pixel size, so they need the same
  // format.
  void Span(int y, int x0, int x1) override {
    std::memcpy(work_.row(y) + static_cast<size_t>(x0) * bpp_, dst_.row(y) + static_cast<size_t>(x0) * bpp_,
                static_cast<size_t>(x1 - x0) * bpp_);
    std::memset(r_.mask_.row(y) + x0, 0, static_cast<size_t>(x1 - x0));
    r_.dirty_.Add(y, x0, x1);
  }

 private:
  MaskRenderer& r_;
  Bitmap& work_;
  const Bitmap& dst_;
  int bpp_;
};

class MaskRenderer::GraySink : public SpanSink {
 public:
  explicit GraySink(MaskRenderer& r) : r_(r) {}
  uint8_t level = 0;
  void Span(int y, int x0, int x1) override {
    uint8_t* m = r_.mask_.row(y);
    // Taking the minimum means that overlapping shapes never move a pixel back towards the old
    // picture; a finished pixel stays at 0.
    for (int x = x0; x < x1; ++x) m[x] = std::min(m[x], level);
    r_.AddActive(y, x0, x1);
  }

 private:
  MaskRenderer& r_;
};

// ---- frames -----------------------------------------------------------------

void MaskRenderer::BeginHard(int width, int height, int mask_width) {
  smooth_ = false;
  width_ = width;
  height_ = height;
  mask_ = Bitmap(std::max(mask_width, width), height, platform::PixelFormat::pf8bit);
  for (int y = 0; y < height; ++y) std::memset(mask_.row(y), 1, mask_.stride());
  dirty_.Reset(width, height);
  active_.clear();
}

void MaskRenderer::BeginSmooth(int width, int height, int mask_width, const SmoothLevels& levels) {
  smooth_ = true;
  width_ = width;
  height_ = height;
  levels_ = levels;
  mask_ = Bitmap(std::max(mask_width, width), height, platform::PixelFormat::pf8bit);
  for (int y = 0; y < height; ++y) std::memset(mask_.row(y), 255, mask_.stride());
  dirty_.Reset(width, height);
  active_.assign(static_cast<size_t>(height), {});
  active_rows_.clear();
  // This flag mirrors membership in active_rows_, so AddActive lists a row once without searching.
  row_listed_.assign(static_cast<size_t>(height), 0);
}

void MaskRenderer::HardFrame(EffectShapes& shapes, int last, int current, Bitmap& work, const Bitmap& dst) {
  // Clearing at the start, not the end, leaves the rectangles readable until the next frame.
  dirty_.Clear();
  HardSink sink(*this, work, dst);
  shapes.Paint(sink, last, current);
}

void MaskRenderer::AddActive(int y, int x0, int x1) {
  auto& runs = active_[static_cast<size_t>(y)];
  if (!row_listed_[static_cast<size_t>(y)]) {
    row_listed_[static_cast<size_t>(y)] = 1;
    active_rows_.push_back(y);
  }
  // Shortcut for a span that starts inside the last run or right at its end; a run is never
  // followed by another here, so no merge is needed.
  if (!runs.empty() && x0 >= runs.back().first && x0 <= runs.back().second) {
    runs.back().second = std::max(runs.back().second, x1);
    return;
  }
  // Runs are sorted and disjoint; the one starting at or before x0 may
  // already hold the new pixels.
  auto it =
      std::upper_bound(runs.begin(), runs.end(), x0, [](int v, const std::pair<int, int>& r) { return v < r.first; });
  if (it != runs.begin()) {
    auto prev = it - 1;
    if (x0 <= prev->second) {
      if (x1 <= prev->second) return;
      prev->second = x1;
      it = prev;
    } else {
      it = runs.insert(it, {x0, x1});
    }
  } else {
    it = runs.insert(it, {x0, x1});
  }
  size_t i = static_cast<size_t>(it - runs.begin());
  // A grown run can swallow several followers: {2, 5} and {8, 12} with {4, 9} added first become
  // {2, 9} and {8, 12}, then {2, 12}.
  while (i + 1 < runs.size() && runs[i].second >= runs[i + 1].first) {
    runs[i].second = std::max(runs[i].second, runs[i + 1].second);
    runs.erase(runs.begin() + static_cast<long>(i) + 1);
  }
}

namespace {

// work = dst + (src - dst) * (m + 1) / 256 per channel, the division
// truncating toward zero. Written as dst + |src - dst| * f / 256 (or minus,
// when src is darker), the product fits 16 bits: 255 * 256 < 65536.
void Blend(uint8_t* w, const uint8_t* s, const uint8_t* d, const uint8_t* m, int x0, int x1, int bpp) {
  int x = x0;
#if defined(__SSE2__)
  if (bpp == 4) {
    const __m128i zero = _mm_setzero_si128();
    for (; x + 4 <= x1; x += 4) {
      const __m128i vs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * x));
      const __m128i vd = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + 4 * x));
      // Saturating subtraction leaves at least one of up and down at zero in each channel, giving
      // the absolute difference and its sign without 16-bit signed products.
      const __m128i up = _mm_subs_epu8(vs, vd);
      const __m128i down = _mm_subs_epu8(vd, vs);
      const short f0 = static_cast<short>(m[x] + 1), f1 = static_cast<short>(m[x + 1] + 1);
      const short f2 = static_cast<short>(m[x + 2] + 1), f3 = static_cast<short>(m[x + 3] + 1);
      const __m128i flo = _mm_set_epi16(f1, f1, f1, f1, f0, f0, f0, f0);
      const __m128i fhi = _mm_set_epi16(f3, f3, f3, f3, f2, f2, f2, f2);
      const __m128i dlo = _mm_unpacklo_epi8(vd, zero), dhi = _mm_unpackhi_epi8(vd, zero);
      // The shift must be logical, because a product such as 255 * 256 = 65280 would be negative
      // as a signed 16-bit value.
      const __m128i ulo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(up, zero), flo), 8);
      const __m128i uhi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(up, zero), fhi), 8);
      const __m128i nlo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(down, zero), flo), 8);
      const __m128i nhi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(down, zero), fhi), 8);
      const __m128i rlo = _mm_sub_epi16(_mm_add_epi16(dlo, ulo), nlo);
      const __m128i rhi = _mm_sub_epi16(_mm_add_epi16(dhi, uhi), nhi);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(w + 4 * x), _mm_packus_epi16(rlo, rhi));
    }
  }
#endif
  for (; x < x1; ++x) {
    // The + 1 makes both ends exact: level 255 gives factor 256 and returns src, level 0 gives
    // factor 1 and truncates to dst. With src 200, dst 100 and level 127 the result is 100 + 100 *
    // 128 / 256 = 150.
    const int f = m[x] + 1;
    for (int c = 0; c < bpp; ++c) {
      const int i = bpp * x + c;
      w[i] = static_cast<uint8_t>(d[i] + ((s[i] - d[i]) * f) / 256);
    }
  }
}

// Lowers every level but 255 (never painted) by dec, not below 0.
void Darken(uint8_t* m, int x0, int x1, int dec) {
  int x = x0;
#if defined(__SSE2__)
  const __m128i vdec = _mm_set1_epi8(static_cast<char>(dec));
  const __m128i full = _mm_set1_epi8(static_cast<char>(0xFF));
  for (; x + 16 <= x1; x += 16) {
    const __m128i g = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m + x));
    // The subtraction saturates at 0, and the OR puts back 255 where the pixel was unpainted.
    const __m128i r = _mm_or_si128(_mm_subs_epu8(g, vdec), _mm_cmpeq_epi8(g, full));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(m + x), r);
  }
#endif
  for (; x < x1; ++x) {
    const int g = m[x];
    if (g != 255) m[x] = static_cast<uint8_t>(g > dec ? g - dec : 0);
  }
}

// Appends to `kept` the runs of row pixels x0..x1 that still fade (level
// neither 0, finished, nor 255, not painted yet); runs less than a small
// gap apart stay one run.
void KeepFading(const uint8_t* m, int x0, int x1, std::vector<std::pair<int, int>>& kept) {
  int start = -1, end = -1;
  auto take = [&](int x) {
    // end is one past the last fading pixel, so x - end is the gap length. Pixels 0..9 and 40
    // leave a gap of 30 and become one run {0, 41}.
    if (start >= 0 && x - end > kActiveGap) {
      kept.push_back({start, end});
      start = -1;
    }
    if (start < 0) start = x;
    end = x + 1;
  };
  int x = x0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i full = _mm_set1_epi8(static_cast<char>(0xFF));
  for (; x + 16 <= x1; x += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m + x));
    const unsigned still =
        ~static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, zero), _mm_cmpeq_epi8(v, full)))) &
        0xFFFFu;
    if (still == 0) continue;
    if (still == 0xFFFFu) {
      take(x);
      end = x + 16;
      continue;
    }
    // Bits are taken from the lowest up because take expects x to increase.
    for (unsigned bits = still; bits; bits &= bits - 1) take(x + __builtin_ctz(bits));
  }
#endif
  for (; x < x1; ++x)
    if (static_cast<uint8_t>(m[x] + 1) > 1) take(x);
  if (start >= 0) kept.push_back({start, end});
}

}  // namespace

void MaskRenderer::SmoothFrame(EffectShapes& shapes, int t0, int last, int current, Bitmap& work, const Bitmap& src,
                               const Bitmap& dst) {
  dirty_.Clear();
  const int step = current - last;
  if (step <= 0) return;
  const SmoothLevels& v = levels_;
  // Darken what is fading.
  const int dec = std::min(step * v.s, v.hi);
  // This must come before the new shapes are painted: their levels already count the current
  // frame, and darkening them as well would age them twice.
  for (int y : active_rows_) {
    uint8_t* m = mask_.row(y);
    for (auto [x0, x1] : active_[static_cast<size_t>(y)]) Darken(m, x0, x1, dec);
  }
  // New shapes: the newest at hi, each older one s darker.
  if (last < t0) {
    GraySink sink(*this);
    shapes.PaintIndexes(sink, last, std::min(current, t0), [&](int i) {
      // With s = 8, hi = 247, last = 4 and current = 6, index 5 gets 239 and index 6 gets 247.
      // Index 4, if painted at 247 in frame 4, was just darkened by 16 to 231, so skipped frames
      // end at the same levels.
      const int level = v.hi - (current - i) * v.s;
      sink.level = static_cast<uint8_t>(level < v.lo ? 0 : level);
    });
  }
  // Blend, and keep only the runs that still fade.
  const int bpp = BytesPerPixel(work);
  std::vector<std::pair<int, int>> kept;
  size_t out = 0;
  for (size_t k = 0; k < active_rows_.size(); ++k) {
    const int y = active_rows_[k];
    auto& runs = active_[static_cast<size_t>(y)];
    const uint8_t* m = mask_.row(y);
    kept.clear();
    for (auto [x0, x1] : runs) {
      // Blending starts from src and dst each time, not from the previous result, so rounding does
      // not build up; src must stay unchanged during the fade.
      Blend(work.row(y), src.row(y), dst.row(y), m, x0, x1, bpp);
      dirty_.Add(y, x0, x1);
      // Runs are dropped only after the blend, because a pixel that has just reached 0 needs this
      // last write to show dst exactly.
      KeepFading(m, x0, x1, kept);
    }
    runs.swap(kept);
    if (runs.empty())
      row_listed_[static_cast<size_t>(y)] = 0;
    else
      active_rows_[out++] = y;
  }
  active_rows_.resize(out);
}

// Sums run lengths, so tolerated gap pixels are counted too and the result can exceed the number
// of pixels really fading.
int64_t MaskRenderer::ActivePixels() const {
  int64_t n = 0;
  for (int y : active_rows_)
    for (auto [x0, x1] : active_[static_cast<size_t>(y)]) n += x1 - x0;
  return n;
}

}  // namespace diascope
