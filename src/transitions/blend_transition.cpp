#include "transitions/blend_transition.h"

#include <algorithm>

#include "platform/graphics/display_settings.h"
#include "transitions/dissolve_pattern.h"
#include "transitions/pixel_ops.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace diascope {

using platform::Bitmap;

namespace {
constexpr int kTrueColourFrames = 255;
constexpr int kHighColourFrames = 32;
constexpr int kPaletteFrames = 64;
}  // namespace

// Depths above 8 other than 15 and 16 get the 255 frames of a byte blend. The 32 of high colour
// match BlendFrame16, whose weight grows by 8 of 256 per frame.
int BlendFrameCount(int display_bits) {
  if (display_bits <= 8) return kPaletteFrames;
  if (display_bits == 15 || display_bits == 16) return kHighColourFrames;
  return kTrueColourFrames;
}

namespace {

// One row: out = (s * (256 - k) + d * k) >> 8 per byte.
void BlendRowScalar(uint8_t* out, const uint8_t* s, const uint8_t* d, size_t bytes, uint16_t ks, uint16_t kd) {
  for (size_t i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>((s[i] * ks + d[i] * kd) >> 8);
}

#if defined(__x86_64__) || defined(__i386__)
// The same value as src + floor((dst - src) * k / 256), with one product a
// channel: the difference (within +-255) shifted up 7 bits times 2k (at most
// 510) fits 16-bit lanes, and the high half of the product is the floor of
// (dst - src) * k / 256, rounding down on the falling side too.
template <bool kStream>
__attribute__((target("avx2"))) void BlendRowAvx2(uint8_t* out, const uint8_t* s, const uint8_t* d, size_t bytes,
                                                  uint16_t ks, uint16_t kd) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i k2 = _mm256_set1_epi16(static_cast<short>(2 * kd));
  // Streaming stores (for frames too large to stay in the caches with both
  // pictures, read back only by the paint) start at a 32-byte boundary of
  // the target.
  size_t i = 0;
  if (kStream) {
    while (i < bytes && (reinterpret_cast<uintptr_t>(out + i) & 31) != 0) ++i;
    BlendRowScalar(out, s, d, i, ks, kd);
  }
  for (; i + 32 <= bytes; i += 32) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
    const __m256i alo = _mm256_unpacklo_epi8(a, zero), ahi = _mm256_unpackhi_epi8(a, zero);
    const __m256i dlo = _mm256_slli_epi16(_mm256_sub_epi16(_mm256_unpacklo_epi8(b, zero), alo), 7);
    const __m256i dhi = _mm256_slli_epi16(_mm256_sub_epi16(_mm256_unpackhi_epi8(b, zero), ahi), 7);
    // The unpacks and the pack both work within 128-bit lanes, so the
    // bytes come back in their own order.
    const __m256i r = _mm256_packus_epi16(_mm256_add_epi16(alo, _mm256_mulhi_epi16(dlo, k2)),
                                          _mm256_add_epi16(ahi, _mm256_mulhi_epi16(dhi, k2)));
    if (kStream) {
      _mm256_stream_si256(reinterpret_cast<__m256i*>(out + i), r);
    } else {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), r);
    }
  }
  BlendRowScalar(out + i, s + i, d + i, bytes - i, ks, kd);
}
#endif

#if defined(__SSE2__)
void BlendRowSse2(uint8_t* out, const uint8_t* s, const uint8_t* d, size_t bytes, uint16_t ks, uint16_t kd) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i vs = _mm_set1_epi16(static_cast<short>(ks)), vd = _mm_set1_epi16(static_cast<short>(kd));
  size_t i = 0;
  for (; i + 16 <= bytes; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
    __m128i lo =
        _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), vs), _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), vd));
    __m128i hi =
        _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), vs), _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), vd));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                     _mm_packus_epi16(_mm_srli_epi16(lo, 8), _mm_srli_epi16(hi, 8)));
  }
  BlendRowScalar(out + i, s + i, d + i, bytes - i, ks, kd);
}
#endif

using BlendRow = void (*)(uint8_t*, const uint8_t*, const uint8_t*, size_t, uint16_t, uint16_t);

// The widest routine the processor runs; without packed integers, the
// plain one.
BlendRow ChooseBlendRow(size_t picture_bytes) {
  if (!platform::has_packed_integers()) return BlendRowScalar;
#if defined(__x86_64__) || defined(__i386__)
  if (__builtin_cpu_supports("avx2"))
    return picture_bytes >= kStreamingFrameBytes ? BlendRowAvx2<true> : BlendRowAvx2<false>;
#endif
#if defined(__SSE2__)
  return BlendRowSse2;
#else
  return BlendRowScalar;
#endif
}

}  // namespace

void BlendFrame(Bitmap& work, const Bitmap& src, const Bitmap& dst, int k, RowPool* pool) {
  // src + floor((dst - src) * k / 256) equals (src * (256 - k) + dst * k) / 256
  // with every term non-negative, which fits 16-bit lanes.
  const size_t bytes = std::min({work.stride(), src.stride(), dst.stride()});
  const BlendRow row = ChooseBlendRow(bytes * static_cast<size_t>(work.height()));
  const uint16_t ks = static_cast<uint16_t>(256 - k), kd = static_cast<uint16_t>(k);
  ForRowBands(
      pool, work.height(),
      [&](int first, int last) {
        for (int y = first; y < last; ++y) row(work.row(y), src.row(y), dst.row(y), bytes, ks, kd);
      // Each thread's streaming stores are ordered before its band ends.
#if defined(__x86_64__) || defined(__i386__)
        _mm_sfence();
#endif
      },
      RowsABand(work.width()));
}

void BlendFrame16(Bitmap& work, const Bitmap& src, const Bitmap& dst, int k, int display_bits) {
  const int green_bits = display_bits == 16 ? 6 : 5;
  const int factor = 8 * k;
  // Blends one channel at the display's precision: reduce to 5 or 6 bits, mix, widen to 8 again.
  // Falling from 255 to 0 in 5 bits at k = 1 gives num = -248, which floors to -1, so 31 becomes
  // 30 and widens to 247. Plain integer division would round to 0 and leave 31.
  auto channel = [factor](int s, int d, int bits) {
    const int shift = 8 - bits;
    const int a = s >> shift, b = d >> shift;
    // Floor division, also for a falling channel.
    const int num = (b - a) * factor;
    const int v = a + (num >= 0 ? num / 256 : -((-num + 255) / 256));
    // The top bits are repeated in the low ones, so that full intensity stays full: 31 becomes 248
    // | 7 = 255.
    return (v << shift) | (v >> (bits - shift));
  };
  for (int y = 0; y < work.height(); ++y) {
    uint32_t* out = work.row32(y);
    const uint32_t* s = src.row32(y);
    const uint32_t* d = dst.row32(y);
    for (int x = 0; x < work.width(); ++x) {
      const uint32_t a = s[x], b = d[x];
      // Equal pixels are copied whole, including the top byte, which the mixed pixels below get as
      // 0.
      if (a == b) {
        out[x] = a;
        continue;
      }
      const int bl = channel(a & 0xFF, b & 0xFF, 5);
      const int g = channel((a >> 8) & 0xFF, (b >> 8) & 0xFF, green_bits);
      const int r = channel((a >> 16) & 0xFF, (b >> 16) & 0xFF, 5);
      out[x] = static_cast<uint32_t>(bl | (g << 8) | (r << 16));
    }
  }
}

int EqualWordPercentage(const Bitmap& src, const Bitmap& dst) {
  const int h = std::min(src.height(), dst.height());
  const size_t words = std::min(src.stride(), dst.stride()) / 4;
  // Pictures without a full word count as 0 percent; this also keeps the division below from
  // dividing by zero.
  if (h <= 0 || words == 0) return 0;
  uint64_t equal = 0;
  for (int y = 0; y < h; ++y) {
    const uint32_t* a = src.row32(y);
    const uint32_t* b = dst.row32(y);
    for (size_t i = 0; i < words; ++i) equal += a[i] == b[i];
  }
  // Rounded down, so 100 means that all compared words are equal: 999 of 1000 give 99.
  return static_cast<int>(equal * 100 / (words * static_cast<uint64_t>(h)));
}

void DissolveFrame(Bitmap& work, const Bitmap& dst, Bitmap& pattern, int k) {
  // Clearing starts at step 1 each time, so a frame that was skipped is made up for by the next.
  // Cells cleared earlier stay cleared, which is why a run needs a new pattern and a work picture
  // that starts as the source.
  ClearCells(pattern, CellsOfSteps(kDitherOrder, 1, k));
  CopyCells(work, dst, ClearedCells(pattern));
}

// --- TBlendTransition ---

std::string TBlendTransition::Description() const { return "Alpha blend"; }

platform::PixelFormat TBlendTransition::WorkPixelFormat() const {
  if (platform::display_bits_per_pixel() == 32 && !platform::has_packed_integers())
    return platform::PixelFormat::pf24bit;
  return TTimedTransitionEffect::WorkPixelFormat();
}

bool TBlendTransition::WorkIsSourcePicture() const { return platform::display_bits_per_pixel() <= 8; }

bool TBlendTransition::NeedsWorkPicture() const {
  return platform::display_bits_per_pixel() <= 8 || WorkPixelFormat() != platform::PixelFormat::pf32bit;
}

void TBlendTransition::Initialize(TTETransitionData& Data, int& TotalFrames) {
  TTimedTransitionEffect::Initialize(Data, TotalFrames);
  // Kept for the run, so that the frame count, the pattern and the branch taken in ExecuteFrame
  // agree.
  display_bits_ = platform::display_bits_per_pixel();
  TotalFrames = BlendFrameCount(display_bits_);
  // Reset first, or a run that skips the measurement would report the share of the run before.
  equal_percentage_ = -1;
  if (display_bits_ == 15 || display_bits_ == 16 || !platform::has_packed_integers())
    equal_percentage_ = EqualWordPercentage(*Data.Src, *Data.Dst);
  if (display_bits_ <= 8) pattern_ = std::make_unique<Bitmap>(NewDissolvePattern());
  // The dissolve writes only uncovered cells, so the rest must already show the source. When the
  // work picture is the source itself there is nothing to copy.
  if (Data.Bitmap && Data.Bitmap != Data.Src) CopyArea(*Data.Bitmap, *Data.Src, WholePicture(*Data.Src));
}

void TBlendTransition::Finalize(TTETransitionData& Data) {
  pattern_.reset();
  TTimedTransitionEffect::Finalize(Data);
}

void TBlendTransition::ExecuteFrame(TTETransitionData& Data, int CurrentFrame, int /*Step*/, int /*TotalFrames*/,
                                    int /*LastExecutedFrame*/) {
  Bitmap& target = Data.Bitmap ? *Data.Bitmap : Data.Canvas->bitmap();
  if (display_bits_ <= 8) {
    DissolveFrame(target, *Data.Dst, *pattern_, CurrentFrame);
  } else if (display_bits_ == 15 || display_bits_ == 16) {
    BlendFrame16(target, *Data.Src, *Data.Dst, CurrentFrame, display_bits_);
  } else {
    BlendFrame(target, *Data.Src, *Data.Dst, CurrentFrame, Data.Pool);
  }
  // The whole picture changes every frame.
  UpdateRect = TRect{};
}

}  // namespace diascope
