#include "document/style_sheet.h"

#include "document/load_error.h"
#include "document/show_stream.h"
#include "transitions/settings/transition_catalogue.h"

namespace diascope {

using namespace show_stream;

TStyleSheet::TStyleSheet()
    : Background(std::make_unique<TBackground>(nullptr)),
      Caption(std::make_unique<TCaption>()),
      Transition(std::make_unique<TTransition>()) {
  for (auto& c : HeaderCaptions) {
    c = std::make_unique<TCaption>();
    c->HorzPlacement = 1;
    c->VertPlacement = 2;
  }
  RandomTransitions.resize(kTransitionCount);
  for (int n = 0; n < kTransitionCount; ++n) RandomTransitions[n] = static_cast<uint8_t>(n);
}

TSlideDurationType StyleSheetDurationOf60(uint8_t stored) {
  switch (stored) {
    case 0: return TSlideDurationType::sdEnterPressed;
    case 1: return TSlideDurationType::sdForeSoundEnded;
    case 2:
    case 3:
    case 4: return TSlideDurationType::sdTimeElapsed;
    default: return static_cast<TSlideDurationType>(stored);
  }
}

void TStyleSheet::LoadFromStream(ByteReader& r, const LoadContext& load) {
  const bool is70 = load.Is70();
  // Files of 6.0 hold either a full background record or only its colour.
  // The full record is tried first; if it does not fit, what it read is
  // thrown away and the same bytes are read as a colour.
  const size_t start = r.position();
  {
    TBackground trial(nullptr);
    bool full = true;
    try {
      trial.LoadFromStream(r, load);
    } catch (const LoadError&) {
      full = false;
    } catch (const ReadError&) {
      full = false;
    }
    if (full) {
      Background->CopyFrom(trial);
    } else {
      r.seek(start);
      ReadPlain(r, Background->Color);
    }
  }
  Transition->LoadFromStream(r, is70);
  Caption->LoadFromStream(r, load);
  uint8_t duration = static_cast<uint8_t>(Duration);
  if (r.some_value(duration))
    Duration = is70 ? static_cast<TSlideDurationType>(duration) : StyleSheetDurationOf60(duration);
  ReadPlain(r, Additional_Time);
  if (!is70) return;
  for (auto& c : HeaderCaptions) c->LoadFromStream(r, load);
  uint8_t count;
  if (r.some(&count, 1) != 1) return;
  // At most 255 entries; those the file no longer holds are 0.
  RandomTransitions.assign(count, 0);
  r.some(RandomTransitions.data(), count);
}

}  // namespace diascope
