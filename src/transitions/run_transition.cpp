#include "transitions/run_transition.h"

#include <algorithm>

#include "common/numeric.h"
#include "common/random.h"
#include "transitions/blend_transition.h"
#include "transitions/block_transition.h"
#include "transitions/circle_transition.h"
#include "transitions/diagonal_transition.h"
#include "transitions/drip_transition.h"
#include "transitions/fuse_transition.h"
#include "transitions/interlaced_transition.h"
#include "transitions/push_transition.h"
#include "transitions/radial_transition.h"
#include "transitions/roll_transition.h"
#include "transitions/settings/transition_catalogue.h"
#include "transitions/slide_transition.h"
#include "transitions/waterfall_transition.h"
#include "transitions/wipe_transition.h"

namespace diascope {

namespace {
// Sizes below this many pixels are raised to it.
constexpr int32_t kMinimumSize = 8;
// A band (or roll) wider than this is cut to it. The width comes from the
// show file; a wipe band holds a pattern of band width x picture height and
// runs picture size + band width frames, so an unbounded value could ask
// for gigabytes and billions of frames. The block sizes have the same
// 16-bit range.
constexpr int32_t kMaximumBandWidth = 65535;

double Factor(int32_t image, int32_t design) {
  // A design dimension of 0 has no scale; that axis is used as stored.
  if (design == 0) return 1.0;
  return static_cast<double>(image) / static_cast<double>(design);
}

uint16_t ScaledBlock(uint16_t value, double factor) {
  const uint16_t v = static_cast<uint16_t>(static_cast<uint64_t>(Round(static_cast<long double>(value) * factor)));
  return v < kMinimumSize ? kMinimumSize : v;
}

// The settings every effect takes.
void CopyCommonSettings(const TTransition& t, TTransitionEffect& effect) {
  effect.SetMilliseconds(t.Milliseconds);
  effect.SetPassSetting(t.PassSetting);
  if (t.PassSetting != TTEPassSettingType::teOnePass) {
    TTEPass2OptionsType& o = effect.Pass2Options();
    o.DistributedTime = t.Pass2DistributedTime;
    o.Reversed = t.Pass2Reversed;
    o.SolidColor = t.Pass2SolidColor;
    o.UseSolidColor = t.Pass2UseSolidColor;
  }
}

// A masked effect's style and substyle from the catalogue entry, style first,
// through the setters, so values out of range are ignored.
template <class Effect>
std::unique_ptr<TTransitionEffect> Masked(std::unique_ptr<Effect> effect, const TTransitionEntry& entry) {
  effect->SetStyle(static_cast<uint16_t>(entry.Style & 0xFFFF));
  effect->SetSubStyle(entry.SubStyle);
  return effect;
}

// Reversed and smoothing, which the iris, radial and diagonal effects take.
template <class Effect>
std::unique_ptr<Effect> Smoothed(const TTransition& t) {
  auto effect = std::make_unique<Effect>();
  effect->SetReversed(t.Reversed);
  effect->SetSmoothingLevel(t.Smoothing);
  return effect;
}

// The effect of the entry's type with its own settings applied; nullptr
// only for a type outside the enumeration.
std::unique_ptr<TTransitionEffect> NewEffect(const TTransition& t, const TTransitionEntry& entry) {
  switch (entry.Type) {
    case TTransitionType::ttFlickerFree: return std::make_unique<TFlickerFreeTransition>();

    case TTransitionType::ttBlend: return std::make_unique<TBlendTransition>();

    case TTransitionType::ttBlock: {
      auto b = std::make_unique<TBlockTransition>();
      b->SetBlockHeight(t.BlockHeight);
      b->SetBlockWidth(t.BlockWidth);
      b->SetPuzzle(t.Puzzle);
      b->SetReversed(t.Reversed);
      b->SetDual(t.Dual);
      return Masked(std::move(b), entry);
    }

    case TTransitionType::ttCircle: return Masked(Smoothed<TCircleTransition>(t), entry);

    case TTransitionType::ttDiagonal: return Masked(Smoothed<TDiagonalTransition>(t), entry);

    case TTransitionType::ttDrip: {
      auto e = std::make_unique<TDripTransition>();
      e->SetReversed(t.Reversed);
      e->SetDirection(t.Direction);
      return e;
    }

    case TTransitionType::ttFuse: {
      auto e = std::make_unique<TFuseTransition>();
      e->SetStyle(static_cast<uint16_t>(entry.Style));
      e->SetReversed(t.Reversed);
      return e;
    }

    case TTransitionType::ttPush: {
      auto e = std::make_unique<TPushTransition>();
      e->SetReversed(t.Reversed);
      e->SetDirection(t.Direction);
      return e;
    }

    case TTransitionType::ttRadial: return Masked(Smoothed<TRadialTransition>(t), entry);

    case TTransitionType::ttSlide: {
      auto e = std::make_unique<TSlideTransition>();
      e->SetReversed(t.Reversed);
      e->SetDirection(t.Direction);
      e->ElasticSrc = t.ElasticSrc;
      e->ElasticDst = t.ElasticDst;
      e->SlideOut = t.SlideOut;
      return e;
    }

    case TTransitionType::ttWipe: {
      auto e = std::make_unique<TWipeTransition>();
      e->SetReversed(t.Reversed);
      e->SetDirection(t.Direction);
      e->SetBandWidth(t.BandWidth);
      return e;
    }

    case TTransitionType::ttInterlaced: {
      auto i = std::make_unique<TInterlacedTransition>();  // takes no Reversed
      i->SetSmoothingLevel(t.Smoothing);
      return Masked(std::move(i), entry);
    }

    case TTransitionType::ttRoll: {
      // The roll takes no Reversed from the settings.
      auto e = std::make_unique<TRollTransition>();
      e->SetDirection(t.Direction);
      e->Size = t.BandWidth;
      e->Use3D = t.ThreeD;
      e->Unroll = t.Unroll;
      return e;
    }

    case TTransitionType::ttWaterfall: {
      auto w = std::make_unique<TWaterfallTransition>();
      w->SetDirection(t.Direction);
      return w;
    }
  }
  return nullptr;
}
}  // namespace

void ScaleTransitionSizes(TTransition& working, TSize image, TSize design) {
  double horizontal = 1.0, vertical = 1.0;
  if (design.Width != 0 || design.Height != 0) {
    horizontal = Factor(image.Width, design.Width);
    vertical = Factor(image.Height, design.Height);
  }
  working.BlockHeight = ScaledBlock(working.BlockHeight, vertical);
  working.BlockWidth = ScaledBlock(working.BlockWidth, horizontal);
  // The band width scales with the height in every direction, also for
  // horizontal wipes. The result keeps the low 32 bits, as the stored field.
  const int32_t band =
      static_cast<int32_t>(static_cast<uint32_t>(Round(static_cast<long double>(working.BandWidth) * vertical)));
  working.BandWidth = std::clamp(band, kMinimumSize, kMaximumBandWidth);
}

uint8_t ResolveTransitionNumber(const TTransition& transition, std::span<const uint8_t> random_list) {
  if (transition.TransitionNumber != kRandomTransitionNumber) return transition.TransitionNumber;
  if (random_list.empty()) return kRandomTransitionNumber;
  const int32_t index = random(static_cast<int32_t>(random_list.size()));
  return random_list[static_cast<size_t>(index)];
}

std::unique_ptr<TTransitionEffect> CreateEffect(const TTransition& working) {
  std::unique_ptr<TTransitionEffect> effect;
  if (working.TransitionNumber < kTransitionCount) {
    effect = NewEffect(working, TransitionCatalogue()[working.TransitionNumber]);
  }
  if (!effect) effect = std::make_unique<TFlickerFreeTransition>();
  CopyCommonSettings(working, *effect);
  return effect;
}

std::unique_ptr<TTransitionEffect> MakeTransitionEffect(const TransitionRun& run, TSize image) {
  TTransition working;
  working.CopyFrom(run.Transition);
  ScaleTransitionSizes(working, image, run.DesignSize);
  working.TransitionNumber = ResolveTransitionNumber(working, run.RandomList);
  if (run.Entry) *run.Entry = working.TransitionNumber;
  std::unique_ptr<TTransitionEffect> effect = CreateEffect(working);
  effect->OnAbortQuery = run.OnAbortQuery;
  effect->SetRowPool(run.Pool);
  if (!effect->AllowsTwoPasses() || dynamic_cast<TFlickerFreeTransition*>(effect.get())) {
    effect->SetPassSetting(TTEPassSettingType::teOnePass);
  }
  return effect;
}

void RunTransition(const TransitionRun& run, const platform::Bitmap& incoming, EffectControl& image) {
  std::unique_ptr<TTransitionEffect> effect = MakeTransitionEffect(run, image.ClientRect().Size());
  try {
    const bool prepared = effect->Prepare(image, image.ClientRect());
    image.Canvas().Draw(0, 0, incoming);
    if (prepared) effect->Execute();
  } catch (...) {
    effect->UnPrepare();
    throw;
  }
  effect->UnPrepare();
}

}  // namespace diascope
