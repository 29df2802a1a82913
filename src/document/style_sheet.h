#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/byte_reader.h"
#include "document/background.h"
#include "document/caption.h"
#include "document/document_types.h"
#include "document/load_context.h"
#include "transitions/settings/transition.h"

namespace diascope {

// The show-wide settings that slides take over where their
// Style_Sheet_Options say so, the three header captions drawn on every slide
// and the list random transitions are drawn from.
class TStyleSheet {
 public:
  TStyleSheet();
  TStyleSheet(const TStyleSheet&) = delete;
  TStyleSheet& operator=(const TStyleSheet&) = delete;

  std::unique_ptr<TBackground> Background;  // no owner slide
  std::unique_ptr<TCaption> Caption;
  std::array<std::unique_ptr<TCaption>, 3> HeaderCaptions;  // centred, at the top edge
  std::unique_ptr<TTransition> Transition;
  TSlideDurationType Duration = TSlideDurationType::sdTimeElapsed;
  int32_t Additional_Time = 5000;          // milliseconds
  std::vector<uint8_t> RandomTransitions;  // 0, 1, ..., 165

  // The style sheet record. Its background may also be a bare colour.
  void LoadFromStream(ByteReader& reader, const LoadContext& load);
};

// Before 7.0 the duration byte had other meanings; these map it.
TSlideDurationType StyleSheetDurationOf60(uint8_t stored);

}  // namespace diascope
