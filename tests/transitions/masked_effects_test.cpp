// The masked effects run through the engine on a recorded control: what the
// surface shows frame by frame, the random choice across passes, smoothing.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "common/random.h"
#include "platform/graphics/display_settings.h"
#include "transitions/block_transition.h"
#include "transitions/circle_transition.h"
#include "transitions/diagonal_transition.h"
#include "transitions/effect_surface.h"
#include "transitions/interlaced_transition.h"
#include "transitions/mask_renderer.h"
#include "transitions/radial_transition.h"
#include "transitions/waterfall_transition.h"

namespace diascope {
namespace {

using platform::Bitmap;

// The two colours differ in all three channels, so a blend shows in each of them. Their top byte
// is zero, which lets the tests compare against pixels masked with 0xFFFFFF.
constexpr uint32_t kOld = 0x00204060;  // BGRX as read from memory
constexpr uint32_t kNew = 0x00E0C0A0;

void Fill(Bitmap& b, uint32_t pixel) {
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x) b.row32(y)[x] = pixel;
}

// Runs an effect from a picture of kOld to one of kNew, untimed, keeping a
// copy of the surface after every frame.
struct RunLog {
  std::vector<Bitmap> frames;
  std::vector<std::vector<TRect>> painted;  // rectangles painted per frame
};

// The old picture must be in the control when Prepare runs and the new one before Execute starts,
// so the second Fill has to stay between the two calls. The extra callback runs during the frame,
// after the copy is taken, and can query the effect while it is still executing.
RunLog RunEffect(TTransitionEffect& effect, int w, int h, std::function<void(const TTERenderWindow&)> extra = {}) {
  RunLog run;
  BitmapControl control(w, h);
  Fill(control.Picture(), kOld);
  std::vector<TRect> rects;
  control.on_frame = [&](const TTERenderWindow& s) {
    run.frames.push_back(s.Pixels());
    if (extra) extra(s);
  };
  EXPECT_TRUE(effect.Prepare(control, control.ClientRect()));
  Fill(control.Picture(), kNew);
  effect.Execute();
  std::vector<TRect> current;
  // Paint events are gathered until a frame event closes the group. Paints after the last frame
  // event belong to no frame and are dropped.
  for (const SurfaceEvent& e : control.events) {
    if (e.kind == SurfaceEvent::Kind::paint) current.push_back(e.rect);
    if (e.kind == SurfaceEvent::Kind::frame) {
      run.painted.push_back(current);
      current.clear();
    }
  }
  return run;
}

// The top byte is masked off, so only the three colour channels decide a match.
int Count(const Bitmap& b, uint32_t pixel) {
  int n = 0;
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x) n += (b.row32(y)[x] & 0xFFFFFF) == pixel;
  return n;
}

// One row of the sweep. The list subs is indexed with style - 1 and so needs at least as many
// numbers as there are styles.
struct Entry {
  const char* name;
  std::function<std::unique_ptr<TMaskedTransition>()> make;
  int styles;
  std::vector<int> subs;  // per style
};

std::vector<Entry> Entries() {
  return {
      {"block", [] { return std::make_unique<TBlockTransition>(); }, 4, {1, 8, 4, 4}},
      {"circle", [] { return std::make_unique<TCircleTransition>(); }, 3, {2, 8, 8}},
      {"diagonal", [] { return std::make_unique<TDiagonalTransition>(); }, 2, {4, 4}},
      {"interlaced", [] { return std::make_unique<TInterlacedTransition>(); }, 2, {10, 1}},
      {"radial", [] { return std::make_unique<TRadialTransition>(); }, 7, {8, 8, 8, 8, 16, 8, 16}},
      {"waterfall", [] { return std::make_unique<TWaterfallTransition>(); }, 1, {1}},
  };
}

// Every style and substyle, hard and smooth: each frame shows only old and
// new pixels (hard) or blends of them (smooth), pixels once new stay new
// (hard), what changes lies inside the painted rectangles, and the last
// frame is the new picture everywhere.
TEST(MaskedEffects, EveryStyleEndsOnTheNewPicture) {
  // Neither side is a multiple of 8 or of the 5 by 4 block size set below, so the right and bottom
  // edges get partial cells.
  const int w = 37, h = 23;
  for (const Entry& e : Entries())
    for (int style = 1; style <= e.styles; ++style)
      for (int sub = 1; sub <= e.subs[style - 1]; ++sub)
        for (int smoothing : {0, 2}) {
          auto fx = e.make();
          // The style goes first: a substyle is checked against the current style's count, and
          // changing the style resets it. Set the other way round, substyle 16 of radial style 5
          // would be refused under style 1.
          fx->SetStyle(static_cast<uint16_t>(style));
          fx->SetSubStyle(static_cast<uint16_t>(sub));
          fx->SetSmoothingLevel(static_cast<uint16_t>(smoothing));
          fx->SetMilliseconds(0);
          // The default block width of 50 is wider than the whole 37 pixel picture, so smaller
          // blocks are needed to get several cells.
          if (auto* b = dynamic_cast<TBlockTransition*>(fx.get())) {
            b->SetBlockWidth(5);
            b->SetBlockHeight(4);
          }
          RunLog run = RunEffect(*fx, w, h);
          const std::string what = std::string(e.name) + " " + std::to_string(style) + "/" + std::to_string(sub) +
                                   " smoothing " + std::to_string(smoothing);
          ASSERT_FALSE(run.frames.empty()) << what;
          EXPECT_EQ(Count(run.frames.back(), kNew), w * h) << what;
          // Asked of the effect after the run instead of taken from the level, because blocks and
          // diagonal style 2 stay hard even with a level set.
          const bool smooth = fx->RanSmooth();
          EXPECT_EQ(static_cast<int>(run.frames.size()), fx->TotalFrames()) << what;
          for (size_t f = 1; f < run.frames.size(); ++f) {
            const Bitmap& prev = run.frames[f - 1];
            const Bitmap& cur = run.frames[f];
            for (int y = 0; y < h; ++y)
              for (int x = 0; x < w; ++x) {
                const uint32_t p = prev.row32(y)[x] & 0xFFFFFF, c = cur.row32(y)[x] & 0xFFFFFF;
                if (!smooth) {
                  ASSERT_TRUE(c == kOld || c == kNew) << what;
                  // A hard mask only ever adds pixels; one that fell back to the old picture would
                  // flicker.
                  ASSERT_FALSE(p == kNew && c == kOld) << what << " frame " << f;
                }
                // The last frame is exempt from the rectangle check. For the others a changed
                // pixel may lie in any one of that frame's rectangles.
                if (p != c && f + 1 < run.frames.size()) {
                  bool inside = false;
                  for (const TRect& r : run.painted[f]) inside |= r.Contains(x, y);
                  ASSERT_TRUE(inside) << what << " frame " << f << " pixel " << x << "," << y;
                }
              }
          }
        }
}

TEST(MaskedEffects, StyleAndSubStyleSetters) {
  TRadialTransition r;
  EXPECT_EQ(r.Style(), 1);
  EXPECT_EQ(r.SubStyle(), 1);
  // A number out of range is ignored, not clamped, so the earlier value stays.
  r.SetSubStyle(9);  // style 1 has 8
  EXPECT_EQ(r.SubStyle(), 1);
  r.SetStyle(5);
  r.SetSubStyle(16);
  EXPECT_EQ(r.SubStyle(), 16);
  r.SetStyle(8);  // beyond the style count
  EXPECT_EQ(r.Style(), 5);
  r.SetStyle(5);  // the same style keeps the substyle
  EXPECT_EQ(r.SubStyle(), 16);
  // A real change of style starts again at substyle 1, while style 0, the random choice, sets the
  // substyle to 0 as well.
  r.SetStyle(2);
  EXPECT_EQ(r.SubStyle(), 1);
  r.SetStyle(0);
  EXPECT_EQ(r.SubStyle(), 0);
  r.SetSmoothingLevel(7);
  EXPECT_EQ(r.SmoothingLevel(), 0);
  r.SetSmoothingLevel(6);
  EXPECT_EQ(r.SmoothingLevel(), 6);

  TBlockTransition b;
  EXPECT_EQ(b.BlockWidth(), 50);
  b.SetCols(7);
  // Unlike the style setters, this one clamps: -3 becomes 1. Giving a width also clears the column
  // count set just before.
  b.SetBlockWidth(-3);
  EXPECT_EQ(b.BlockWidth(), 1);
  EXPECT_EQ(b.Cols(), 0);
  // Catalogue entry 2: style 1, substyle 0 resolves to the only substyle.
  b.SetStyle(1);
  b.SetSubStyle(0);
  EXPECT_EQ(b.SubStyle(), 0);
  EXPECT_EQ(b.EffectiveSubStyle(), 1);
}

// Reversal swaps a substyle for its partner when the effective value is asked for: 2 gives 1 in
// block style 2, and 8 gives 7 in radial style 5.
TEST(MaskedEffects, ReversedRunsTheReverseSubStyle) {
  TBlockTransition b;
  b.SetStyle(2);
  b.SetSubStyle(2);
  b.SetReversed(true);
  EXPECT_EQ(b.EffectiveSubStyle(), 1);
  TCircleTransition c;
  c.SetSubStyle(2);
  c.SetReversed(true);
  EXPECT_EQ(c.EffectiveSubStyle(), 1);
  TRadialTransition r;
  r.SetStyle(5);
  r.SetSubStyle(8);
  r.SetReversed(true);
  EXPECT_EQ(r.EffectiveSubStyle(), 7);
}

TEST(MaskedEffects, SmoothOnlyWithColourDisplayAndPackedIntegers) {
  TCircleTransition c;
  c.SetSmoothingLevel(3);
  {
    platform::ScopedDisplaySettings d(8, true);
    EXPECT_FALSE(c.IsSmooth());
    // 801 rounds up to 26 * 32 = 832 for a hard mask, and to 101 * 8 = 808 for a smooth one below.
    EXPECT_EQ(c.AdjustWidth(801), 832);  // hard masks round to 32
    c.SetMilliseconds(0);
    RunEffect(c, 40, 30);
    EXPECT_FALSE(c.RanSmooth());
    EXPECT_EQ(c.TotalFrames(), c.BaseFrames());
  }
  for (int bits : {15, 16, 24, 32}) {
    platform::ScopedDisplaySettings d(bits, true);
    EXPECT_TRUE(c.IsSmooth()) << bits;
    EXPECT_EQ(c.AdjustWidth(801), 808) << bits;
    EXPECT_EQ(c.WorkPixelFormat(), platform::PixelFormat::pf32bit);
  }
  {
    platform::ScopedDisplaySettings d(32, false);
    EXPECT_FALSE(c.IsSmooth());
  }
  // Colour depth is not enough on its own: the effect and its style must also support smoothing.
  // Blocks do not here, and the diagonal does in style 1 but not in style 2.
  TBlockTransition b;
  b.SetSmoothingLevel(3);
  EXPECT_FALSE(b.IsSmooth());
  TDiagonalTransition d;
  d.SetSmoothingLevel(3);
  EXPECT_TRUE(d.IsSmooth());
  d.SetStyle(2);
  EXPECT_FALSE(d.IsSmooth());
}

TEST(MaskedEffects, TrueColourDisplayWorksOnThreeBytePixels) {
  platform::ScopedDisplaySettings d(24, true);
  for (int smoothing : {0, 3}) {
    TCircleTransition c;
    c.SetSmoothingLevel(static_cast<uint16_t>(smoothing));
    c.SetMilliseconds(0);
    // Smooth runs work on four byte pixels even on a 24 bit display; only hard runs use three.
    EXPECT_EQ(c.WorkPixelFormat(), smoothing ? platform::PixelFormat::pf32bit : platform::PixelFormat::pf24bit);
    RunLog run = RunEffect(c, 33, 21);
    EXPECT_EQ(Count(run.frames.back(), kNew), 33 * 21);
    // After five frames the centre has left the old picture and a corner
    // still shows it.
    const Bitmap& early = run.frames[4];
    EXPECT_NE(early.row32(10)[16] & 0xFFFFFF, kOld) << smoothing;
    EXPECT_EQ(early.row32(0)[0] & 0xFFFFFF, kOld) << smoothing;
  }
}

TEST(MaskedEffects, SmoothingValuesTable) {
  // The columns depend on each other: c is 255 / s rounded down, and lo is what is left of hi
  // after c - 1 steps of s. For level 3 that is 255 / 8 = 31 and 247 - 30 * 8 = 7.
  const int s[] = {31, 16, 8, 4, 3, 2}, c[] = {8, 15, 31, 63, 85, 127}, hi[] = {236, 239, 247, 251, 253, 253},
            lo[] = {19, 15, 7, 3, 1, 1};
  for (int level = 1; level <= 6; ++level) {
    const SmoothLevels v = SmoothingValues(level);
    EXPECT_EQ(v.s, s[level - 1]);
    EXPECT_EQ(v.c, c[level - 1]);
    EXPECT_EQ(v.hi, hi[level - 1]);
    EXPECT_EQ(v.lo, lo[level - 1]);
  }
}

// Every blend routine this processor runs gives the plain routine's pixels:
// every level (0 and 255 included) against channels rising, falling and
// equal, for runs of every length up to a few vector steps, starting at
// every offset within a step, and a run ending at its row's last pixel.
TEST(MaskedEffects, EveryFadeBlendPathGivesThePlainPixels) {
  constexpr int kWidth = 128;
  std::vector<uint8_t> src(4 * kWidth), dst(4 * kWidth), mask(kWidth);
  uint32_t seed = 12345;
  auto next = [&seed] { return static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 16); };
  for (int round = 0; round < 8; ++round) {
    for (auto& v : src) v = next();
    for (size_t i = 0; i < dst.size(); ++i) dst[i] = i % 7 == 0 ? src[i] : next();
    for (int x = 0; x < kWidth; ++x) mask[x] = static_cast<uint8_t>(x % 5 == 0 ? (round % 2 ? 255 : 0) : next());
    for (FadeBlendPath path :
         {FadeBlendPath::avx512, FadeBlendPath::avx512_stream, FadeBlendPath::avx2, FadeBlendPath::sse2}) {
      if (!FadeBlendPathRuns(path)) continue;
      for (int x0 = 0; x0 < 16; ++x0) {
        std::vector<int> ends;
        for (int x1 = x0; x1 <= x0 + 40; ++x1) ends.push_back(x1);
        ends.push_back(kWidth);
        for (int x1 : ends) {
          std::vector<uint8_t> want(4 * kWidth, 0xAB), got(4 * kWidth, 0xAB);
          BlendFadingRun(FadeBlendPath::plain, want.data(), src.data(), dst.data(), mask.data(), x0, x1, 4);
          BlendFadingRun(path, got.data(), src.data(), dst.data(), mask.data(), x0, x1, 4);
          ASSERT_EQ(got, want) << "path " << static_cast<int>(path) << ", pixels " << x0 << " to " << x1;
        }
      }
    }
  }
}

// So does every darkening and fading-run routine: rows of levels mixing
// finished, unpainted and fading pixels in stretches longer and shorter
// than the gaps fading runs join across, and whole blocks of each, for runs
// of every length up to a few vector steps from every offset within one.
TEST(MaskedEffects, EveryFadePathDarkensAndKeepsAsThePlainOne) {
  constexpr int kWidth = 300;
  uint32_t seed = 777;
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  for (int round = 0; round < 12; ++round) {
    std::vector<uint8_t> mask(kWidth);
    for (int x = 0; x < kWidth;) {
      // A stretch of one kind: finished, unpainted, fading, or mixed.
      const int kind = static_cast<int>(next() % 4), length = 1 + static_cast<int>(next() % (round % 2 ? 90 : 20));
      for (int k = 0; k < length && x < kWidth; ++k, ++x) {
        const uint8_t fading = static_cast<uint8_t>(1 + next() % 254);
        const uint8_t mixed = next() % 3 == 0 ? fading : (next() % 2 ? 0 : 255);
        mask[static_cast<size_t>(x)] = kind == 0 ? 0 : kind == 1 ? 255 : kind == 2 ? fading : mixed;
      }
    }
    const int dec = 1 + static_cast<int>(next() % 80);
    for (FadeBlendPath path : {FadeBlendPath::avx512, FadeBlendPath::avx2, FadeBlendPath::sse2}) {
      if (!FadeBlendPathRuns(path)) continue;
      for (int x0 = 0; x0 < 64; x0 += 3) {
        std::vector<int> ends;
        for (int x1 = x0; x1 <= x0 + 200; x1 += 7) ends.push_back(x1);
        ends.push_back(kWidth);
        for (int x1 : ends) {
          std::vector<uint8_t> want = mask, got = mask;
          DarkenFadingRun(FadeBlendPath::plain, want.data(), x0, x1, dec);
          DarkenFadingRun(path, got.data(), x0, x1, dec);
          ASSERT_EQ(got, want) << "path " << static_cast<int>(path) << ", darkening " << x0 << " to " << x1;
          for (int gap : {16, 32, 61, 62, 128}) {
            std::vector<std::pair<int, int>> want_runs{{-5, -1}}, got_runs{{-5, -1}};
            KeepFadingRuns(FadeBlendPath::plain, mask.data(), x0, x1, gap, want_runs);
            KeepFadingRuns(path, mask.data(), x0, x1, gap, got_runs);
            ASSERT_EQ(got_runs, want_runs)
                << "path " << static_cast<int>(path) << ", gap " << gap << ", runs " << x0 << " to " << x1;
          }
        }
      }
    }
  }
}

TEST(MaskedEffects, SmoothDiagonalFadesEachPixelOverTheFadeFrames) {
  TDiagonalTransition d;
  d.SetSmoothingLevel(3);  // s 8, c 31, hi 247
  d.SetMilliseconds(0);
  const int w = 20, h = 10;
  RunLog run = RunEffect(d, w, h);
  // One frame for each diagonal line of the picture, 20 + 10 - 1 = 29. Smoothing adds c - 1 = 30
  // frames so that the last line can finish its fade.
  EXPECT_EQ(d.BaseFrames(), 29);
  EXPECT_EQ(d.TotalFrames(), 29 + 30);
  // Blend of one channel for a gray level m.
  auto blend = [](int src, int dst, int m) { return dst + ((src - dst) * (m + 1)) / 256; };
  auto channel = [](uint32_t p, int c) { return static_cast<int>((p >> (8 * c)) & 0xFF); };
  // The top-left pixel is painted by frame 1 at hi, then darkens by s per
  // frame until it reaches 0 and shows the new picture.
  for (int f = 1; f <= 33; ++f) {
    const int m = std::max(0, 247 - 8 * (f - 1));
    const uint32_t p = run.frames[static_cast<size_t>(f - 1)].row32(0)[0];
    for (int c = 0; c < 3; ++c)
      ASSERT_EQ(channel(p, c), blend(channel(kOld, c), channel(kNew, c), m)) << "frame " << f << " channel " << c;
  }
  // The bottom-right pixel is untouched until its line comes.
  EXPECT_EQ(run.frames[27].row32(h - 1)[w - 1] & 0xFFFFFF, kOld);
  EXPECT_NE(run.frames[28].row32(h - 1)[w - 1] & 0xFFFFFF, kOld);
}

TEST(MaskedEffects, TwoPassesShareTheRandomChoice) {
  // Several seeds, because a second draw between the passes could repeat the first by chance under
  // a single one.
  for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    set_rand_seed(seed);
    TRadialTransition r;
    r.SetStyle(0);
    r.SetPassSetting(TTEPassSettingType::teTwoPasses);
    r.SetMilliseconds(0);
    std::vector<std::pair<int, int>> seen;
    RunEffect(r, 30, 20, [&](const TTERenderWindow&) {
      if (r.Executing() && r.BaseFrames() > 0) seen.push_back({r.EffectiveStyle(), r.EffectiveSubStyle()});
    });
    ASSERT_FALSE(seen.empty());
    std::set<std::pair<int, int>> distinct(seen.begin(), seen.end());
    EXPECT_EQ(distinct.size(), 1u) << seed;
    EXPECT_TRUE(r.SecondPass() || !r.Prepared());
    // The drawn style is kept apart from the setting, which stays 0 so that a later run can draw
    // again.
    EXPECT_EQ(r.Style(), 0);
  }
}

TEST(MaskedEffects, RandomChoiceIsDrawnAgainForTheNextRun) {
  // Seeded once, outside the loop, so that the twelve runs of the same object continue one random
  // sequence. Seeding inside the loop would restart it for every run.
  set_rand_seed(99);
  TRadialTransition r;
  r.SetStyle(0);
  r.SetMilliseconds(0);
  std::set<int> styles;
  for (int i = 0; i < 12; ++i) {
    int style = 0;
    // The callback overwrites the value on each frame, so the style seen in the last frame is the
    // one recorded.
    RunEffect(r, 16, 12, [&](const TTERenderWindow&) { style = r.EffectiveStyle(); });
    styles.insert(style);
  }
  EXPECT_GT(styles.size(), 2u);
}

TEST(MaskedEffects, WaterfallTakesAxisDirectionsOnly) {
  TWaterfallTransition w;
  EXPECT_EQ(w.Direction(), TTEEffectDirection::tedDown);
  // A direction that is not along an axis is ignored and the previous one stays.
  w.SetDirection(TTEEffectDirection::tedIn);
  EXPECT_EQ(w.Direction(), TTEEffectDirection::tedDown);
  w.SetDirection(TTEEffectDirection::tedLeft);
  EXPECT_EQ(w.Direction(), TTEEffectDirection::tedLeft);
  EXPECT_EQ(w.Shapes(800, 600)->FrameCount(), 640);
  w.SetDirection(TTEEffectDirection::tedUp);
  EXPECT_EQ(w.Shapes(800, 600)->FrameCount(), 480);
}

TEST(MaskedEffects, HardBlockFrameChangesOnlyItsCells) {
  TBlockTransition b;
  b.SetStyle(2);
  b.SetSubStyle(1);
  b.SetBlockWidth(10);
  b.SetBlockHeight(10);
  b.SetMilliseconds(0);
  RunLog run = RunEffect(b, 40, 30);
  // The 40 by 30 picture holds 4 * 3 cells of 10 by 10, and each frame reveals one of them.
  ASSERT_EQ(run.frames.size(), 12u);
  // Frame 1 reveals the top-left cell and paints only it.
  EXPECT_EQ(Count(run.frames[0], kNew), 100);
  ASSERT_EQ(run.painted[0].size(), 1u);
  EXPECT_EQ(run.painted[0][0], (TRect{0, 0, 10, 10}));
}

}  // namespace
}  // namespace diascope
