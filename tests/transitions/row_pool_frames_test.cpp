// The frame pool changes who draws the rows, never what they show: each
// effect runs the same timed pass on one thread and on a pool of four, and
// every frame must match byte for byte (compared by a digest of its bytes).
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/random.h"
#include "common/row_pool.h"
#include "transitions/masked_transition.h"
#include "transitions/run_transition.h"
#include "transitions/settings/transition.h"

namespace diascope {
namespace {

using D = TTEEffectDirection;

// Large enough that a frame's rows split into four bands.
constexpr int kWidth = 1024, kHeight = 1024;

platform::Bitmap Busy(uint32_t salt) {
  platform::Bitmap b(kWidth, kHeight, platform::PixelFormat::pf32bit);
  for (int y = 0; y < kHeight; ++y) {
    uint32_t* row = b.row32(y);
    for (int x = 0; x < kWidth; ++x) row[x] = (static_cast<uint32_t>(x * 7 + y * 13) * 2654435761u) ^ salt;
  }
  return b;
}

struct Case {
  const char* name;
  uint8_t entry;
  D direction = D::tedNone;
  int smoothing = 0;
  bool elastic = false;
  int band = 0;
};

// A digest of every pixel of a frame (FNV-1a over 32-bit pixels).
uint64_t Digest(const platform::Bitmap& b) {
  uint64_t h = 14695981039346656037ull;
  for (int y = 0; y < b.height(); ++y) {
    const uint32_t* p = b.row32(y);
    for (int x = 0; x < b.width(); ++x) h = (h ^ p[x]) * 1099511628211ull;
  }
  return h;
}

// The digest of every frame the surface showed during one 3-second pass,
// the virtual clock moving 100 ms a frame (about 30 frames, many steps at a
// time).
std::vector<uint64_t> Frames(const Case& c, RowPool* pool) {
  TTransition t;
  t.TransitionNumber = c.entry;
  t.Milliseconds = 3000;
  t.Direction = c.direction;
  t.Smoothing = static_cast<uint8_t>(c.smoothing);
  t.ElasticSrc = t.ElasticDst = c.elastic;
  t.BandWidth = c.band;
  set_rand_seed(20270104);
  std::unique_ptr<TTransitionEffect> effect = MakeTransitionEffect({.Transition = t}, {kWidth, kHeight});
  if (auto* masked = dynamic_cast<TMaskedTransition*>(effect.get())) masked->SetSmoothingLevel(c.smoothing);
  ManualClock clock;
  effect->SetClock(&clock);
  effect->SetRowPool(pool);
  BitmapControl control(kWidth, kHeight);
  control.Picture() = Busy(0);
  std::vector<uint64_t> frames;
  control.on_frame = [&](const TTERenderWindow& surface) {
    frames.push_back(Digest(surface.Pixels()));
    clock.Advance(100);
  };
  if (!effect->Prepare(control, control.ClientRect())) return frames;
  control.Picture() = Busy(0x5A5A5A);
  effect->Execute();
  return frames;
}

// One case a test, so that the runner can spread them over the cores.
class RowPoolFrames : public ::testing::TestWithParam<Case> {};

TEST_P(RowPoolFrames, FourThreadsDrawTheFramesOfOneThread) {
  const Case& c = GetParam();
  RowPool four(4);
  const std::vector<uint64_t> alone = Frames(c, nullptr);
  const std::vector<uint64_t> shared = Frames(c, &four);
  ASSERT_GT(alone.size(), 5u) << c.name;
  ASSERT_EQ(alone.size(), shared.size()) << c.name;
  for (size_t i = 0; i < alone.size(); ++i) EXPECT_EQ(alone[i], shared[i]) << c.name << ", frame " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Effects, RowPoolFrames,
    ::testing::Values(
        Case{"blend", 0}, Case{"fuse dither", 57}, Case{"fuse columns", 60}, Case{"circle smooth 3", 22, D::tedNone, 3},
        Case{"radial four hands smooth 2", 90, D::tedNone, 2}, Case{"diagonal smooth 1", 44, D::tedNone, 1},
        Case{"interlaced outlines smooth 3", 163, D::tedNone, 3},
        Case{"interlaced columns smooth 6", 157, D::tedNone, 6}, Case{"waterfall smooth 3", 165, D::tedDown, 3},
        Case{"waterfall hard", 165, D::tedRight}, Case{"drip left", 54, D::tedLeft}, Case{"drip down", 54, D::tedDown},
        Case{"slide right elastic", 150, D::tedRight, 0, true}, Case{"slide down elastic", 150, D::tedDown, 0, true},
        Case{"slide in", 150, D::tedIn}, Case{"slide out elastic", 150, D::tedOut, 0, true},
        Case{"wipe band", 151, D::tedLeft, 0, false, 100}, Case{"push up", 70, D::tedUp},
        Case{"push left", 70, D::tedLeft}, Case{"waterfall left smooth 2", 165, D::tedLeft, 2},
        Case{"roll", 164, D::tedRight}),
    [](const ::testing::TestParamInfo<Case>& info) {
      std::string name;
      for (const char* p = info.param.name; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return name;
    });

TEST(RowPoolOfOne, IsNoPool) {
  RowPool one(1);
  const Case c{"circle smooth 3", 22, D::tedNone, 3};
  EXPECT_EQ(Frames(c, nullptr), Frames(c, &one));
}

}  // namespace
}  // namespace diascope
