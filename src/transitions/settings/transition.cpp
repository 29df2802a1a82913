/*
 * Maps a catalogue number to its effect type and fills the settings from a show file by walking
 * the shared field table.
 */
#include "transitions/settings/transition.h"

#include "transitions/settings/transition_catalogue.h"
#include "transitions/settings/transition_fields.h"

namespace diascope {

TTransition::TTransition() : TransitionNumber(DefaultTransitionNumber()) {}

TTransitionType TTransition::TransitionType() const {
  if (TransitionNumber >= kTransitionCount) return TTransitionType::ttBlend;
  return TransitionCatalogue()[TransitionNumber].Type;
}

void TTransition::CopyFrom(const TTransition& source) { *this = source; }

void TTransition::LoadFromStream(ByteReader& r, bool with_newest) {
  const FieldVersion stored = with_newest ? FieldVersion::v70 : FieldVersion::v60;
  // A 6.0 record has no bytes for the later fields, so reading them would consume whatever follows
  // it.
  for (const TransitionField& field : TransitionFields())
    if (field.Added() <= stored) field.Read(r, *this);
}

}  // namespace diascope
