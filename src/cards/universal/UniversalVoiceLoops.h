#pragma once
// The parameter handlers' loops over the card's voices (private to the
// card's sources). Neither allocates.

#include "cards/universal/UniversalSynth.h"
#include "cards/voices/DSPPAMVoice3.h"

template <class F>
void TPAMSynth::ForEachPAMVoice(F&& f) {
  for (auto& p : Voices)
    if (auto* v = dynamic_cast<TDSPPAMVoice3*>(p.get())) f(*v);
}

// Every voice's copy of oscillator o; none while the card is suspended.
template <class F>
void TPAMSynth::ForEachOscCopy(int32_t o, F&& f) {
  if (Suspended() || o < 0 || o >= universal::kOscCount) return;
  ForEachPAMVoice([&](TDSPPAMVoice3& v) {
    if (TDSPPAMOsc* osc = v.Osc[static_cast<size_t>(o)].get()) f(*osc);
  });
}
