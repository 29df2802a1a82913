#include "presentation/presentation_seams.h"

#include "document/slide.h"

namespace diascope {

bool PresentationSound::StartSlideSounds(const TSlide& slide, bool fore, bool back, bool /*paused*/) {
  // Without a sound library no sound starts, and a slide with a sound of
  // its own says so; a slide without one has nothing to fail.
  if (fore && slide.ForeSound->Play_Sound) return false;
  if (back && slide.BackSound->Play_Sound) return false;
  return true;
}

}  // namespace diascope
