#include "transitions/settings/transition.h"

#include "transitions/settings/transition_catalogue.h"

namespace diascope {

TTransition::TTransition() : TransitionNumber(DefaultTransitionNumber()) {}

TTransitionType TTransition::TransitionType() const {
  if (TransitionNumber >= kTransitionCount) return TTransitionType::ttBlend;
  return TransitionCatalogue()[TransitionNumber].Type;
}

void TTransition::CopyFrom(const TTransition& source) { *this = source; }

void TTransition::LoadFromStream(ByteReader& r, bool with_newest) {
  r.some_value(TransitionNumber);
  r.some_value(Milliseconds);
  ReadBool(r, Pass2DistributedTime);
  ReadBool(r, Pass2Reversed);
  r.some_value(Pass2SolidColor);
  ReadBool(r, Pass2UseSolidColor);
  ReadEnum(r, PassSetting);
  r.some_value(BlockHeight);
  r.some_value(BlockWidth);
  ReadBool(r, Puzzle);
  ReadBool(r, Reversed);
  ReadEnum(r, Direction);
  ReadBool(r, ElasticDst);
  ReadBool(r, ElasticSrc);
  r.some_value(BandWidth);
  if (!with_newest) return;
  ReadBool(r, Dual);
  r.some_value(Smoothing);
  ReadBool(r, Unroll);
  ReadBool(r, ThreeD);
  ReadBool(r, SlideOut);
}

}  // namespace diascope
