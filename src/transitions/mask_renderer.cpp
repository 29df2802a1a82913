#include "transitions/mask_renderer.h"

#include <algorithm>
#include <cstring>
#include <tuple>
#include <utility>

#include "transitions/pixel_ops.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace diascope {

using platform::Bitmap;

namespace {
constexpr int kBandShift = 4;           // bands of 16 rows
constexpr int kMergeGap = 32;           // runs closer than this become one rectangle
constexpr size_t kMaxDirtyRuns = 4096;  // beyond this the bounding box is cheaper
// Rows a smooth frame's blend asks the memory for ahead of the row it
// blends: fading runs lie a row apart, too far for the processor to guess.
constexpr int kAhead = 4;
// Only a run's first bytes: the processor follows a longer run on its own.
constexpr int kAheadBytes = 256;
// The least gap: the pixels of one 16-pixel block always share a run.
constexpr int kLeastGap = 16;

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

// Paints each run at its index's level, a pixel keeping the darker of its
// level and the run's. The runs a row brings that lie within the fading
// runs' gap of each other enter the fading runs as one: those runs join
// across such gaps anyway, so the result is the same with fewer updates.
class MaskRenderer::GraySink : public RowSink {
 public:
  // Levels of indexes first, first + 1, ...
  GraySink(MaskRenderer& r, int first, std::vector<uint8_t> levels)
      : r_(r), first_(first), levels_(std::move(levels)) {}
  void Row(int y, const IndexedRun* runs, size_t n) override {
    uint8_t* m = r_.mask_.row(y);
    int p0 = runs[0].x0, p1 = runs[0].x1;
    for (size_t k = 0; k < n; ++k) {
      const IndexedRun& run = runs[k];
      const uint8_t level = levels_[static_cast<size_t>(run.index - first_)];
      for (int x = run.x0; x < run.x1; ++x) m[x] = std::min(m[x], level);
      if (run.x0 <= p1 + r_.gap_ && run.x1 + r_.gap_ >= p0) {
        p0 = std::min(p0, run.x0);
        p1 = std::max(p1, run.x1);
      } else {
        r_.AddActive(y, p0, p1);
        p0 = run.x0;
        p1 = run.x1;
      }
    }
    r_.AddActive(y, p0, p1);
  }
  // The pixels fade as one run: blending one that does not fade changes
  // nothing.
  void Lowest(int y, int x0, int x1, const int* index) override {
    uint8_t* m = r_.mask_.row(y);
    const size_t n = levels_.size();
    for (int x = x0; x < x1; ++x) {
      const size_t k = static_cast<size_t>(static_cast<unsigned>(index[x - x0] - first_));
      const uint8_t level = k < n ? levels_[k] : 255;
      m[x] = std::min(m[x], level);
    }
    r_.AddActive(y, x0, x1);
  }
  // Each row keeps the run its columns have reached until a column lies
  // beyond the gap, as a row's runs are joined.
  void Column(int x, int y0, int y1, int index) override {
    const uint8_t level = levels_[static_cast<size_t>(index - first_)];
    for (int y = y0; y < y1; ++y) {
      uint8_t& m = r_.mask_.row(y)[x];
      m = std::min(m, level);
      auto& [p0, p1] = r_.pending_[static_cast<size_t>(y)];
      if (p1 >= 0 && x <= p1 + r_.gap_) {
        p1 = std::max(p1, x + 1);
        continue;
      }
      if (p1 >= 0) r_.joining_[static_cast<size_t>(y)].push_back({p0, p1});
      p0 = x;
      p1 = x + 1;
    }
  }
  // The rows' new runs come sorted, so each row's join is one merge.
  void EndColumns(int top, int bottom) override {
    for (int y = std::max(top, 0); y < std::min(bottom, r_.height_); ++y) {
      auto& [p0, p1] = r_.pending_[static_cast<size_t>(y)];
      auto& joining = r_.joining_[static_cast<size_t>(y)];
      if (p1 >= 0) joining.push_back({p0, p1});
      p1 = -1;
      if (joining.empty()) continue;
      r_.JoinActive(y, joining);
      joining.clear();
    }
  }

 private:
  MaskRenderer& r_;
  int first_;
  std::vector<uint8_t> levels_;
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
  changed_.clear();
  fading_ = 0;
}

void MaskRenderer::BeginSmooth(int width, int height, int mask_width, const SmoothLevels& levels, int gap) {
  smooth_ = true;
  gap_ = std::max(gap, kLeastGap);
  width_ = width;
  height_ = height;
  levels_ = levels;
  mask_ = Bitmap(std::max(mask_width, width), height, platform::PixelFormat::pf8bit);
  for (int y = 0; y < height; ++y) std::memset(mask_.row(y), 255, mask_.stride());
  dirty_.Reset(width, height);
  active_.assign(static_cast<size_t>(height), {});
  changed_.assign(static_cast<size_t>(height), {});
  joining_.assign(static_cast<size_t>(height), {});
  pending_.assign(static_cast<size_t>(height), {0, -1});
  fading_ = 0;
  fading_top_ = height;
  fading_bottom_ = 0;
}

void MaskRenderer::HardFrame(EffectShapes& shapes, int last, int current, Bitmap& work, const Bitmap& dst) {
  // Clearing at the start, not the end, leaves the rectangles readable until the next frame.
  dirty_.Clear();
  HardSink sink(*this, work, dst);
  shapes.Paint(sink, last, current);
}

void MaskRenderer::JoinActive(int y, const std::vector<std::pair<int, int>>& runs) {
  auto& have = active_[static_cast<size_t>(y)];
  // Each thread builds its joins in a vector of its own, kept for the next.
  static thread_local std::vector<std::pair<int, int>> joined;
  joined.clear();
  size_t i = 0, j = 0;
  while (i < have.size() || j < runs.size()) {
    const bool old = j == runs.size() || (i < have.size() && have[i].first <= runs[j].first);
    const std::pair<int, int> run = old ? have[i++] : runs[j++];
    if (!joined.empty() && run.first <= joined.back().second + gap_) {
      joined.back().second = std::max(joined.back().second, run.second);
    } else {
      joined.push_back(run);
    }
  }
  have.swap(joined);
}

void MaskRenderer::AddActive(int y, int x0, int x1) {
  auto& runs = active_[static_cast<size_t>(y)];
  // Runs are sorted, and runs less than a small gap apart are one: blending
  // a finished pixel again changes nothing, and the changed area joins runs
  // that close into one rectangle anyway. Shapes mostly arrive left to right
  // next to what the row holds, extending or following its last run.
  if (!runs.empty() && x0 >= runs.back().first) {
    if (x0 <= runs.back().second + gap_) {
      runs.back().second = std::max(runs.back().second, x1);
    } else {
      runs.push_back({x0, x1});
    }
    return;
  }
  // The runs the new one reaches (within the gap) become one, in one go.
  auto first =
      std::upper_bound(runs.begin(), runs.end(), x0, [](int v, const std::pair<int, int>& r) { return v < r.first; });
  if (first != runs.begin() && x0 <= (first - 1)->second + gap_) --first;
  auto end = first;
  while (end != runs.end() && end->first <= x1 + gap_) ++end;
  if (first == end) {
    runs.insert(first, {x0, x1});
    return;
  }
  first->first = std::min(first->first, x0);
  first->second = std::max({first->second, (end - 1)->second, x1});
  runs.erase(first + 1, end);
}

namespace {

// work = dst + (src - dst) * (m + 1) / 256 per channel, the division
// truncating toward zero: dst moves toward src by |src - dst| * f / 256
// rounded down, f = m + 1, which never overshoots src.
void BlendScalar(uint8_t* w, const uint8_t* s, const uint8_t* d, const uint8_t* m, int x0, int x1, int bpp) {
  for (int x = x0; x < x1; ++x) {
    const int f = m[x] + 1;
    for (int c = 0; c < bpp; ++c) {
      const int i = bpp * x + c;
      w[i] = static_cast<uint8_t>(d[i] + ((s[i] - d[i]) * f) / 256);
    }
  }
}

// The vector forms take one product a pixel channel: the distance
// a = |src - dst| as a byte, shifted into the high byte of a 16-bit lane,
// times f, keeping the high half, is a * f / 256 rounded down (the step p,
// at most a). The step then goes up where src is brighter and down where it
// is darker: p limited by the saturated differences src - dst and dst - src
// is p on one side and 0 on the other.
#if defined(__SSE2__)
void BlendSse2(uint8_t* w, const uint8_t* s, const uint8_t* d, const uint8_t* m, int x0, int x1, int bpp) {
  int x = x0;
  if (bpp == 4) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i one = _mm_set1_epi16(1);
    for (; x + 4 <= x1; x += 4) {
      const __m128i vs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * x));
      const __m128i vd = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + 4 * x));
      const __m128i up = _mm_subs_epu8(vs, vd);
      const __m128i down = _mm_subs_epu8(vd, vs);
      const __m128i a = _mm_or_si128(up, down);
      // The four levels, each widened to the four channels of its pixel.
      uint32_t levels;
      std::memcpy(&levels, m + x, 4);
      const __m128i f = _mm_add_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(levels)), zero), one);
      const __m128i pairs = _mm_unpacklo_epi16(f, f);
      const __m128i flo = _mm_unpacklo_epi32(pairs, pairs), fhi = _mm_unpackhi_epi32(pairs, pairs);
      const __m128i plo = _mm_mulhi_epu16(_mm_unpacklo_epi8(zero, a), flo);
      const __m128i phi = _mm_mulhi_epu16(_mm_unpackhi_epi8(zero, a), fhi);
      const __m128i p = _mm_packus_epi16(plo, phi);
      const __m128i r = _mm_sub_epi8(_mm_add_epi8(vd, _mm_min_epu8(p, up)), _mm_min_epu8(p, down));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(w + 4 * x), r);
    }
  }
  BlendScalar(w, s, d, m, x, x1, bpp);
}
#endif

#if defined(__x86_64__) || defined(__i386__)
// Eight pixels a step. The unpacks work within 128-bit lanes (pixels 0-3
// in the low lane, 4-7 in the high one), and so does the byte shuffle that
// spreads each level over its pixel's channels.
__attribute__((target("avx2"))) void BlendAvx2(uint8_t* w, const uint8_t* s, const uint8_t* d, const uint8_t* m, int x0,
                                               int x1, int bpp) {
  int x = x0;
  if (bpp == 4) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i one = _mm256_set1_epi16(1);
    constexpr char z = static_cast<char>(0x80);  // a zero byte from the shuffle
    const __m256i spread_lo = _mm256_setr_epi8(0, z, 0, z, 0, z, 0, z, 1, z, 1, z, 1, z, 1, z,  //
                                               4, z, 4, z, 4, z, 4, z, 5, z, 5, z, 5, z, 5, z);
    const __m256i spread_hi = _mm256_setr_epi8(2, z, 2, z, 2, z, 2, z, 3, z, 3, z, 3, z, 3, z,  //
                                               6, z, 6, z, 6, z, 6, z, 7, z, 7, z, 7, z, 7, z);
    for (; x + 8 <= x1; x += 8) {
      const __m256i vs = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 4 * x));
      const __m256i vd = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + 4 * x));
      const __m256i up = _mm256_subs_epu8(vs, vd);
      const __m256i down = _mm256_subs_epu8(vd, vs);
      const __m256i a = _mm256_or_si256(up, down);
      int64_t levels;
      std::memcpy(&levels, m + x, 8);
      const __m256i lv = _mm256_set1_epi64x(levels);
      const __m256i flo = _mm256_add_epi16(_mm256_shuffle_epi8(lv, spread_lo), one);
      const __m256i fhi = _mm256_add_epi16(_mm256_shuffle_epi8(lv, spread_hi), one);
      const __m256i plo = _mm256_mulhi_epu16(_mm256_unpacklo_epi8(zero, a), flo);
      const __m256i phi = _mm256_mulhi_epu16(_mm256_unpackhi_epi8(zero, a), fhi);
      const __m256i p = _mm256_packus_epi16(plo, phi);
      const __m256i r = _mm256_sub_epi8(_mm256_add_epi8(vd, _mm256_min_epu8(p, up)), _mm256_min_epu8(p, down));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(w + 4 * x), r);
    }
  }
#if defined(__SSE2__)
  BlendSse2(w, s, d, m, x, x1, bpp);
#else
  BlendScalar(w, s, d, m, x, x1, bpp);
#endif
}
#endif

// GCC 12 takes the undefined lanes its AVX-512 intrinsics start from for
// uninitialised values; every lane here is written.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#if defined(__x86_64__) || defined(__i386__)
// One step of sixteen pixels, the same way within each of the four 128-bit
// lanes: the levels are widened to one 32-bit lane a pixel first, so each
// 128-bit lane holds the levels of its own four pixels.
__attribute__((target("avx512f,avx512bw"))) inline __m512i FadeStep512(__m512i vs, __m512i vd, __m128i levels) {
  const __m512i zero = _mm512_setzero_si512();
  const __m512i one = _mm512_set1_epi16(1);
  constexpr char z = static_cast<char>(0x80);
  const __m512i spread_lo = _mm512_broadcast_i32x4(_mm_setr_epi8(0, z, 0, z, 0, z, 0, z, 4, z, 4, z, 4, z, 4, z));
  const __m512i spread_hi = _mm512_broadcast_i32x4(_mm_setr_epi8(8, z, 8, z, 8, z, 8, z, 12, z, 12, z, 12, z, 12, z));
  const __m512i up = _mm512_subs_epu8(vs, vd);
  const __m512i down = _mm512_subs_epu8(vd, vs);
  const __m512i a = _mm512_or_si512(up, down);
  const __m512i lv = _mm512_cvtepu8_epi32(levels);
  const __m512i flo = _mm512_add_epi16(_mm512_shuffle_epi8(lv, spread_lo), one);
  const __m512i fhi = _mm512_add_epi16(_mm512_shuffle_epi8(lv, spread_hi), one);
  const __m512i plo = _mm512_mulhi_epu16(_mm512_unpacklo_epi8(zero, a), flo);
  const __m512i phi = _mm512_mulhi_epu16(_mm512_unpackhi_epi8(zero, a), fhi);
  const __m512i p = _mm512_packus_epi16(plo, phi);
  return _mm512_sub_epi8(_mm512_add_epi8(vd, _mm512_min_epu8(p, up)), _mm512_min_epu8(p, down));
}

// Pixels x <= p < x + n (n < 16), loading and storing only those.
__attribute__((target("avx512f,avx512bw,avx512vl"))) inline void FadePart512(uint8_t* w, const uint8_t* s,
                                                                             const uint8_t* d, const uint8_t* m, int x,
                                                                             int n) {
  const __mmask16 k = static_cast<__mmask16>((1u << n) - 1);
  _mm512_mask_storeu_epi32(w + 4 * x, k,
                           FadeStep512(_mm512_maskz_loadu_epi32(k, s + 4 * x), _mm512_maskz_loadu_epi32(k, d + 4 * x),
                                       _mm_maskz_loadu_epi8(k, m + x)));
}

// Sixteen pixels a step; the last, shorter step loads and stores only the
// run's own pixels. Streaming, the steps between the target's first and
// last line boundary go to memory without reading the lines first.
template <bool kStream>
__attribute__((target("avx512f,avx512bw,avx512vl"))) void BlendAvx512T(uint8_t* w, const uint8_t* s, const uint8_t* d,
                                                                       const uint8_t* m, int x0, int x1, int bpp) {
  if (bpp != 4) {
    BlendScalar(w, s, d, m, x0, x1, bpp);
    return;
  }
  int x = x0;
  if (kStream && x1 - x0 >= 32 && (reinterpret_cast<uintptr_t>(w) & 3) == 0) {
    const int head = static_cast<int>((64 - (reinterpret_cast<uintptr_t>(w + 4 * x) & 63)) & 63) / 4;
    if (head > 0) FadePart512(w, s, d, m, x, head);
    for (x += head; x + 16 <= x1; x += 16)
      _mm512_stream_si512(reinterpret_cast<__m512i*>(w + 4 * x),
                          FadeStep512(_mm512_loadu_si512(s + 4 * x), _mm512_loadu_si512(d + 4 * x),
                                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(m + x))));
  }
  for (; x + 16 <= x1; x += 16)
    _mm512_storeu_si512(w + 4 * x, FadeStep512(_mm512_loadu_si512(s + 4 * x), _mm512_loadu_si512(d + 4 * x),
                                               _mm_loadu_si128(reinterpret_cast<const __m128i*>(m + x))));
  if (x < x1) FadePart512(w, s, d, m, x, x1 - x);
}

void BlendAvx512(uint8_t* w, const uint8_t* s, const uint8_t* d, const uint8_t* m, int x0, int x1, int bpp) {
  BlendAvx512T<false>(w, s, d, m, x0, x1, bpp);
}
void BlendAvx512Stream(uint8_t* w, const uint8_t* s, const uint8_t* d, const uint8_t* m, int x0, int x1, int bpp) {
  BlendAvx512T<true>(w, s, d, m, x0, x1, bpp);
}
#endif

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

using BlendRun = void (*)(uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, int, int, int);

// Lowers every level but 255 (never painted) by dec, not below 0.
void DarkenPlain(uint8_t* m, int x0, int x1, int dec) {
  for (int x = x0; x < x1; ++x) {
    const int g = m[x];
    if (g != 255) m[x] = static_cast<uint8_t>(g > dec ? g - dec : 0);
  }
}

#if defined(__SSE2__)
void DarkenSse2(uint8_t* m, int x0, int x1, int dec) {
  int x = x0;
  const __m128i vdec = _mm_set1_epi8(static_cast<char>(dec));
  const __m128i full = _mm_set1_epi8(static_cast<char>(0xFF));
  for (; x + 16 <= x1; x += 16) {
    const __m128i g = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m + x));
    const __m128i r = _mm_or_si128(_mm_subs_epu8(g, vdec), _mm_cmpeq_epi8(g, full));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(m + x), r);
  }
  DarkenPlain(m, x, x1, dec);
}
#endif

// Collects the runs of a row that still fade (level neither 0, finished,
// nor 255, not painted yet), left to right; runs at most the gap apart stay
// one run.
class KeptRuns {
 public:
  KeptRuns(std::vector<std::pair<int, int>>& kept, int gap) : kept_(kept), gap_(gap) {}
  void Pixel(int x) {
    if (start_ >= 0 && x - end_ > gap_) {
      kept_.push_back({start_, end_});
      start_ = -1;
    }
    if (start_ < 0) start_ = x;
    end_ = x + 1;
  }
  // Sixteen pixels from x, bit i set where pixel x + i still fades. They lie
  // closer than the gap: only the first can start a run, and the last ends
  // it.
  void Block(int x, unsigned still) {
    if (still == 0) return;
    Pixel(x + __builtin_ctz(still));
    end_ = x + 32 - __builtin_clz(still);
  }
  // Pixels x0 <= x < x1, all still fading.
  void All(int x0, int x1) {
    Pixel(x0);
    end_ = x1;
  }
  void Finish() {
    if (start_ >= 0) kept_.push_back({start_, end_});
  }

 private:
  std::vector<std::pair<int, int>>& kept_;
  const int gap_;
  int start_ = -1, end_ = -1;
};

void KeepFadingPlain(const uint8_t* m, int x0, int x1, int gap, std::vector<std::pair<int, int>>& kept) {
  KeptRuns runs(kept, gap);
  for (int x = x0; x < x1; ++x)
    if (static_cast<uint8_t>(m[x] + 1) > 1) runs.Pixel(x);
  runs.Finish();
}

#if defined(__SSE2__)
void KeepFadingSse2(const uint8_t* m, int x0, int x1, int gap, std::vector<std::pair<int, int>>& kept) {
  KeptRuns runs(kept, gap);
  int x = x0;
  const __m128i zero = _mm_setzero_si128();
  const __m128i full = _mm_set1_epi8(static_cast<char>(0xFF));
  for (; x + 16 <= x1; x += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m + x));
    runs.Block(
        x, ~static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, zero), _mm_cmpeq_epi8(v, full)))) &
               0xFFFFu);
  }
  for (; x < x1; ++x)
    if (static_cast<uint8_t>(m[x] + 1) > 1) runs.Pixel(x);
  runs.Finish();
}
#endif

#if defined(__x86_64__) || defined(__i386__)
// Sixteen bytes a step are few for rows of long runs: these take 64, the
// last, shorter step masked to the run's own bytes.
__attribute__((target("avx512f,avx512bw,bmi2"))) void DarkenAvx512(uint8_t* m, int x0, int x1, int dec) {
  const __m512i vdec = _mm512_set1_epi8(static_cast<char>(dec));
  const __m512i full = _mm512_set1_epi8(static_cast<char>(0xFF));
  for (int x = x0; x < x1; x += 64) {
    const __mmask64 k = x1 - x >= 64 ? ~__mmask64{0} : _bzhi_u64(~uint64_t{0}, static_cast<unsigned>(x1 - x));
    const __m512i g = _mm512_maskz_loadu_epi8(k, m + x);
    const __mmask64 never = _mm512_cmpeq_epi8_mask(g, full);
    _mm512_mask_storeu_epi8(m + x, k & ~never, _mm512_subs_epu8(g, vdec));
  }
}

__attribute__((target("avx512f,avx512bw,bmi2,popcnt"))) void KeepFadingAvx512(const uint8_t* m, int x0, int x1, int gap,
                                                                              std::vector<std::pair<int, int>>& kept) {
  KeptRuns runs(kept, gap);
  const __m512i zero = _mm512_setzero_si512();
  const __m512i full = _mm512_set1_epi8(static_cast<char>(0xFF));
  for (int x = x0; x < x1; x += 64) {
    const bool whole = x1 - x >= 64;
    const __mmask64 k = whole ? ~__mmask64{0} : _bzhi_u64(~uint64_t{0}, static_cast<unsigned>(x1 - x));
    const __m512i v = _mm512_maskz_loadu_epi8(k, m + x);
    const uint64_t still = k & ~(_mm512_cmpeq_epi8_mask(v, zero) | _mm512_cmpeq_epi8_mask(v, full));
    if (still == 0) continue;
    if (whole && still == ~uint64_t{0}) {
      runs.All(x, x + 64);
      continue;
    }
    // Between the first and the last fading pixel, a gap of more than the
    // joining gap splits the block's pixels; without one they are one run
    // (always, for a gap wider than a block can hold).
    const int lowest = __builtin_ctzll(still), highest = 63 - __builtin_clzll(still);
    uint64_t gaps = 0;
    if (gap < 62) {
      gaps = ~still & (~uint64_t{0} >> (63 - highest)) & (~uint64_t{0} << lowest);
      // A gap too long to join needs more clear pixels than the gap: most
      // blocks have fewer, and skip the search for one.
      if (__builtin_popcountll(gaps) <= gap) gaps = 0;
      // Keep the bits that start gap + 1 gap pixels in a row.
      for (int have = 1; gaps != 0 && have <= gap;) {
        const int k = std::min(have, gap + 1 - have);
        gaps &= gaps >> k;
        have += k;
      }
    }
    if (gaps == 0) {
      runs.All(x + lowest, x + highest + 1);
      continue;
    }
    for (int c = 0; c < 4; ++c) runs.Block(x + 16 * c, static_cast<unsigned>(still >> (16 * c)) & 0xFFFFu);
  }
  runs.Finish();
}
#endif

using DarkenRun = void (*)(uint8_t*, int, int, int);
using KeepRun = void (*)(const uint8_t*, int, int, int, std::vector<std::pair<int, int>>&);

// The routines of a path: its blend, and its darkening and fading runs (the
// widest of those it has; AVX2 has none of its own); none where this build
// or processor lacks the path.
struct FadeRoutines {
  BlendRun blend = nullptr;
  DarkenRun darken = nullptr;
  KeepRun keep = nullptr;
};

FadeRoutines RoutinesOf(FadeBlendPath path) {
#if defined(__SSE2__)
  [[maybe_unused]] const DarkenRun darken16 = DarkenSse2;
  [[maybe_unused]] const KeepRun keep16 = KeepFadingSse2;
#else
  [[maybe_unused]] const DarkenRun darken16 = DarkenPlain;
  [[maybe_unused]] const KeepRun keep16 = KeepFadingPlain;
#endif
  switch (path) {
#if defined(__x86_64__) || defined(__i386__)
    case FadeBlendPath::avx512:
    case FadeBlendPath::avx512_stream: {
      if (!__builtin_cpu_supports("avx512bw") || !__builtin_cpu_supports("avx512vl")) return {};
      // The 64-level steps also count and shift bits (BMI2, POPCNT).
      const bool bit_ops = __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
      return {path == FadeBlendPath::avx512 ? BlendAvx512 : BlendAvx512Stream, bit_ops ? DarkenAvx512 : darken16,
              bit_ops ? KeepFadingAvx512 : keep16};
    }
    case FadeBlendPath::avx2:
      if (!__builtin_cpu_supports("avx2")) return {};
      return {BlendAvx2, darken16, keep16};
#else
    case FadeBlendPath::avx512:
    case FadeBlendPath::avx512_stream:
    case FadeBlendPath::avx2: return {};
#endif
#if defined(__SSE2__)
    case FadeBlendPath::sse2: return {BlendSse2, darken16, keep16};
#else
    case FadeBlendPath::sse2: return {};
#endif
    case FadeBlendPath::plain: return {BlendScalar, DarkenPlain, KeepFadingPlain};
  }
  return {};
}

// The path a frame uses: the widest that runs here.
FadeBlendPath WidestPath() {
  for (FadeBlendPath path : {FadeBlendPath::avx512, FadeBlendPath::avx2, FadeBlendPath::sse2})
    if (RoutinesOf(path).blend) return path;
  return FadeBlendPath::plain;
}

}  // namespace

bool FadeBlendPathRuns(FadeBlendPath path) { return RoutinesOf(path).blend != nullptr; }

void BlendFadingRun(FadeBlendPath path, uint8_t* out, const uint8_t* src, const uint8_t* dst, const uint8_t* mask,
                    int x0, int x1, int bpp) {
  if (BlendRun run = RoutinesOf(path).blend) run(out, src, dst, mask, x0, x1, bpp);
}

void DarkenFadingRun(FadeBlendPath path, uint8_t* mask, int x0, int x1, int dec) {
  if (DarkenRun run = RoutinesOf(path).darken) run(mask, x0, x1, dec);
}

void KeepFadingRuns(FadeBlendPath path, const uint8_t* mask, int x0, int x1, int gap,
                    std::vector<std::pair<int, int>>& kept) {
  if (KeepRun run = RoutinesOf(path).keep) run(mask, x0, x1, std::max(gap, kLeastGap), kept);
}

void MaskRenderer::SmoothFrame(EffectShapes& shapes, int t0, int last, int current, Bitmap& target, const Bitmap& src,
                               const Bitmap& dst, RowPool* pool) {
  dirty_.Clear();
  const int step = current - last;
  if (step <= 0) return;
  static const FadeBlendPath path = WidestPath();
  static const FadeRoutines routines = RoutinesOf(path);
  static const BlendRun streamed =
      path == FadeBlendPath::avx512 ? RoutinesOf(FadeBlendPath::avx512_stream).blend : routines.blend;
  const SmoothLevels& v = levels_;
  const int dec = std::min(step * v.s, v.hi);
  // New shapes: the newest at hi, each older one s darker.
  const bool painting = last < t0;
  const int upto = std::min(current, t0);
  std::vector<uint8_t> levels;
  for (int i = last + 1; painting && i <= upto; ++i) {
    const int level = v.hi - (current - i) * v.s;
    levels.push_back(static_cast<uint8_t>(level < v.lo ? 0 : level));
  }
  GraySink sink(*this, last + 1, std::move(levels));
  // What earlier frames painted darkens before the new shapes go on top.
  auto darken = [&](int first, int end) {
    for (int y = first; y < end; ++y) {
      uint8_t* m = mask_.row(y);
      for (auto [x0, x1] : active_[static_cast<size_t>(y)]) routines.darken(m, x0, x1, dec);
    }
  };
  // Shapes that paint a band of rows on their own are painted band by band
  // with the rest of the frame; the others all at once first.
  const bool banded = painting && shapes.PaintsRowBands();
  // The rows with anything to do: those still fading and those painted now
  // (all of them after painting all at once), so bands share out work, not
  // empty rows.
  int top = fading_top_, bottom = fading_bottom_;
  int paint_top = 0, paint_bottom = 0;
  if (banded) {
    std::tie(paint_top, paint_bottom) = shapes.PrepareRowBands(last, upto);
    if (paint_top < paint_bottom) {
      top = std::min(top, paint_top);
      bottom = std::max(bottom, paint_bottom);
    }
  } else if (painting) {
    darken(0, height_);
    shapes.PaintRows(sink, last, upto);
    top = 0;
    bottom = height_;
  }
  top = std::max(top, 0);
  bottom = std::min(bottom, height_);
  // Every row on its own: darken, paint, then blend the fading runs (which
  // are the area the frame changes) and keep only the runs that still fade.
  const int bpp = BytesPerPixel(target);
  // The target may be narrower than the mask (a surface is not rounded up).
  const int right = target.width();
  // A fading area whose pixels (both pictures' and the target's) would not
  // stay in the caches from frame to frame streams its stores; the last
  // frame's fading tells.
  const bool streaming = streamed != routines.blend && static_cast<size_t>(fading_ * bpp * 3) >= kStreamingFrameBytes;
  const BlendRun run = streaming ? streamed : routines.blend;
  // Bands share out the work, not the rows: the fading gathers along a
  // front or a ring. A row's work is its fading pixels, and what painting
  // a row of a band costs.
  std::vector<int> work(static_cast<size_t>(std::max(bottom - top, 0)));
  if (pool) {
    const int paint_work = banded ? shapes.BandRowWork() : 0;
    for (int y = top; y < bottom; ++y) {
      int& w = work[static_cast<size_t>(y - top)];
      for (auto [x0, x1] : active_[static_cast<size_t>(y)]) w += x1 - x0;
      if (y >= paint_top && y < paint_bottom) w += paint_work;
    }
  }
  ForWorkBands(pool, work, [&](int first, int end) {
    first += top;
    end += top;
    if (banded || !painting) darken(first, end);
    if (banded) shapes.PaintRowBand(sink, first, end);
    std::vector<std::pair<int, int>> kept;
    for (int y = first; y < end; ++y) {
      if (y + kAhead < end) {
        const size_t ya = static_cast<size_t>(y + kAhead);
        const uint8_t *s = src.row(ya), *d = dst.row(ya), *t = target.row(ya);
        for (auto [x0, x1] : active_[ya]) {
          const int bytes = std::min(bpp * (std::min(x1, right) - x0), kAheadBytes);
          for (int k = bpp * x0, e = k + bytes; k < e; k += 64) {
            __builtin_prefetch(s + k);
            __builtin_prefetch(d + k);
            __builtin_prefetch(t + k, 1);
          }
        }
      }
      auto& runs = active_[static_cast<size_t>(y)];
      if (runs.empty()) continue;
      const uint8_t* m = mask_.row(y);
      kept.clear();
      for (auto [x0, x1] : runs) {
        run(target.row(y), src.row(y), dst.row(y), m, x0, std::min(x1, right), bpp);
        routines.keep(m, x0, x1, gap_, kept);
      }
      changed_[static_cast<size_t>(y)].swap(runs);
      runs.swap(kept);
    }
#if defined(__x86_64__) || defined(__i386__)
    // Each band's streaming stores are ordered before it ends.
    if (streaming) _mm_sfence();
#endif
  });
  fading_ = 0;
  fading_top_ = height_;
  fading_bottom_ = 0;
  for (int y = top; y < bottom; ++y) {
    auto& changed = changed_[static_cast<size_t>(y)];
    for (auto [x0, x1] : changed) dirty_.Add(y, x0, x1);
    changed.clear();
    const auto& runs = active_[static_cast<size_t>(y)];
    if (runs.empty()) continue;
    fading_top_ = std::min(fading_top_, y);
    fading_bottom_ = y + 1;
    for (auto [x0, x1] : runs) fading_ += x1 - x0;
  }
}

int64_t MaskRenderer::ActivePixels() const { return fading_; }

}  // namespace diascope
