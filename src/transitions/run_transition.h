#pragma once
// Running a slide's transition on the presentation image: a working copy of
// the settings scaled to the image, the random entry resolved, the effect
// built, prepared over the image, the incoming picture drawn into the image
// under the effect's surface, the effect executed, and the surface removed
// in every case.
#include <cstdint>
#include <memory>
#include <span>

#include "common/geometry.h"
#include "common/row_pool.h"
#include "platform/graphics/bitmap.h"
#include "transitions/effect_surface.h"
#include "transitions/settings/transition.h"
#include "transitions/transition_effect.h"

namespace diascope {

// What running a slide's transition takes besides the image it runs on.
struct TransitionRun {
  const TTransition& Transition;  // the slide's settings; a run never changes them
  TTEAbortQueryEvent OnAbortQuery = nullptr;
  std::span<const uint8_t> RandomList = {};  // the show's list for the random number
  TSize DesignSize = {};                     // the size the show was made for
  uint8_t* Entry = nullptr;                  // receives the catalogue number chosen, when set
  RowPool* Pool = nullptr;                   // the threads that share a frame's rows; none: one thread
};

// Scales the pixel sizes of a working copy from the design size to the
// image size (rounding halves to even, the block sizes kept to 16 bits) and
// raises each below 8 to 8; a band width above 65535 is cut to 65535. A
// design dimension of 0 leaves its axis unscaled.
void ScaleTransitionSizes(TTransition& working, TSize image, TSize design);

// The catalogue entry a transition runs: its own number, or for the random
// number an entry of `random_list` drawn with the program's generator. An
// empty list gives the random number back (no entry: the run is a cut).
uint8_t ResolveTransitionNumber(const TTransition& transition, std::span<const uint8_t> random_list);

// The effect for the working copy's catalogue entry, with its settings set
// through the effect's own setters. A number without a catalogue entry, or
// a type whose effect is not built yet, gives the flicker-free cut.
std::unique_ptr<TTransitionEffect> CreateEffect(const TTransition& working);

// Steps before the effect touches an image of `image` size: working copy,
// scaling, random choice, the effect with its abort callback, one pass
// forced where the effect needs it.
std::unique_ptr<TTransitionEffect> MakeTransitionEffect(const TransitionRun& run, TSize image);

// Brings `incoming` (composed at the image's size) onto `image` through the
// transition. On return the image shows `incoming`, whether the effect ran
// to its end, was aborted or could not be prepared. Exceptions from drawing
// or executing propagate after the surface is removed.
void RunTransition(const TransitionRun& run, const platform::Bitmap& incoming, EffectControl& image);

}  // namespace diascope
