/*
 * Keeps one foreground and one background sound in step with the slide on screen. StartSlideSounds
 * passes the slots to StartOne, which replaces the sound in a slot or lets it play on, then sets
 * its volume or fade. When a sound ends by itself, SoundEnded starts the time of a slide that
 * waited for it and empties the slot. After a jump, Resynchronise works through the earlier
 * slides' times without playing anything, then hands the sounds that would still be running to
 * PlayInSlot.
 */
#include "presentation/slide_sound_control.h"

#include <algorithm>
#include <climits>

#include "common/paths.h"
#include "document/slide.h"
#include "document/slide_show.h"
#include "document/slide_sound.h"
#include "platform/system/files.h"
#include "platform/system/path_resolver.h"
#include "platform/zip/zip_master.h"
#include "render/compose_slide.h"
#include "transitions/settings/transition.h"

namespace diascope {
namespace {

using D = TSlideDurationType;

// The sound whose end ends the slide never loops.
bool LoopsOn(const TSlide& slide, uint8_t kind, bool loop) {
  // Kind 0 is the foreground sound and kind 1 the background sound; a looping sound would leave
  // the slide waiting.
  if (slide.Duration == D::sdForeSoundEnded) return loop && kind != 0;
  if (slide.Duration == D::sdBackSoundEnded) return loop && kind != 1;
  return loop;
}

// Timeline sums saturate rather than wrap.
int64_t Clamp32(int64_t v) { return std::clamp<int64_t>(v, INT32_MIN, INT32_MAX); }

}  // namespace

bool SlideSoundControl::StartSlideSounds(const TSlide& slide, bool fore, bool back, bool paused) {
  bool r = true;
  if (fore) r = StartOne(CurrentForeSound(), slide, *slide.ForeSound, paused);
  // A slide whose own foreground sound fails neither starts nor adjusts a
  // background sound.
  if (back && r) r = StartOne(CurrentBackSound(), slide, *slide.BackSound, paused);
  return r;
}

bool SlideSoundControl::StartOne(std::unique_ptr<TSound>& slot, const TSlide& slide, const TSlideSound& ss,
                                 bool paused) {
  bool ok = true;
  if (ss.Play_Sound) {
    // The old sound goes before anything can fail, so a slide whose own sound cannot play leaves
    // the slot empty instead of keeping the earlier sound.
    if (slot) {
      slot->Close();
      slot.reset();
    }
    // Without the library no sound is made: the slide's own sound fails.
    if (!SoundLibraryReady()) return false;
    ExtractIfMissing(ss);
    slot = std::make_unique<TSound>(library_, ss.FileName, ss.SoundKind);
    slot->SetLoop(LoopsOn(slide, slot->SoundKind, ss.Loop));
    // A fade needs a starting level away from its target: up starts at 4, down at 255, and
    // ss.Volume is where the fade below ends.
    const uint16_t start_volume = ss.FadeOption == TFadeOption::foFadeUp     ? 4
                                  : ss.FadeOption == TFadeOption::foFadeDown ? 255
                                                                              : ss.Volume;
    ok = slot->Play(start_volume, paused, 0);
    if (ok) {
      // The handler holds this control, so the control must still exist whenever a sound in a slot
      // ends.
      slot->OnEnd = [this](TSound* sound) { SoundEnded(sound); };
    } else {
      slot.reset();
    }
  } else if (slot) {
    // A sound of an earlier slide plays on; this slide can switch its
    // looping off, never on.
    slot->SetLoop(LoopsOn(slide, slot->SoundKind, slot->Loop() && ss.Loop));
  }
  // This also applies to a sound carried over from an earlier slide. A paused start leaves out
  // both fade and volume.
  if (slot && !paused) {
    switch (ss.FadeOption) {
      case TFadeOption::foFadeUp: slot->FadeUp(ss.FadeTime, ss.Volume); break;
      case TFadeOption::foFadeDown: slot->FadeDown(ss.FadeTime, ss.Volume); break;
      default: slot->SetVolume(ss.Volume); break;
    }
  }
  // Still true when the slide has no sound of its own, so the background sound gets its turn.
  return ok;
}

void SlideSoundControl::ExtractIfMissing(const TSlideSound& ss) {
  platform::TZipMaster* zip = host_ ? host_->Extractor() : nullptr;
  if (!zip) return;
  const std::string name = ss.FileNamePart();
  // Only a missing file is extracted; one already on disk is used as it is.
  if (name.empty() || platform::file_kind(platform::ResolveShowPath(ss.FileName)) != platform::FileKind::Missing)
    return;
  try {
    zip->FSpecArgs = {name};
    zip->Extract();
  } catch (...) {
    // Extraction errors are not reported: the sound then fails to play.
  }
}

void SlideSoundControl::SoundEnded(TSound* sound) {
  sound->Close();
  if (host_) {
    const TSlide& s = *host_->Show().Slides->Slide(host_->CurrentIndex());
    // With Additional_Time 2000, a slide waiting for its foreground sound gets 2000 ms from here;
    // the end of a background sound would not start its time.
    if ((sound->SoundKind == 0 && s.Duration == D::sdForeSoundEnded) ||
        (sound->SoundKind == 1 && s.Duration == D::sdBackSoundEnded)) {
      // The slide stays until its sound has ended and then its own time.
      host_->StartRemainingTime(s.Additional_Time);
    }
  }
  // The kind is read from the sound, so this must come before the reset that destroys it.
  std::unique_ptr<TSound>& slot = sound->SoundKind == 0 ? CurrentForeSound() : CurrentBackSound();
  // The slot owns the sound; destroying it is the last thing done here.
  if (slot.get() == sound) slot.reset();
}

void SlideSoundControl::DiscardCurrentSounds() {
  CurrentForeSound().reset();
  CurrentBackSound().reset();
}

std::optional<int32_t> SlideSoundControl::CurrentForeSoundPosition() {
  // No value means no sound, which position 0 could not express.
  if (!CurrentForeSound()) return std::nullopt;
  return CurrentForeSound()->GetPosition();
}

std::optional<int32_t> SlideSoundControl::CurrentBackSoundPosition() {
  if (!CurrentBackSound()) return std::nullopt;
  return CurrentBackSound()->GetPosition();
}

void SlideSoundControl::Resynchronise(int32_t index) {
  DiscardCurrentSounds();
  if (!host_ || !SoundLibraryReady()) return;
  TSlideShow& show = host_->Show();
  const TSlideList& slides = *show.Slides;
  if (index < 0 || index >= slides.Count()) return;

  // The slides that started the sounds still playing at `index`.
  const auto last_with = [&](auto member) {
    // The slide at `index` counts first, then the nearest earlier one. Slide 0 is the fallback
    // whether it has a sound or not.
    if ((slides.Slide(index)->*member)->Play_Sound) return index;
    for (int32_t i = index - 1; i >= 1; --i)
      if ((slides.Slide(i)->*member)->Play_Sound) return i;
    return 0;
  };
  // The earlier of the two starts is taken so that one pass covers both sounds. The slide at
  // `index` itself is not stepped over.
  const int32_t start = std::max(0, std::min(last_with(&TSlide::ForeSound), last_with(&TSlide::BackSound)));

  // p is a sound's position and L its end, both in milliseconds, v its volume and c the opened
  // sound; F is foreground, B background.
  int64_t pF = 0, LF = 0, pB = 0, LB = 0;
  uint16_t vF = 0, vB = 0;
  std::unique_ptr<TSound> cF, cB;
  for (int32_t i = start; i < index; ++i) {
    TSlide W;
    ApplyStyleSheet(W, *slides.Slide(i), *show.StyleSheet);
    // A slide's sounds start when its transition has finished.
    const int64_t ms = W.Transition->TransitionNumber == DefaultTransitionNumber() ? 0 : W.Transition->Milliseconds;
    if (W.ForeSound->Play_Sound) {
      ExtractIfMissing(*W.ForeSound);
      cF = std::make_unique<TSound>(library_, W.ForeSound->FileName, 0);
      cF->Open();
      LF = cF->Length();
      pF = -ms;
    }
    if (W.BackSound->Play_Sound) {
      ExtractIfMissing(*W.BackSound);
      cB = std::make_unique<TSound>(library_, W.BackSound->FileName, 1);
      cB->Open();
      LB = cB->Length();
      pB = -ms;
    }
    // A fade to silence ends the sound FadeTime after this point.
    if (W.ForeSound->FadeOption == TFadeOption::foFadeDown && W.ForeSound->Volume == 0 && LF - W.ForeSound->FadeTime > pF)
      LF = pF + W.ForeSound->FadeTime;
    // With LB 60000, pB 10000 and FadeTime 5000, the background sound now ends at 15000. A sound
    // that would end sooner anyway keeps its end.
    if (W.BackSound->FadeOption == TFadeOption::foFadeDown && W.BackSound->Volume == 0 && LB - W.BackSound->FadeTime > pB)
      LB = pB + W.BackSound->FadeTime;
    const int64_t A = W.Additional_Time;
    switch (W.Duration) {
      case D::sdTimeElapsed:
        pF += A;
        pB += A;
        break;
      case D::sdForeSoundEnded:
        // The background moves on by what was left of the foreground sound plus the extra time: LF
        // 10000, pF 4000 and A 2000 add 8000. The zeros then drop the finished foreground sound
        // below.
        pB += (LF - pF) + A;
        LF = pF = 0;
        break;
      case D::sdBackSoundEnded:
        pF += (LB - pB) + A;
        LB = pB = 0;
        break;
      case D::sdForeSoundSync:
        // The slide lasts until the foreground sound reaches position A. From pF 3000 to A 8000
        // both positions gain 5000; if pF is already past A, no time passes.
        if (A > pF) {
          pB += A - pF;
          pF = A;
        }
        break;
      case D::sdBackSoundSync:
        if (A > pB) {
          pF += A - pB;
          pB = A;
        }
        break;
      default:
        pF += 5000;
        pB += 5000;
        break;
    }
    // Clamped on each pass, so the casts to int32_t after the loop lose nothing.
    pF = Clamp32(pF);
    pB = Clamp32(pB);
    // The volumes of every slide stepped over, with a sound of its own or not.
    vF = W.ForeSound->Volume;
    vB = W.BackSound->Volume;
    // Over, or silent.
    if (LF < pF || vF == 0) LF = 0;
    if (LB < pB || vB == 0) LB = 0;
    if (LF == 0) cF.reset();
    if (LB == 0) cB.reset();
  }
  // A position still below zero means the sound had not begun yet, so it is not played.
  if (pF < 0) cF.reset();
  if (pB < 0) cB.reset();
  PlayInSlot(CurrentForeSound(), std::move(cF), vF, static_cast<int32_t>(pF));
  PlayInSlot(CurrentBackSound(), std::move(cB), vB, static_cast<int32_t>(pB));
}

void SlideSoundControl::PlayInSlot(std::unique_ptr<TSound>& slot, std::unique_ptr<TSound> sound, uint16_t volume,
                                   int32_t position) {
  // The slot is already empty here, because Resynchronise discarded both sounds first.
  if (!sound) return;
  slot = std::move(sound);
  if (slot->Play(volume, false, position)) {
    slot->OnEnd = [this](TSound* s) { SoundEnded(s); };
  } else {
    slot.reset();
  }
}

// --- Trace -------------------------------------------------------------------

void SoundTraceAdaptor::SoundStarted(const TSound& sound, int32_t position, int volume, bool loop) {
  // The trace gets the file name without its folder.
  trace_.Sound(sound.SoundKind, SoundAction::Start, FileNamePart(sound.FileName), position, volume, loop);
}
// A volume change has no position or loop state to report, so 0 and false fill those places.
void SoundTraceAdaptor::SoundVolume(const TSound& sound, int volume) {
  trace_.Sound(sound.SoundKind, SoundAction::Volume, FileNamePart(sound.FileName), 0, volume, false);
}
void SoundTraceAdaptor::SoundLoop(const TSound& sound, bool loop) {
  trace_.Sound(sound.SoundKind, SoundAction::Loop, FileNamePart(sound.FileName), 0, 0, loop);
}
void SoundTraceAdaptor::SoundEnded(const TSound& sound) {
  trace_.Sound(sound.SoundKind, SoundAction::End, FileNamePart(sound.FileName), 0, 0, false);
}
// A stop is traced apart from an end, so the two can be told from each other.
void SoundTraceAdaptor::SoundStopped(const TSound& sound) {
  trace_.Sound(sound.SoundKind, SoundAction::Stop, FileNamePart(sound.FileName), 0, 0, false);
}

}  // namespace diascope
